#pragma once

#include <QHash>
#include <QIcon>
#include <QMimeDatabase>
#include <QString>

// The type text and icon of a file, found from its name alone in the shared MIME database and the
// icon theme. A listed file is never opened to learn its type: a name can be anything, and opening
// every file of a page would be slow and could block on special files. Each type is looked up once.
class FileTypeCache {
public:
    struct FileType {
        QString text; // "plain text document", "XYZ File", or "File" without an extension
        QIcon icon;   // never null: a generic document when the theme has nothing
        bool fromTheme = false;
    };

    FileTypeCache();

    // path may be a full path or a bare name; only the part after the last "/" is used.
    const FileType& describe(const QString& path);

    // The generic document icon that stands in when a type has none.
    static QIcon documentIcon();

private:
    FileType lookUp(const QMimeType& type, const QString& fileName) const;

    QMimeDatabase mimes_;
    QHash<QString, FileType> byType_;
};
