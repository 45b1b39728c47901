#pragma once

#include <QIcon>
#include <vector>

// The pictures of a report view's rows, by index: the fixed set every report view shares (the
// list's folder, document, warning and size pictures), then the pictures a view appends for its
// own rows. Every fill starts it again.
class ReportImageList {
public:
    // Indexes below this are the fixed set.
    static constexpr int kFixedCount = 57;
    // The document of a column header of file names.
    static constexpr int kHeaderDocument = 49;

    QIcon at(int index) const;
    // Appends a picture and gives its index.
    int append(const QIcon& icon);
    void clear() { m_appended.clear(); }

private:
    std::vector<QIcon> m_appended;
};
