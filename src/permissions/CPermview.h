#pragma once

#include "permissions/PermissionsChange.h"
#include "windows/ReportView.h"

// The view of a permissions report: for every changed file its access-control entries as recorded,
// then in red on light grey those the check found, one row per entry with a tick or a cross for
// each right.
class CPermview : public ReportView {
    Q_OBJECT

public:
    // The view's own pictures, after the shared set: a right held, a right not held, the first row
    // of a file's entries as found now, one the view never shows, and the blank of a file's
    // further rows. File-type icons follow them.
    static constexpr int kTickImage = ReportImageList::kFixedCount;
    static constexpr int kCrossImage = kTickImage + 1;
    static constexpr int kCurrentImage = kTickImage + 2;
    static constexpr int kFurtherRowImage = kTickImage + 4;
    // The columns: file name, location, account, domain, then one per right.
    static constexpr int kFirstRightColumn = 4;
    static constexpr int kColumnCount = 18;

    explicit CPermview(ViewFrame& frame, QWidget* parent = nullptr);
    ~CPermview() override;

    // Makes this view the permissions kind's report view in the frame.
    static void Register(ViewFrame& frame);

    // The picture at a position of the image list of the last fill.
    QIcon image(int index) { return images().at(index); }

private:
    platform::ReportLineTaker& readPage(int64_t first, int64_t size) override;
    std::optional<int64_t> listReport(const platform::ReportReadCounts& read,
                                      const std::string& reportPath) override;
    void appendRows(const permissions::PermsChkLine& line, QTreeWidgetItem* first,
                    QList<QTreeWidgetItem*>& rows);

    std::optional<platform::ReportPage<permissions::PermsChkLine>> m_page;
};
