/*
 * Turns one page of a file-contents report into rows of a list. readPage sets up the page that
 * takes the report's lines, and listReport then checks the counts of the whole report and builds
 * an item for each line of the page, so readPage has to come first. Both share m_page, which the
 * next readPage replaces. Recorded and found values are lines of their own, told apart by their
 * current flag.
 */
#include "filecontents/check/CFileview.h"

#include "platform/RecordText.h"
#include "session/KindEntryPoints.h"
#include "windows/FileTypeCache.h"
#include "windows/PictureNumbers.h"
#include "windows/Pictures.h"
#include "windows/ReportChain.h"
#include "windows/ViewFrame.h"

#include <QTreeWidget>

CFileview::CFileview(ViewFrame& frame, QWidget* parent)
    : ReportView(frame, session::Kind::FileContents, Look::OwnForLists,
                 {.title = "Darirudizi - File Contents Report.",
                  .notChecked = "The File Contents component was not checked.",
                  .noChanges = "There are no File Content changes to report."},
                 {"File name", "Digest value", "Size [bytes]", "File type", "Location",
                  "Attributes", "Modified", "Created"},
                 ColumnWidths(ScreenWidth()), parent) {
    // One entry per column in the order of the titles passed above; -1 leaves a header without a
    // picture. A column added to the titles needs its entry here and in columnImages of
    // listReport.
    const int headerImages[] = {ReportImageList::kHeaderDocument,
                                -1,
                                ReportImageList::kHeaderSize,
                                ReportImageList::kHeaderFileType,
                                images::kHeaderFolder,
                                -1,
                                ReportImageList::kHeaderModified,
                                ReportImageList::kHeaderCreated};
    for (int column = 0; column < static_cast<int>(std::size(headerImages)); ++column)
        if (headerImages[column] >= 0)
            setHeaderImage(column, headerImages[column]);
}

CFileview::~CFileview() = default;

// Only exact widths match: a screen 1920 pixels wide gets the last set, not the one for 1600. Each
// set has eight numbers, in the order of the column titles.
std::array<int, 8> CFileview::ColumnWidths(int screenWidth) {
    if (screenWidth == 1280)
        return {120, 210, 145, 152, 324, 64, 122, 122};
    if (screenWidth == 1600)
        return {220, 210, 195, 208, 440, 72, 122, 122};
    return {120, 210, 108, 126, 130, 64, 122, 122};
}

// The lambda keeps a reference to the frame, so the frame must outlive the registration. A fresh
// view is made each time it is called.
void CFileview::Register(ViewFrame& frame) {
    frame.kindEntryPoints().registerReportView(
        session::Kind::FileContents, [&frame] { ReplaceActiveView(frame, new CFileview(frame)); });
}

// emplace destroys the page held before, so references into its lines end here. The returned
// reference points into m_page and lasts until the next call.
platform::ReportLineTaker& CFileview::readPage(int64_t first, int64_t size) {
    return m_page.emplace(filecontents::FileChkLineReader(), platform::ReportLineEnds::AnyLineFeed,
                          static_cast<size_t>(first), static_cast<size_t>(size));
}

// A report of which any line does not read, or whose last pair lacks its found line, is refused
// whole.
std::optional<int64_t> CFileview::listReport(const platform::ReportReadCounts& read,
                                             const std::string& reportPath) {
    // read.count covers the whole report, not just this page, so a fault elsewhere refuses the
    // page as well. This stands before any item is made, leaving no half-filled list.
    if (!read.whole() || !filecontents::FileChkPairsWhole(read.count)) {
        refuse(reportPath);
        return std::nullopt;
    }
    const std::vector<filecontents::FileChkLine>& lines = m_page->lines();
    const size_t first = m_page->first();
    // Has to be appended before the first fileTypeImage call: kFoundImage is the fixed number
    // right after the shared pictures, and a file type's picture appended earlier would take that
    // place.
    images().append(IconResource(kWarningIcon)); // kFoundImage
    const int warning = inverted() ? images::kWarningInverted : images::kWarning;
    listPage(static_cast<int64_t>(read.count), [&](int64_t index) {
        // The index counts from the start of the report while lines holds only the page: with
        // first at 1000, index 1003 reads lines[3].
        const filecontents::FileChkLine& line = lines[static_cast<size_t>(index) - first];
        const filecontents::FileChkRow row = filecontents::MakeFileChkRow(line, inverted());
        const QString path = QString::fromStdString(row.location);
        // Every listed file's type joins the pictures, though a found row shows the warning.
        const int typeImage = fileTypeImage(path);
        auto* item = new QTreeWidgetItem(
            QStringList{QString::fromStdString(row.fileName), QString::fromStdString(row.digest),
                        QString::fromStdString(row.size), fileTypes().describe(path).text, path,
                        QString::fromStdString(row.attributes),
                        QString::fromStdString(row.modified), QString::fromStdString(row.created)});
        // A row of found values shows the warning in place of its type picture. The warning in the
        // date columns is separate and marks a time that could not be determined; -1 sets nothing.
        const int columnImages[] = {line.current ? kFoundImage : typeImage,
                                    -1,
                                    row.sizeImage,
                                    -1,
                                    locationImage(platform::EscapeRecordText(line.path)),
                                    -1,
                                    row.modifiedIndeterminate ? warning : -1,
                                    row.createdIndeterminate ? warning : -1};
        for (int column = 0; column < static_cast<int>(std::size(columnImages)); ++column)
            if (columnImages[column] >= 0)
                setImage(*item, column, columnImages[column]);
        styleRow(*item, line.row());
        return item;
    });
    // Only a report with no lines at all has nothing to report; a page past its end does.
    return static_cast<int64_t>(read.count);
}
