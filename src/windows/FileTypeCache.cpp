#include "windows/FileTypeCache.h"

#include <QApplication>
#include <QStyle>

namespace {

// The extension after the last "." of a name, when the "." is not its first character.
QString ExtensionOf(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot > 0 ? fileName.mid(dot + 1) : QString();
}

// "TXT File" for a type the MIME database does not know; "File" without an extension.
QString UnknownTypeText(const QString& extension) {
    if (extension.isEmpty())
        return QStringLiteral("File");
    return extension.toUpper() + QStringLiteral(" File");
}

} // namespace

QIcon FileTypeCache::documentIcon() {
    return QApplication::style()->standardIcon(QStyle::SP_FileIcon);
}

FileTypeCache::FileTypeCache() {
    // Without a desktop session Qt knows no icon theme; the stock theme of the system then
    // stands in, so file types still get their pictures.
    static constexpr auto kProbe = "text-x-generic";
    if (!QIcon::hasThemeIcon(QString::fromLatin1(kProbe)))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
}

const FileTypeCache::FileType& FileTypeCache::describe(const QString& path) {
    const QString fileName = path.mid(path.lastIndexOf(u'/') + 1);
    const QMimeType type = mimes_.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    // Unknown types share one MIME name but differ in their text, so they are kept by extension.
    const QString key =
        type.isDefault() ? QStringLiteral("?") + ExtensionOf(fileName) : type.name();
    auto it = byType_.constFind(key);
    if (it == byType_.constEnd())
        it = byType_.insert(key, lookUp(type, fileName));
    return *it;
}

FileTypeCache::FileType FileTypeCache::lookUp(const QMimeType& type,
                                              const QString& fileName) const {
    FileType result;
    if (type.isDefault() || type.comment().isEmpty())
        result.text = UnknownTypeText(ExtensionOf(fileName));
    else
        result.text = type.comment();
    result.text.replace(u'.', u' ');

    if (!type.isDefault()) {
        result.icon = QIcon::fromTheme(type.iconName());
        if (result.icon.isNull())
            result.icon = QIcon::fromTheme(type.genericIconName());
    }
    result.fromTheme = !result.icon.isNull();
    if (!result.fromTheme)
        result.icon = documentIcon();
    return result;
}
