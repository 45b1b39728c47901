#include "windows/ReportView.h"

#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/MountTable.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"
#include "session/ConfigValues.h"
#include "session/KindReport.h"
#include "session/Settings.h"
#include "session/ShellCommands.h"
#include "ui/Prompter.h"
#include "windows/FileTypeCache.h"
#include "windows/ListPaging.h"
#include "windows/PictureNumbers.h"
#include "windows/QtColour.h"
#include "windows/ReportChain.h"
#include "windows/ViewFrame.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The status-bar progress of a listing counts at most this many rows.
constexpr int64_t kMostProgressSteps = 65000;

constexpr QColor kGridLine(0xd0, 0xd0, 0xd0);

} // namespace

// Draws the grid lines along each cell's right and bottom edges, over the ground its row is drawn
// on. A style sheet's item border would draw them too, but its item panel paints over a row's own
// ground: the rows on light grey came out white.
class ReportView::GridLines : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setShown(bool shown) { m_shown = shown; }
    bool shown() const { return m_shown; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        if (!m_shown)
            return;
        painter->save();
        painter->setPen(kGridLine);
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }

private:
    bool m_shown = false;
};

ReportView::ReportView(ViewFrame& frame, session::Kind kind, Look look, Texts texts,
                       const QStringList& headers, std::span<const int> widths, QWidget* parent)
    : QWidget(parent), m_frame(frame), m_kind(kind), m_look(look), m_texts(texts),
      m_list(new QTreeWidget(this)), m_gridLines(new GridLines(m_list)),
      m_fileTypes(std::make_unique<FileTypeCache>()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setHeaderLabels(headers);
    m_list->setItemDelegate(m_gridLines);
    for (size_t i = 0; i < widths.size(); ++i)
        m_list->setColumnWidth(static_cast<int>(i), widths[i]);
}

ReportView::~ReportView() = default;

MainFrameState::ReportLook& ReportView::look() const {
    return m_frame.state().m_reportLooks[m_kind];
}

bool ReportView::inverted() const {
    return m_look != Look::Fixed && look().inverted == 1;
}

bool ReportView::gridLines() const {
    return m_look == Look::Fixed || look().gridLines != 0;
}

bool ReportView::showsGridLines() const {
    return m_gridLines->shown();
}

int ReportView::ScreenWidth() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().width() : 0;
}

int ReportView::PathColumnWidth(int screenWidth) {
    return screenWidth == 1600 ? 440 : screenWidth == 1280 ? 324 : 240;
}

void ReportView::setHeaderImage(int column, int image) {
    m_list->headerItem()->setIcon(column, m_images.at(image));
}

void ReportView::setImage(QTreeWidgetItem& row, int column, int image) const {
    if (image >= 0)
        row.setIcon(column, m_images.at(image));
    row.setData(column, kImageRole, image);
}

int ReportView::locationImage(std::string_view escapedPath) {
    if (!m_mountPoints) {
        m_mountPoints.emplace();
        try {
            const platform::MountTable mounts = platform::MountTable::Load();
            for (const platform::MountEntry& entry : mounts.entries())
                m_mountPoints->insert(entry.mountPoint);
        } catch (const platform::FileError&) {
            // Without the mount table only the items in "/" show as in a drive's root.
        }
    }
    const std::string_view parent = platform::DirName(escapedPath);
    if (parent == "/" || m_mountPoints->count(platform::UnescapeRecordText(parent)) != 0)
        return ReportImageList::kDrive;
    return inverted() ? images::kFolderInverted : images::kFolder;
}

int ReportView::fileTypeImage(const QString& fileName) {
    const FileTypeCache::FileType& type = m_fileTypes->describe(fileName);
    if (!type.fromTheme)
        return images::kDocument;
    const qint64 key = type.icon.cacheKey();
    const auto found = m_typeImages.constFind(key);
    return found != m_typeImages.constEnd() ? *found
                                            : *m_typeImages.insert(key, m_images.append(type.icon));
}

void ReportView::styleRow(QTreeWidgetItem& row, const ui::ReportRowStyle& style) const {
    row.setData(0, Qt::UserRole, style.mark);
    for (int column = 0; column < m_list->columnCount(); ++column) {
        if (style.text)
            row.setForeground(column, QtColour(*style.text));
        if (style.background)
            row.setBackground(column, QtColour(*style.background));
    }
}

QString ReportView::Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString ReportView::Shown(std::string_view escaped) {
    return Text(platform::ShownNameText(escaped));
}

