#include "registry/CRegview.h"

#include "database/ListingFormat.h"
#include "platform/RecordText.h"
#include "platform/Registry.h"
#include "session/KindEntryPoints.h"
#include "windows/ReportChain.h"
#include "windows/ViewFrame.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTreeWidget>
#include <algorithm>
#include <vector>

namespace {

constexpr int kColumnWidths[] = {170, 240, 100, 100, 100, 1000, 1000};
constexpr int kColumnCount = static_cast<int>(std::size(kColumnWidths));

// A line's code, what the view says of it, and the row's data, which chooses its colours.
struct Change {
    std::string_view code;
    int data;
    const char* text;
};

constexpr Change kChanges[] = {
    {"C", 3, "Changed."},
    {"A", 1, "Added."},
    {"R", 2, "Removed."},
};
constexpr Change kOtherCode = {{}, 0, ""};

// The fields of a report line: the path (cut at its first backslash into the root and the rest),
// then the type, data and code as recorded, and for a change the type and data found now.
struct ReportLine {
    std::string_view root;
    std::string_view below;
    std::string_view type;
    std::string_view data;
    const Change* change;
    std::string_view newData;
};

ReportLine SplitLine(std::string_view line) {
    const std::vector<std::string_view> fields = platform::SplitFields(line);
    const auto field = [&](size_t index) {
        return index < fields.size() ? fields[index] : std::string_view();
    };
    ReportLine split{};
    const std::string_view path = field(0);
    const size_t slash = path.find('\\');
    split.below = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (slash != std::string_view::npos)
        split.root = path.substr(0, slash);
    split.type = field(1);
    split.data = field(2);
    const std::string_view code = field(3);
    const auto change = std::find_if(std::begin(kChanges), std::end(kChanges),
                                     [&](const Change& c) { return c.code == code; });
    split.change = change == std::end(kChanges) ? &kOtherCode : &*change;
    if (code == "C")
        split.newData = field(5);
    return split;
}

void Colour(QTreeWidgetItem& item, int data) {
    QColor text;
    switch (data) {
    case 3:
        text = QColor(255, 0, 0);
        break;
    case 1:
        text = QColor(0, 0, 255);
        break;
    case 2:
        text = QColor(0, 180, 0);
        break;
    default:
        return; // the scheme's own text colour
    }
    for (int column = 0; column < kColumnCount; ++column) {
        item.setForeground(column, text);
        if (data == 3)
            item.setBackground(column, QColor(245, 245, 245));
    }
}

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

    const std::vector<std::string_view> lines = platform::SplitLines(text);
    const int rowImage = inverted() ? database::images::kFolderInverted : database::images::kFolder;
    const QIcon rowIcon = images().at(rowImage);
    // Every line of the first page must begin with a root name; later pages are not looked at.
    bool foreign = false;
    listPage(static_cast<int64_t>(lines.size()), [&](int64_t index) -> QTreeWidgetItem* {
        const ReportLine line = SplitLine(lines[static_cast<size_t>(index)]);
        if (m_nPage == 1 && !platform::IsRegRootName(line.root)) {
            foreign = true;
            return nullptr;
        }
        const Change& change = *line.change;
        auto* item = new QTreeWidgetItem(
            QStringList{Shown(line.root), Shown(line.below), QString::fromUtf8(change.text),
                        Shown(line.type), Shown(line.data), Shown(line.newData), QString()});
        item->setIcon(0, rowIcon);
        item->setData(0, kImageRole, rowImage);
        item->setData(0, Qt::UserRole, change.data);
        Colour(*item, change.data);
        return item;
    });
    if (foreign) {
        // The sentence that names the report says nothing of it is listed.
        list.clear();
        refuse(reportPath);
        return std::nullopt;
    }
    // Only a report with no lines at all has nothing to report; a page past its end does.
    return static_cast<int64_t>(lines.size());
}
