#include "dirstructure/CDirview.h"

#include "database/ListingFormat.h"
#include "dirstructure/DirectoryChange.h"
#include "platform/FileFacts.h"
#include "platform/RecordText.h"
#include "session/KindEntryPoints.h"
#include "windows/Pictures.h"
#include "windows/ReportChain.h"
#include "windows/ViewFrame.h"

#include <QTreeWidget>
#include <algorithm>
#include <vector>

namespace {

using dirstructure::DirectoryChangeCode;
using dirstructure::ParseCodeText;

constexpr int kColumnWidths[] = {180, 240, 800};
// The small picture of the delete command: a bin.
constexpr int kTrashPicture = 521;

enum class Status { None, Trash, Stream };

// A report line's code, what the view says of it, and the row's data, which chooses its colours.
struct Change {
    DirectoryChangeCode code;
    int data;
    const char* text;
    Status status;
    bool folder;
};

constexpr Change kChanges[] = {
    {DirectoryChangeCode::FileAdded, 3, "File added.", Status::None, false},
    {DirectoryChangeCode::FileRemoved, 2, "File removed.", Status::None, false},
    {DirectoryChangeCode::FileMovedToBin, 1, "File moved to Recycle Bin.", Status::Trash, false},
    {DirectoryChangeCode::FileCreatedThenBinned, 7,
     "File created then moved to Recycle Bin between database checks.", Status::Trash, false},
    {DirectoryChangeCode::FolderAdded, 6, "Directory added.", Status::None, true},
    {DirectoryChangeCode::FolderRemoved, 5, "Directory removed.", Status::None, true},
    {DirectoryChangeCode::FolderMovedToBin, 4, "Directory moved to Recycle Bin.", Status::Trash,
     true},
    {DirectoryChangeCode::FolderCreatedThenBinned, 8,
     "Directory created then moved to Recycle Bin between database checks.", Status::Trash, true},
    {DirectoryChangeCode::StreamAdded, 10, "Alternate Data Stream Added.", Status::Stream, false},
    {DirectoryChangeCode::StreamRemoved, 9, "Alternate Data Stream Removed.", Status::Stream,
     false},
};

const QColor kGreyBackground(245, 245, 245);

struct RowColours {
    QColor text;
    bool greyBackground;
};

RowColours ColoursOf(int data) {
    switch (data) {
    case 1:
    case 4:
        return {QColor(180, 0, 0), true};
    case 2:
    case 5:
        return {QColor(255, 0, 0), true};
    case 3:
    case 6:
        return {QColor(0, 0, 255), false};
    case 7:
    case 8:
        return {QColor(200, 0, 255), false};
    case 9:
        return {QColor(0, 180, 0), true};
    case 10:
        return {QColor(0, 220, 0), false};
    default:
        return {Qt::black, false};
    }
}

struct ReportLine {
    std::string_view subject; // escaped, as stored
    const Change* change;
};

// Every line is the subject (an escaped absolute path, for a stream followed by ':' and its name),
// the separator, one of the codes and the separator; anything else makes the report damaged.
std::optional<std::vector<ReportLine>> ParseDirChkReport(std::string_view text) {
    std::vector<ReportLine> lines;
    for (std::string_view raw : platform::SplitLines(text)) {
        raw = platform::StripLineEnd(raw);
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        if (std::count(raw.begin(), raw.end(), platform::kFieldSeparator) != 2 ||
            raw.back() != platform::kFieldSeparator)
            return std::nullopt;
        const std::string_view subject = platform::FieldAt(raw, 0);
        DirectoryChangeCode code{};
        if (!platform::IsEscapedAbsolutePath(subject) ||
            !ParseCodeText(platform::FieldAt(raw, 1), code))
            return std::nullopt;
        const auto change = std::find_if(std::begin(kChanges), std::end(kChanges),
                                         [&](const Change& c) { return c.code == code; });
        if (change == std::end(kChanges))
            return std::nullopt;
        lines.push_back({subject, change});
    }
    return lines;
}

QString Shown(std::string_view text) {
    const std::string shown = platform::ShownRecordText(text);
    return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
}

} // namespace

CDirview::CDirview(ViewFrame& frame, QWidget* parent)
    : ReportView(frame, session::Kind::DirectoryStructure,
                 {.title = "Darirudizi - Directory Structure Report.",
                  .notChecked = "The Directory Structure component was not checked.",
                  .noChanges = "There are no Directory Structure changes to report."},
                 {"File name", "Location", "Status"}, kColumnWidths, parent) {}

CDirview::~CDirview() = default;

void CDirview::Register(ViewFrame& frame) {
    frame.kindEntryPoints().registerReportView(session::Kind::DirectoryStructure, [&frame] {
        ReplaceActiveView(frame, new CDirview(frame));
    });
}

std::optional<int64_t> CDirview::listReport(const std::string& text,
                                            const std::string& reportPath) {
    const std::optional<std::vector<ReportLine>> lines = ParseDirChkReport(text);
    if (!lines) {
        refuse(reportPath);
        return std::nullopt;
    }
    using namespace database::images;
    const int folderImage = inverted() ? kFolderInverted : kFolder;
    const int warningImage = inverted() ? kWarningInverted : kWarning;
    const int trashImage = images().append(QIcon(Picture(kTrashPicture)));

    listPage(static_cast<int64_t>(lines->size()), [&](int64_t index) {
        const ReportLine& line = (*lines)[static_cast<size_t>(index)];
        const Change& change = *line.change;
        const std::string_view name = platform::BaseName(line.subject);
        int nameImage = folderImage;
        if (!change.folder) {
            // A stream's icon is its file's: the name up to the stream's ':'.
            std::string_view fileName = name;
            if (change.status == Status::Stream && fileName.rfind(':') != std::string_view::npos)
                fileName = fileName.substr(0, fileName.rfind(':'));
            nameImage =
                fileTypeImage(QString::fromStdString(platform::UnescapeRecordText(fileName)));
        }
        const int locationImage =
            platform::DirName(line.subject) == "/" ? kRootFolder : folderImage;
        const int statusImage = change.status == Status::Trash    ? trashImage
                                : change.status == Status::Stream ? warningImage
                                                                  : -1;

        auto* item = new QTreeWidgetItem(
            QStringList{Shown(name), Shown(line.subject), QString::fromUtf8(change.text)});
        const int columnImages[] = {nameImage, locationImage, statusImage};
        for (int column = 0; column < 3; ++column) {
            const int image = columnImages[column];
            if (image >= 0)
                item->setIcon(column, images().at(image));
            item->setData(column, kImageRole, image);
        }
        item->setData(0, Qt::UserRole, change.data);
        const RowColours colours = ColoursOf(change.data);
        for (int column = 0; column < 3; ++column) {
            item->setForeground(column, colours.text);
            if (colours.greyBackground)
                item->setBackground(column, kGreyBackground);
        }
        return item;
    });
    return static_cast<int64_t>(lines->size());
}
