#pragma once

#include "filecontents/list/FileContentsEntry.h"
#include "windows/FileTypeCache.h"

#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QIcon>
#include <QString>
#include <cstdint>
#include <vector>

// One page of a file-contents database as the list view shows it: eight columns, each row's texts
// and pictures worked out once when the page is loaded, so scrolling costs nothing.
class FileContentsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { FileName, Digest, Size, FileType, Location, Attributes, Modified, Created };
    static constexpr int kColumnCount = 8;

    explicit FileContentsModel(QObject* parent = nullptr);

    // Replaces the rows; firstLine is the database line of the first entry. digit picks the
    // digest column's header and width; inverted picks the pictures drawn for a dark background.
    // step runs once before each row is made.
    void setPage(const std::vector<filecontents::FileContentsEntry>& entries, int64_t firstLine,
                 char digit, bool inverted, FileTypeCache& types,
                 const std::function<void()>& step = {});
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The width the widest text of a column needs in the given font.
    int widestText(int column, const QFontMetrics& metrics) const;

    // What the commands that act on selected rows read of a row: its path and its whole digest
    // as stored (empty for a damaged line), and its line in the database, counted from 0.
    const std::string& pathAt(int row) const { return rows_.at(static_cast<size_t>(row)).path; }
    const std::string& digestAt(int row) const { return rows_.at(static_cast<size_t>(row)).digest; }
    int64_t lineAt(int row) const { return firstLine_ + row; }

private:
    struct Row {
        std::string path;
        std::string digest;
        QString texts[kColumnCount];
        QIcon typeIcon;
        int sizeImage = 0;
        int locationImage = 0;
        bool modifiedIndeterminate = false;
        bool createdIndeterminate = false;
    };

    QIcon picture(int position) const;

    std::vector<Row> rows_;
    int64_t firstLine_ = 0;
    QString digestHeader_;
    bool inverted_ = false;
    mutable std::vector<QIcon> pictures_;
};
