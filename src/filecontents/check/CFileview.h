#pragma once

#include "filecontents/check/FileChkReport.h"
#include "windows/ReportView.h"

#include <memory>

class FileTypeCache;

// The view of a file-contents report: for every changed file the entry as recorded and, under it
// in red on light grey, the values the check found.
class CFileview : public ReportView {
    Q_OBJECT

public:
    explicit CFileview(ViewFrame& frame, QWidget* parent = nullptr);
    ~CFileview() override;

    // Makes this view the file-contents kind's report view in the frame.
    static void Register(ViewFrame& frame);

private:
    platform::ReportLineTaker& readPage(int64_t first, int64_t size) override;
    std::optional<int64_t> listReport(const platform::ReportReadCounts& read,
                                      const std::string& reportPath) override;

    std::unique_ptr<FileTypeCache> m_fileTypes;
    std::optional<platform::ReportPage<filecontents::FileChkLine>> m_page;
};
