#pragma once

#include "dirstructure/DirectoryChange.h"
#include "windows/ReportView.h"

#include <array>

// The view of a directory-structure report: one row per change, with the name and location of the
// file, folder or stream, what became of it, and a colour by the kind of change.
class CDirview : public ReportView {
    Q_OBJECT

public:
    explicit CDirview(ViewFrame& frame, QWidget* parent = nullptr);
    ~CDirview() override;

    // Makes this view the directory-structure kind's report view in the frame.
    static void Register(ViewFrame& frame);

    // The widths of the name, location and status columns on a screen of this width: the first
    // two are wider on the screens the view was laid out for.
    static std::array<int, 3> ColumnWidths(int screenWidth);

    // The picture at a position of the image list of the last fill.
    QIcon image(int index) { return images().at(index); }

private:
    platform::ReportLineTaker& readPage(int64_t first, int64_t size) override;
    std::optional<int64_t> listReport(const platform::ReportReadCounts& read,
                                      const std::string& reportPath) override;

    std::optional<platform::ReportPage<dirstructure::DirChkLine>> m_page;
};
