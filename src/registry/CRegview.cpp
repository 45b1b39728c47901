/*
 * Lists a registry report one page at a time. readPage sets up a page that parses the raw lines,
 * and listReport then turns the parsed lines into tree rows. Both work on m_page, so readPage has
 * to run before listReport, which dereferences it. Register hooks the view into the frame, which
 * builds a new one for each request.
 */
#include "registry/CRegview.h"

#include "registry/RegistryChange.h"
#include "session/KindEntryPoints.h"
#include "windows/PictureNumbers.h"
#include "windows/ReportChain.h"
#include "windows/ViewFrame.h"

#include <QTreeWidget>
#include <optional>
#include <vector>

namespace {

// One width for each of the seven headings, in their order; listReport replaces the 240 of the
// path column.
constexpr int kColumnWidths[] = {170, 240, 100, 100, 100, 1000, 1000};

} // namespace

CRegview::CRegview(ViewFrame& frame, QWidget* parent)
    : ReportView(
          frame, session::Kind::Registry, Look::Own,
          {.title = "Darirudizi - Registry Report.",
           .notChecked = "The Registry component was not checked.",
           .noChanges = "There are no Registry changes to report."},
          {"Registry Key", "Registry Subkey", "Status", "Data Type", "Value", "New Value", ""},
          kColumnWidths, parent) {}

CRegview::~CRegview() = default;

void CRegview::Register(ViewFrame& frame) {
    // The callback holds the frame by reference, so the frame must outlive its registration.
    frame.kindEntryPoints().registerReportView(
        session::Kind::Registry, [&frame] { ReplaceActiveView(frame, new CRegview(frame)); });
}

platform::ReportLineTaker& CRegview::readPage(int64_t first, int64_t size) {
    // emplace destroys the page before, so references into the old lines end here.
    return m_page.emplace(registry::ReadRegChkReportLine, registry::kRegChkLineEnds,
                          static_cast<size_t>(first), static_cast<size_t>(size));
}

std::optional<int64_t> CRegview::listReport(const platform::ReportReadCounts& read,
                                            const std::string& reportPath) {
    // The path column is wider on the screens it was laid out for.
    listControl()->setColumnWidth(1, PathColumnWidth(ScreenWidth()));
    setHeaderImage(0, images::kHeaderFolder);
    setHeaderImage(1, images::kHeaderFolder);

    if (refusedAsDamaged(read, reportPath))
        return std::nullopt;
    const std::vector<registry::RegChkLine>& lines = m_page->lines();
    const size_t first = m_page->first();
    const int rowImage = inverted() ? images::kFolderInverted : images::kFolder;
    const QIcon rowIcon = images().at(rowImage);
    const int64_t rows =
        listPage(static_cast<int64_t>(read.count), [&](int64_t index) -> QTreeWidgetItem* {
            // index counts through the whole report, lines only through this page: with first at
            // 200, index 203 reads lines[3]. An index below first wraps to a huge number and fails
            // the same test.
            const size_t at = static_cast<size_t>(index) - first;
            if (at >= lines.size())
                return nullptr;
            const registry::RegChkLine& line = lines[at];
            const registry::RegistryReportCode& change = line.reportCode();
            auto* item = new QTreeWidgetItem(
                QStringList{Shown(line.root()), Shown(line.below()), Text(change.status),
                            Shown(line.type), Shown(line.data), Shown(line.newData), QString()});
            item->setIcon(0, rowIcon);
            // The picture's number is kept because it cannot be read back from the QIcon.
            item->setData(0, kImageRole, rowImage);
            styleRow(*item, change.row);
            return item;
        });
    // A page without lines, the one after the last full page too, has nothing to report.
    return listed(read.whole(), rows, reportPath);
}
