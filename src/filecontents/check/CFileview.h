#pragma once

#include "filecontents/check/FileChkReport.h"
#include "windows/ReportView.h"

#include <array>

// The view of a file-contents report: for every changed file the entry as recorded and, under it
// in red on light grey, the values the check found.
class CFileview : public ReportView {
    Q_OBJECT

public:
    // The view's own picture after the shared set: the warning beside the name of a row of values
    // found now. The pictures of the listed files' types follow it.
    static constexpr int kFoundImage = ReportImageList::kFixedCount;

    explicit CFileview(ViewFrame& frame, QWidget* parent = nullptr);
    ~CFileview() override;

    // The columns' widths: one set for a screen 1280 pixels wide, one for 1600, one for the rest.
    static std::array<int, 8> ColumnWidths(int screenWidth);

    // Makes this view the file-contents kind's report view in the frame.
    static void Register(ViewFrame& frame);

private:
    platform::ReportLineTaker& readPage(int64_t first, int64_t size) override;
    std::optional<int64_t> listReport(const platform::ReportReadCounts& read,
                                      const std::string& reportPath) override;

    std::optional<platform::ReportPage<filecontents::FileChkLine>> m_page;
};
