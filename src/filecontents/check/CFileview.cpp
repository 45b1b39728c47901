#include "filecontents/check/CFileview.h"

#include "session/KindEntryPoints.h"
#include "windows/FileTypeCache.h"
#include "windows/ReportChain.h"
#include "windows/ViewFrame.h"

#include <QTreeWidget>

namespace {

constexpr int kColumnWidths[] = {160, 210, 145, 152, 324, 72, 122, 122};

} // namespace

CFileview::CFileview(ViewFrame& frame, QWidget* parent)
    : ReportView(frame, session::Kind::FileContents, Look::OwnForLists,
                 {.title = "Darirudizi - File Contents Report.",
                  .notChecked = "The File Contents component was not checked.",
                  .noChanges = "There are no File Content changes to report."},
                 {"File name", "Digest value", "Size [bytes]", "File type", "Location",
                  "Attributes", "Modified", "Created"},
                 kColumnWidths, parent),
      m_fileTypes(std::make_unique<FileTypeCache>()) {}

CFileview::~CFileview() = default;

void CFileview::Register(ViewFrame& frame) {
    frame.kindEntryPoints().registerReportView(
        session::Kind::FileContents, [&frame] { ReplaceActiveView(frame, new CFileview(frame)); });
}

platform::ReportLineTaker& CFileview::readPage(int64_t first, int64_t size) {
    return m_page.emplace(filecontents::FileChkLineReader(), platform::ReportLineEnds::AnyLineFeed,
                          static_cast<size_t>(first), static_cast<size_t>(size));
}

// A report of which any line does not read is refused whole.
std::optional<int64_t> CFileview::listReport(const platform::ReportReadCounts& read,
                                             const std::string& reportPath) {
    if (!read.whole()) {
        refuse(reportPath);
        return std::nullopt;
    }
    const std::vector<filecontents::FileChkLine>& lines = m_page->lines();
    const size_t first = m_page->first();
    listPage(static_cast<int64_t>(read.count), [&](int64_t index) {
        const filecontents::FileChkLine& line = lines[static_cast<size_t>(index) - first];
        const filecontents::FileChkRow row = filecontents::MakeFileChkRow(line, inverted());
        const QString path = QString::fromStdString(row.location);
        const FileTypeCache::FileType& type = m_fileTypes->describe(path);
        auto* item = new QTreeWidgetItem(
            QStringList{QString::fromStdString(row.fileName), QString::fromStdString(row.digest),
                        QString::fromStdString(row.size), type.text, path,
                        QString::fromStdString(row.attributes),
                        QString::fromStdString(row.modified), QString::fromStdString(row.created)});
        item->setIcon(0, type.icon);
        styleRow(*item, line.row());
        return item;
    });
    // Only a report with no lines at all has nothing to report; a page past its end does.
    return static_cast<int64_t>(read.count);
}
