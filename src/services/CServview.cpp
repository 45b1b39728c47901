#include "services/CServview.h"

#include "platform/RecordText.h"
#include "services/ServiceChange.h"
#include "session/KindEntryPoints.h"
#include "windows/PictureNumbers.h"
#include "windows/Pictures.h"
#include "windows/ReportChain.h"
#include "windows/ViewFrame.h"

#include <QTreeWidget>
#include <algorithm>
#include <array>
#include <vector>

namespace {

// The binary path's column is wider on screens wider than 1024 pixels.
std::array<int, CServview::kColumnCount> ColumnWidths() {
    const bool wide = ReportView::ScreenWidth() > 1024;
    return {100, 120, 66, 90, 100, 110, wide ? 200 : 100, 90, 94, 90, 1000};
}

} // namespace

CServview::CServview(ViewFrame& frame, QWidget* parent)
    : ReportView(frame, session::Kind::Services, Look::Fixed,
                 {.title = "Darirudizi - Services Report.",
                  .notChecked = "The Services component was not checked.",
                  .noChanges = "There are no Service changes to report."},
                 {"Service Name", "Display Name", "Status", "Current Status", "Service Type",
                  "Controls Accepted", "Binary Path", "Startup Type", "Error Control", "Logon As",
                  "Description"},
                 ColumnWidths(), parent) {}

CServview::~CServview() = default;

void CServview::Register(ViewFrame& frame) {
    frame.kindEntryPoints().registerReportView(
        session::Kind::Services, [&frame] { ReplaceActiveView(frame, new CServview(frame)); });
}

platform::ReportLineTaker& CServview::readPage(int64_t first, int64_t size) {
    return m_page.emplace(services::ReadServsChkLine, platform::ReportLineEnds::AnyLineFeed,
                          static_cast<size_t>(first), static_cast<size_t>(size));
}

std::optional<int64_t> CServview::listReport(const platform::ReportReadCounts& read,
                                             const std::string& reportPath) {
    if (refusedAsDamaged(read, reportPath))
        return std::nullopt;
    setHeaderImage(6, images::kHeaderFolder);
    const int serviceImage = images().append(IconResource(kServicesIcon));
    const int changedImage = images().append(IconResource(kWarningIcon));

    const int64_t lineCount = static_cast<int64_t>(read.count);
    const std::vector<services::ServsChkLine>& lines = m_page->lines();
    const size_t first = m_page->first();
    listPage(lineCount, [&](int64_t index) -> QTreeWidgetItem* {
        // The page's rows come in its order; its lines are listed from its last to its first,
        // the last of them the last before a line that does not read.
        const size_t at = static_cast<size_t>(index) - first;
        if (at >= lines.size())
            return nullptr;
        const services::ServsChkLine& line = lines[lines.size() - 1 - at];
        // A cut record's missing columns stay empty.
        const std::vector<std::string_view> fields = platform::SplitFields(line.record);
        const auto field = [&](size_t number) {
            return number < fields.size() ? Shown(fields[number]) : QString();
        };
        const services::ServiceReportCode& change = line.reportCode();
        auto* item = new QTreeWidgetItem(QStringList{field(0), field(1), Text(change.status),
                                                     field(3), field(2), field(4), field(5),
                                                     field(6), field(7), field(8), field(9)});
        const int image = change.warningPicture ? changedImage : serviceImage;
        item->setIcon(0, images().at(image));
        item->setData(0, kImageRole, image);
        styleRow(*item, change.row);
        return item;
    });
    // Only a report with no lines at all says it has nothing to report; an empty last page is
    // silent.
    return listed(read.whole(), lineCount, reportPath);
}