// The colours are given in a style sheet: one set anywhere above the list puts back the palette
// the list had before it, so a palette of its own would not hold.
void ReportView::applyColours() {
    m_list->setStyleSheet(inverted() ? "QTreeView { background-color: black; color: white; }"
                                     : "QTreeView { background-color: white; color: black; }");
    m_gridLines->setShown(gridLines());
    m_list->viewport()->update();
}

// The saved report the frame names, or the current report of this kind; none when the install
// folder cannot be read (the report then counts as missing).
std::optional<session::KindReport> ReportView::chooseReport() {
    MainFrameState& state = m_frame.state();
    if (!state.m_savedReportPath.empty())
        return session::KindReport(m_kind, state.m_savedReportPath);
    if (const auto install = m_frame.store().installFolder())
        return session::KindReport::Current(*install, m_kind);
    return std::nullopt;
}

void ReportView::OnInitialUpdate() {
    m_frame.SetTitle(Text(m_texts.title));
    m_list->clear();
    m_images.clear();
    m_typeImages.clear();
    applyColours();

    MainFrameState& state = m_frame.state();
    ui::Prompter& prompter = m_frame.prompter();
    // Whoever put the view in place (a check, the chain, View Saved Report), the report's own
    // toolbar stands in for the mode's while it is shown.
    m_frame.ShowReportToolbars();
    const std::optional<session::KindReport> report = chooseReport();
    bool missing = !report || !report->exists();
    std::optional<int64_t> listed;
    if (!missing) {
        try {
            missing = !readReport(*report);
        } catch (const platform::FileError&) {
            prompter.error("Report file access error.\n\nDarirudizi support reference code: RAE");
            return;
        }
        if (!missing)
            listed = listReport(m_read->counts(), report->path());
    }
    m_frame.LoadMenu(state.m_bReportChain ? shell::menu::kReportChain : shell::menu::kReport);
    if (missing)
        prompter.inform(std::string(m_texts.notChecked));
    else if (listed == 0)
        prompter.inform(std::string(m_texts.noChanges));
}

bool ReportView::readReport(const session::KindReport& report) {
    m_rowsPerPage = RowsPerPage(m_frame.settings());
    for (;;) {
        const auto newPage = [this]() -> platform::ReportLineTaker& {
            platform::ReportLineTaker& page =
                readPage((m_nPage - 1) * m_rowsPerPage, m_rowsPerPage);
            m_read = &page;
            return page;
        };
        if (!report.readInto(m_frame.store(), newPage))
            return false;
        const int64_t pages =
            PageCount(static_cast<int64_t>(m_read->counts().count), m_rowsPerPage);
        if (m_nPage <= pages)
            return true;
        m_nPage = static_cast<int>(pages);
    }
}

int64_t ReportView::listPage(int64_t lineCount,
                             const std::function<QTreeWidgetItem*(int64_t)>& makeRow) {
    return listPageRows(lineCount, [&](int64_t line, QList<QTreeWidgetItem*>& rows) {
        QTreeWidgetItem* row = makeRow(line);
        if (row)
            rows << row;
        return row != nullptr;
    });
}

int64_t ReportView::listPageRows(int64_t lineCount, const RowsOfLine& makeRows) {
    MainFrameState& state = m_frame.state();
    const int64_t perPage = m_rowsPerPage;
    m_nPageCount = static_cast<int>(PageCount(lineCount, perPage));
    m_nPage = std::clamp(m_nPage, 1, std::max(1, m_nPageCount));
    state.m_pageText = PageText(m_nPage, m_nPageCount);
    m_frame.RefreshInfoBars();

    const int64_t first = (m_nPage - 1) * perPage;
    const int64_t rows = RowsOnPage(lineCount, perPage, m_nPage);
    m_frame.BeginStatusProgress("Listing Report Details...",
                                static_cast<int>(std::min(rows, kMostProgressSteps)));
    // The rows go into the list at once, which is much faster than one by one.
    QList<QTreeWidgetItem*> items;
    for (int64_t i = first; i < first + rows; ++i) {
        if (!makeRows(i, items))
            break;
        if (i - first < kMostProgressSteps)
            m_frame.StepStatusProgress();
    }
    m_list->addTopLevelItems(items);
    m_frame.EndStatusProgress("Ready");
    return rows;
}

void ReportView::refuse(const std::string& reportPath) {
    m_frame.prompter().error(session::DamagedReportText(reportPath));
}

bool ReportView::refusedAsDamaged(const platform::ReportReadCounts& read,
                                  const std::string& reportPath) {
    if (read.text)
        return false;
    refuse(reportPath);
    return true;
}

