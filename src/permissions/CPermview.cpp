#include "permissions/CPermview.h"

#include "permissions/PermissionsChange.h"
#include "permissions/PermissionsRecord.h"
#include "platform/AccessRights.h"
#include "platform/FileFacts.h"
#include "platform/RecordText.h"
#include "session/FolderPermissions.h"
#include "session/KindEntryPoints.h"
#include "windows/PictureNumbers.h"
#include "windows/Pictures.h"
#include "windows/ReportChain.h"
#include "windows/ViewFrame.h"

#include <QPixmap>
#include <QTreeWidget>
#include <array>
#include <vector>

namespace {

constexpr int kRightCount = CPermview::kColumnCount - CPermview::kFirstRightColumn;

// The rights: their words as column headers and which of them an entry's mask holds. The words,
// their order and their bits are those of the one rights table; the mask is normalised first as
// the records' file mapping gives it (each generic bit becomes the file rights it stands for, and
// the synchronise bit goes), so a mask is read alike wherever it is shown.
const session::PermissionColumn& RightColumn(int right) {
    return session::PermissionColumns()[static_cast<size_t>(right) + 2];
}

std::array<bool, kRightCount> RightsHeld(uint32_t mask) {
    mask = permissions::NormaliseAccessMask(mask);
    session::PermissionRow row;
    row.mask = mask;
    row.fullControl = (mask & 0xF01FF) == 0xF01FF;
    std::array<bool, kRightCount> held{};
    for (int right = 0; right < kRightCount; ++right)
        held[static_cast<size_t>(right)] = session::ColumnGranted(row, right + 2);
    return held;
}

QStringList Headers() {
    QStringList headers{"File name", "Location", "Account", "Domain"};
    for (int right = 0; right < kRightCount; ++right)
        headers << QString::fromUtf8(RightColumn(right).title);
    return headers;
}

// The location column is wider on a screen 1280 pixels wide.
std::array<int, CPermview::kColumnCount> ColumnWidths() {
    const bool wide = ReportView::ScreenWidth() == 1280;
    return {180, wide ? 200 : 160, 100, 120, 68, 38, 38, 52, 64, 90, 72, 86, 44, 124, 98, 110, 90,
            100};
}

QIcon Blank() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    return QIcon(pixmap);
}

} // namespace

CPermview::CPermview(ViewFrame& frame, QWidget* parent)
    : ReportView(frame, session::Kind::Permissions, Look::Own,
                 {.title = "Darirudizi - Permissions Report.",
                  .notChecked = "The Permissions component was not checked.",
                  .noChanges = "There are no Permission changes to report."},
                 Headers(), ColumnWidths(), parent) {
    setHeaderImage(0, ReportImageList::kHeaderDocument);
    setHeaderImage(1, images::kHeaderFolder);
}

CPermview::~CPermview() = default;

void CPermview::Register(ViewFrame& frame) {
    frame.kindEntryPoints().registerReportView(
        session::Kind::Permissions, [&frame] { ReplaceActiveView(frame, new CPermview(frame)); });
}

// The rows of one line, one per entry, the first of them the row that names the file: a line
// without entries keeps that one row, with name and location only.
void CPermview::appendRows(const permissions::PermsChkLine& line, QTreeWidgetItem* first,
                           QList<QTreeWidgetItem*>& rows) {
    const std::vector<platform::AccessEntryParts> entries = line.entryParts();
    const size_t rowCount = std::max<size_t>(entries.size(), 1);
    for (size_t i = 0; i < rowCount; ++i) {
        QTreeWidgetItem* row = first;
        if (i > 0) {
            row = new QTreeWidgetItem;
            setImage(*row, 0, kFurtherRowImage);
        }
        if (i < entries.size()) {
            const platform::AccessEntryParts& entry = entries[i];
            row->setText(2, Shown(entry.account));
            row->setText(3, Shown(entry.domain));
            const std::array<bool, kRightCount> held = RightsHeld(entry.mask);
            for (int right = 0; right < kRightCount; ++right) {
                const bool isHeld = held[static_cast<size_t>(right)];
                setImage(*row, kFirstRightColumn + right, isHeld ? kTickImage : kCrossImage);
            }
        }
        styleRow(*row, line.row());
        rows << row;
    }
}

platform::ReportLineTaker& CPermview::readPage(int64_t first, int64_t size) {
    return m_page.emplace(permissions::PermsChkLineReader(), platform::ReportLineEnds::AnyLineFeed,
                          static_cast<size_t>(first), static_cast<size_t>(size));
}

std::optional<int64_t> CPermview::listReport(const platform::ReportReadCounts& read,
                                             const std::string& reportPath) {
    if (refusedAsDamaged(read, reportPath))
        return std::nullopt;
    const std::vector<permissions::PermsChkLine>& lines = m_page->lines();
    const size_t first = m_page->first();
    using namespace images;
    images().append(IconResource(kTickIcon));
    images().append(IconResource(kCrossIcon));
    images().append(IconResource(kWarningIcon));
    images().append(QIcon());
    images().append(Blank());

    const int64_t onPage = listPageRows(
        static_cast<int64_t>(read.count), [&](int64_t index, QList<QTreeWidgetItem*>& rows) {
            const size_t at = static_cast<size_t>(index) - first;
            if (at >= lines.size())
                return false;
            const permissions::PermsChkLine& line = lines[at];
            // The root folder has lines of its own; its name is the path.
            const std::string_view base = platform::BaseName(line.path);
            const std::string_view name = base.empty() ? line.path : base;
            const int nameImage =
                line.current
                    ? kCurrentImage
                    : fileTypeImage(QString::fromStdString(platform::UnescapeRecordText(name)));
            auto* first = new QTreeWidgetItem(QStringList{Shown(name), Shown(line.path)});
            setImage(*first, 0, nameImage);
            const int location = locationImage(line.path);
            setImage(*first, 1, location);
            appendRows(line, first, rows);
            return true;
        });
    // A page without lines, the one after the last full page too, has nothing to report.
    return listed(read.whole(), onPage, reportPath);
}
