#include "registry/CRegview.h"

#include "database/ListingFormat.h"
#include "registry/RegistryChange.h"
#include "session/KindEntryPoints.h"
#include "windows/ReportChain.h"
#include "windows/ViewFrame.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTreeWidget>
#include <iterator>
#include <optional>
#include <vector>

namespace {

constexpr int kColumnWidths[] = {170, 240, 100, 100, 100, 1000, 1000};

// The path column is wider on the screens it was laid out for.
int PathColumnWidth() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int width = screen ? screen->geometry().width() : 0;
    return width == 1600 ? 440 : width == 1280 ? 324 : kColumnWidths[1];
}

} // namespace

CRegview::CRegview(ViewFrame& frame, QWidget* parent)
    : ReportView(
          frame, session::Kind::Registry,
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
    QTreeWidget& list = *listControl();
    list.setColumnWidth(1, PathColumnWidth());
    const QIcon headerFolder = images().at(database::images::kHeaderFolder);
    list.headerItem()->setIcon(0, headerFolder);
    list.headerItem()->setIcon(1, headerFolder);

    const std::optional<std::vector<registry::RegChkLine>> lines =
        registry::ParseRegChkReport(text);
    if (!lines) {
        refuse(reportPath);
        return std::nullopt;
    }
    const int rowImage = inverted() ? database::images::kFolderInverted : database::images::kFolder;
    const QIcon rowIcon = images().at(rowImage);
    listPage(static_cast<int64_t>(lines->size()), [&](int64_t index) {
        const registry::RegChkLine& line = (*lines)[static_cast<size_t>(index)];
        const registry::RegistryReportCode& change = line.reportCode();
        auto* item = new QTreeWidgetItem(
            QStringList{Shown(line.root()), Shown(line.below()), Text(change.status),
                        Shown(line.type), Shown(line.data), Shown(line.newData), QString()});
        item->setIcon(0, rowIcon);
        item->setData(0, kImageRole, rowImage);
        styleRow(*item, change.row);
        return item;
    });
    // Only a report with no lines at all has nothing to report; a page past its end does.
    return static_cast<int64_t>(lines->size());
}