std::optional<int64_t> ReportView::listed(bool whole, int64_t changes,
                                          const std::string& reportPath) {
    if (whole)
        return changes;
    m_frame.prompter().error(reportPath + std::string(session::KindRow(m_kind).notAReportText));
    return std::nullopt;
}

// A turn of the kind's colour scheme or grid lines; the lists follow those of a view whose look
// leads them.
void ReportView::OnInvertColourScheme() {
    if (m_look == Look::Fixed)
        return;
    look().inverted = look().inverted == 1 ? 0 : 1;
    if (m_look == Look::OwnForLists)
        m_frame.state().m_invertColours = look().inverted;
    OnInitialUpdate();
}

void ReportView::OnGridLines() {
    if (m_look == Look::Fixed)
        return;
    look().gridLines = look().gridLines == 0 ? 1 : 0;
    if (m_look == Look::OwnForLists)
        m_frame.state().m_gridLines = look().gridLines;
    OnInitialUpdate();
}

void ReportView::turnPage(int step) {
    const int page = m_nPage + step;
    if (page >= 1 && page <= m_nPageCount) {
        m_nPage = page;
        OnInitialUpdate();
    }
}

// The page bar's buttons walk the chain while one is shown, and turn the pages otherwise.
void ReportView::OnPreviousPage() {
    ReportChain chain(m_frame);
    if (!chain.shown())
        turnPage(-1);
    else if (chain.hasPrevious())
        chain.move(-1);
}

// The last report of the chain turns its own pages there too.
void ReportView::OnNextPage() {
    ReportChain chain(m_frame);
    if (!chain.shown() || lastOfChain())
        turnPage(+1);
    else if (chain.hasNext())
        chain.move(+1);
}

bool ReportView::firstOfChain() const {
    return ReportChain::PositionOf(m_kind) == 1;
}

bool ReportView::lastOfChain() const {
    return ReportChain::PositionOf(m_kind) == ReportChain::kLength;
}

// The chain's commands move along it wherever it goes on, and turn the pages otherwise.
void ReportView::OnViewPreviousReport() {
    ReportChain chain(m_frame);
    if (chain.hasPrevious())
        chain.move(-1);
    else
        turnPage(-1);
}

void ReportView::OnViewNextReport() {
    ReportChain chain(m_frame);
    if (chain.hasNext())
        chain.move(+1);
    else
        turnPage(+1);
}

void ReportView::OnCloseDatabase() {
    MainFrameState& state = m_frame.state();
    state.m_savedReportPath.clear();
    m_frame.RestoreMainToolbars();
    ReportChain(m_frame).end();
    state.m_pageText = PageText(0, 0);
    m_frame.RefreshInfoBars();
    m_frame.SetTitle("Darirudizi.");
    if (const auto install = m_frame.store().installFolder()) {
        for (const std::string& report : session::CurrentReportFiles(*install))
            platform::RemoveIfExists(report);
    }
    m_frame.LoadMenu(shell::menu::kFileContents);
    state.m_mode = session::Kind::FileContents;
    m_frame.SetModeFacePictures(session::Kind::FileContents);
    m_frame.ShowIdleView(); // this view is deleted once control returns to the event loop
}

const ReportView::Command* ReportView::commandOf(int id) {
    static constexpr Command kCommands[] = {
        {shell::cmd::kInvertColourScheme, &ReportView::OnInvertColourScheme},
        {shell::cmd::kGridLines, &ReportView::OnGridLines},
        {shell::cmd::kPreviousPage, &ReportView::OnPreviousPage},
        {shell::cmd::kNextPage, &ReportView::OnNextPage},
        {shell::cmd::kViewPreviousReport, &ReportView::OnViewPreviousReport},
        {shell::cmd::kViewNextReport, &ReportView::OnViewNextReport},
        {shell::cmd::kCloseDatabase, &ReportView::OnCloseDatabase},
    };
    for (const Command& command : kCommands)
        if (command.id == id)
            return &command;
    return nullptr;
}

// A view of a fixed look has no commands to turn it, the first report of the chain no View
// Previous Report and the last no View Next Report.
bool ReportView::HasCommandHandler(int id) const {
    if (m_look == Look::Fixed &&
        (id == shell::cmd::kInvertColourScheme || id == shell::cmd::kGridLines))
        return false;
    if (id == shell::cmd::kViewPreviousReport && firstOfChain())
        return false;
    if (id == shell::cmd::kViewNextReport && lastOfChain())
        return false;
    return commandOf(id) != nullptr;
}

bool ReportView::OnCommand(int id) {
    if (!HasCommandHandler(id))
        return false;
    const Command* command = commandOf(id);
    (this->*command->handler)();
    return true;
}
