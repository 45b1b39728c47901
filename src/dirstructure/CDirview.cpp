/*
 * Shows a directory-structure report as a three-column list, one page of lines at a time. A read
 * starts in readPage, which sets up m_page to take and parse the lines; listReport then turns the
 * parsed lines into rows with pictures and colours. The order matters, as listReport uses m_page
 * without testing that it is there.
 */
#include "dirstructure/CDirview.h"

#include "dirstructure/DirectoryChange.h"
#include "platform/FileFacts.h"
#include "platform/RecordText.h"
#include "session/KindEntryPoints.h"
#include "windows/PictureNumbers.h"
#include "windows/Pictures.h"
#include "windows/ReportChain.h"
#include "windows/ViewFrame.h"

#include <QTreeWidget>
#include <array>
#include <vector>

namespace {

using dirstructure::DirChkLine;
using dirstructure::DirectoryReportCode;

} // namespace

CDirview::CDirview(ViewFrame& frame, QWidget* parent)
    : ReportView(frame, session::Kind::DirectoryStructure, Look::OwnForLists,
                 {.title = "Darirudizi - Directory Structure Report.",
                  .notChecked = "The Directory Structure component was not checked.",
                  .noChanges = "There are no Directory Structure changes to report."},
                 {"File name", "Location", "Status"}, ColumnWidths(ScreenWidth()), parent) {
    setHeaderImage(0, ReportImageList::kHeaderDocument);
    setHeaderImage(1, images::kHeaderFolder);
}

// The name column widens at exactly 1600, not from 1600 up: a screen of 1920 gets 180, just as one
// of 1280 does.
std::array<int, 3> CDirview::ColumnWidths(int screenWidth) {
    return {screenWidth == 1600 ? 220 : 180, PathColumnWidth(screenWidth), 800};
}

CDirview::~CDirview() = default;

void CDirview::Register(ViewFrame& frame) {
    frame.kindEntryPoints().registerReportView(session::Kind::DirectoryStructure, [&frame] {
        ReplaceActiveView(frame, new CDirview(frame));
    });
}

// emplace destroys the page of the read before, so no reference into its lines may be kept across
// a call.
platform::ReportLineTaker& CDirview::readPage(int64_t first, int64_t size) {
    return m_page.emplace(dirstructure::ReadDirChkLine, platform::ReportLineEnds::AnyLineFeed,
                          static_cast<size_t>(first), static_cast<size_t>(size));
}

std::optional<int64_t> CDirview::listReport(const platform::ReportReadCounts& read,
                                            const std::string& reportPath) {
    if (refusedAsDamaged(read, reportPath))
        return std::nullopt;
    const std::vector<DirChkLine>& lines = m_page->lines();
    const size_t first = m_page->first();
    using namespace images;
    const int folderImage = inverted() ? kFolderInverted : kFolder;

    listPage(static_cast<int64_t>(read.count), [&](int64_t index) -> QTreeWidgetItem* {
        // The index counts through the whole report, while lines holds just this page: with first
        // at 200, index 205 is lines[5]. An index below first wraps round to a huge number, so the
        // one test against the size refuses both sides.
        const size_t at = static_cast<size_t>(index) - first;
        if (at >= lines.size())
            return nullptr;
        const DirChkLine& line = lines[at];
        // The pointer is never null: ReadDirChkLine makes a line only after finding its code in
        // the constant table.
        const DirectoryReportCode& change = *line.code;
        const std::string_view name = platform::BaseName(line.subject);
        int nameImage = folderImage;
        if (!change.folder) {
            // A stream's icon is its file's: the name up to the stream's ':'.
            std::string_view fileName = name;
            // The cut is at the last ':', so a file name that holds one itself stays whole:
            // "a:b.txt:tag" gives "a:b.txt". Without the cut, the icon would be looked up for a
            // name ending in "tag".
            if (change.picture == DirectoryReportCode::Picture::Stream &&
                fileName.rfind(':') != std::string_view::npos)
                fileName = fileName.substr(0, fileName.rfind(':'));
            nameImage =
                fileTypeImage(QString::fromStdString(platform::UnescapeRecordText(fileName)));
        }
        const int location = locationImage(line.subject);
        using Picture = DirectoryReportCode::Picture;
        const int statusImage = change.picture == Picture::Bin      ? ReportImageList::kRecycleBin
                                : change.picture == Picture::Stream ? ReportImageList::kWarning
                                                                    : -1;

        auto* item =
            new QTreeWidgetItem(QStringList{Shown(name), Shown(line.subject), Text(change.status)});
        const int columnImages[] = {nameImage, location, statusImage};
        for (int column = 0; column < 3; ++column)
            setImage(*item, column, columnImages[column]);
        styleRow(*item, change.row);
        return item;
    });
    return listed(read.whole(), static_cast<int64_t>(read.count), reportPath);
}
