#include "services/CServview.h"

#include "database/ListingFormat.h"
#include "platform/RecordText.h"
#include "services/ServiceChange.h"
#include "session/ConfigValues.h"
#include "session/KindEntryPoints.h"
#include "session/Settings.h"
#include "windows/Pictures.h"
#include "windows/ReportChain.h"
#include "windows/ViewFrame.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTreeWidget>
#include <algorithm>
#include <array>
#include <vector>

namespace {

// A line's code, what the view says of it, and the row's mark, which chooses its colours.
struct Change {
    std::string_view code;
    int mark;
    const char* text;
};

constexpr Change kChanges[] = {
    {"A", 1, "Added"},
    {"R", 2, "Removed"},
    {"Cf", 3, "Changed - Old Details"},
    {"Ct", 4, "Changed - New Details"},
};
constexpr Change kOtherCode = {{}, 0, ""};

const QColor kGreyBackground(245, 245, 245);

// Marks 0 and 3 keep the scheme's own text colour.
void Colour(QTreeWidgetItem& item, int mark) {
    QColor text;
    switch (mark) {
    case 1:
        text = QColor(0, 0, 255);
        break;
    case 2:
        text = QColor(255, 0, 0);
        break;
    case 4:
        text = QColor(180, 0, 0);
        break;
    default:
        return;
    }
    for (int column = 0; column < CServview::kColumnCount; ++column) {
        item.setForeground(column, text);
        if (mark == 2 || mark == 4)
            item.setBackground(column, kGreyBackground);
    }
}

// The binary path's column is wider on screens wider than 1024 pixels.
std::array<int, CServview::kColumnCount> ColumnWidths() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const bool wide = screen && screen->availableGeometry().width() > 1024;
    return {100, 120, 66, 90, 100, 110, wide ? 200 : 100, 90, 94, 90, 1000};
}

} // namespace

CServview::CServview(ViewFrame& frame, QWidget* parent)
    : ReportView(frame, session::Kind::Services,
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

std::optional<int64_t> CServview::listReport(const std::string& text,
                                             const std::string& reportPath) {
    const std::optional<std::vector<std::string_view>> lines = services::ParseServiceReport(text);
    if (!lines) {
        refuse(reportPath);
        return std::nullopt;
    }
    listControl()->headerItem()->setIcon(6, images().at(database::images::kHeaderFolder));
    const int serviceImage = images().append(IconResource(kServicesIcon));
    const int changedImage = images().append(IconResource(kWarningIcon));

    const int64_t lineCount = static_cast<int64_t>(lines->size());
    const int64_t perPage = frame().settings().number(session::Setting::RowsPerPage);
    listPage(lineCount, [&](int64_t index) {
        // The page's rows come in its order; its lines are listed from its last to its first.
        const int64_t first = (m_nPage - 1) * perPage;
        const int64_t last = first + database::RowsOnPage(lineCount, perPage, m_nPage) - 1;
        const std::vector<std::string_view> fields =
            platform::SplitFields((*lines)[static_cast<size_t>(first + last - index)]);
        // The code is the last field, also of a cut record, whose missing columns stay empty.
        const std::string_view code = fields.back();
        const auto found = std::find_if(std::begin(kChanges), std::end(kChanges),
                                        [&](const Change& c) { return c.code == code; });
        const Change& change = found == std::end(kChanges) ? kOtherCode : *found;
        const auto field = [&](size_t number) {
            return number < fields.size() - 1 ? Shown(fields[number]) : QString();
        };
        auto* item = new QTreeWidgetItem(
            QStringList{field(0), field(1), QString::fromUtf8(change.text), field(3), field(2),
                        field(4), field(5), field(6), field(7), field(8), field(9)});
        const int image = change.mark == 4 ? changedImage : serviceImage;
        item->setIcon(0, images().at(image));
        item->setData(0, kImageRole, image);
        item->setData(0, Qt::UserRole, change.mark);
        Colour(*item, change.mark);
        return item;
    });
    // Only a report with no lines at all has nothing to report; a page past its end does.
    return lineCount;
}
