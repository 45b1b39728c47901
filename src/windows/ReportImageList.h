#pragma once

#include <QIcon>
#include <array>
#include <optional>
#include <vector>

// The pictures of a report view's rows, by index: the fixed set every report view shares (the
// list's folder, document, warning and size pictures), then the pictures a view appends for its
// own rows. Every fill starts it again. Each fixed picture is made once and shared by every row
// that shows it: a picture made afresh for each row costs a page of rows seconds and a row's
// worth of memory each.
class ReportImageList {
public:
    // Indexes below this are the fixed set.
    static constexpr int kFixedCount = 57;
    // The pictures of column headers: file names, file types, times modified and created, sizes
    // (that of locations is images::kHeaderFolder).
    static constexpr int kHeaderDocument = 49;
    static constexpr int kHeaderFileType = 51;
    static constexpr int kHeaderModified = 53;
    static constexpr int kHeaderCreated = 54;
    static constexpr int kHeaderSize = 55;
    // Where the views' fixed set differs from the database list's: the warning of a stream's
    // row, the full Recycle Bin, and the drive of an item directly in a drive's root.
    static constexpr int kWarning = 23;
    static constexpr int kRecycleBin = 24;
    static constexpr int kDrive = 56;

    const QIcon& at(int index) const;
    // Appends a picture and gives its index.
    int append(const QIcon& icon);
    void clear() { m_appended.clear(); }

private:
    mutable std::array<std::optional<QIcon>, kFixedCount> m_fixed;
    std::vector<QIcon> m_appended;
    QIcon m_none;
};
