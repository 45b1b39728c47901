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
    frame.kindEntryPoints().registerReportView(
        session::Kind::Registry, [&frame] { ReplaceActiveView(frame, new CRegview(frame)); });
}

std::optional<int64_t> CRegview::listReport(const std::string& text,
                                            const std::string& reportPath) {
    // The path column is wider on the screens it was laid out for.
    listControl()->setColumnWidth(1, PathColumnWidth(ScreenWidth()));
    setHeaderImage(0, images::kHeaderFolder);
    setHeaderImage(1, images::kHeaderFolder);

    const platform::ReportLines<registry::RegChkLine> read = registry::ParseRegChkReport(text);
    if (refusedAsDamaged(text, reportPath))
        return std::nullopt;
    const std::vector<registry::RegChkLine>& lines = read.lines;
    const int rowImage = inverted() ? images::kFolderInverted : images::kFolder;
    const QIcon rowIcon = images().at(rowImage);
    const int64_t rows =
        listPage(static_cast<int64_t>(read.count), [&](int64_t index) -> QTreeWidgetItem* {
            if (static_cast<size_t>(index) >= lines.size())
                return nullptr;
            const registry::RegChkLine& line = lines[static_cast<size_t>(index)];
            const registry::RegistryReportCode& change = line.reportCode();
            auto* item = new QTreeWidgetItem(
                QStringList{Shown(line.root()), Shown(line.below()), Text(change.status),
                            Shown(line.type), Shown(line.data), Shown(line.newData), QString()});
            item->setIcon(0, rowIcon);
            item->setData(0, kImageRole, rowImage);
            styleRow(*item, change.row);
            return item;
        });
    // A page without lines, the one after the last full page too, has nothing to report.
    return listed(read.whole(), rows, reportPath);
}
