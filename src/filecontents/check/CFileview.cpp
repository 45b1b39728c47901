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

std::optional<int64_t> CFileview::listReport(const std::string& text,
                                             const std::string& reportPath) {
    const std::optional<std::vector<filecontents::FileChkLine>> lines =
        filecontents::ParseFileChkReport(text);
    if (!lines) {
        refuse(reportPath);
        return std::nullopt;
    }
    listPage(static_cast<int64_t>(lines->size()), [&](int64_t index) {
        const filecontents::FileChkLine& line = (*lines)[static_cast<size_t>(index)];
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
    return static_cast<int64_t>(lines->size());
}
