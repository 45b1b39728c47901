/*
 * Shows one page of a file-contents database in a table and passes commands and drops on to the
 * frame's command object. OnInitialUpdate is the centre: it copies the path and page from the
 * frame's state, lists the database, fills the model and updates title and info bars. Paging and
 * the appearance switches change that state first and then run it again, so a change kept only in
 * the view's members would be overwritten. Closing clears both the view's members and the frame's
 * state before the idle view is shown.
 */
#include "filecontents/list/CListview.h"

#include "filecontents/list/DroppedPaths.h"
#include "filecontents/list/FileContentsModel.h"
#include "filecontents/list/ListingFormat.h"
#include "filecontents/list/ListviewCommands.h"
#include "platform/FileError.h"
#include "session/CDocu.h"
#include "session/ConfigValues.h"
#include "session/InfoBarTexts.h"
#include "session/ShellCommands.h"
#include "store/DatabaseAccess.h"
#include "ui/Prompter.h"
#include "windows/ListPaging.h"
#include "windows/ShellHost.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

namespace {

QString Q(const std::string& text) {
    // The size is passed along, so a null byte inside the text does not cut it short.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Column widths for the primary screen: one set for 1280 pixels, one for 1600, one for the rest.
std::array<int, FileContentsModel::kColumnCount> ColumnWidths() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the width is 0, which selects the last set below.
    const int width = screen ? screen->geometry().width() : 0;
    if (width == 1280)
        return {120, 210, 145, 152, 324, 64, 122, 122};
    if (width == 1600)
        return {220, 210, 195, 208, 440, 72, 122, 122};
    return {120, 210, 108, 126, 130, 64, 122, 122};
}

} // namespace

CListview::CListview(ShellHost& frame, QWidget* parent)
    : QWidget(parent), m_frame(frame), m_list(new QTableView(this)),
      m_model(new FileContentsModel(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    m_list->setModel(m_model);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setWordWrap(false);
    m_list->setTextElideMode(Qt::ElideMiddle);
    m_list->setIconSize(QSize(16, 16));
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setDefaultSectionSize(20);
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_list->horizontalHeader()->setHighlightSections(false);
    m_list->setContextMenuPolicy(Qt::NoContextMenu); // the view's own handler shows the menu
    m_list->setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
}

CListview::~CListview() = default;

void CListview::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers the moves and the drop only after the enter event is accepted, so drags without
    // URLs end here.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CListview::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CListview::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    // A drop comes from outside the command routing, so it takes the operation guard itself.
    const ui::OperationGuard::Scope operation(m_frame.state().m_operation);
    if (!operation.started())
        return;
    m_frame.listviewCommands().drop(*this, filecontents::LocalPathsOf(*event->mimeData()));
}

CDocu& CListview::GetDocument() {
    return m_frame.document();
}

bool CListview::HasCommandHandler(int id) const {
    return m_frame.listviewCommands().isEnabled(id, *this);
}

bool CListview::OnCommand(int id) {
    return m_frame.listviewCommands().run(id, *this);
}

void CListview::setWindowTitleText(const std::string& title) {
    m_frame.SetTitle(Q(title));
}

// Applies the two appearance settings to the table and brings the check marks of their commands
// into line. It runs on every refresh, before the rows are listed.
void CListview::applyAppearance() {
    MainFrameState& state = m_frame.state();
    const bool inverted = state.m_invertColours == 1;
    QPalette palette = m_list->palette();
    const QColor background = inverted ? Qt::black : Qt::white;
    const QColor text = inverted ? Qt::white : Qt::black;
    palette.setColor(QPalette::Base, background);
    // Both row backgrounds get the same colour, so rows would not alternate between schemes.
    palette.setColor(QPalette::AlternateBase, background);
    palette.setColor(QPalette::Text, text);
    m_list->setPalette(palette);
    m_list->setShowGrid(state.m_gridLines != 0);
    m_list->setGridStyle(Qt::SolidLine);
    // A command may have no action in the frame, hence the test before each use.
    if (QAction* action = m_frame.commandAction(shell::cmd::kGridLines))
        action->setChecked(OnUpdateGridLines());
    if (QAction* action = m_frame.commandAction(shell::cmd::kInvertColourScheme))
        action->setChecked(OnUpdateInvertColourScheme());
}

void CListview::setColumnWidths(char digit) {
    // The designed widths are the least each column gets; a column whose texts need more grows,
    // up to twice its width, so sizes, types and digests are not cut off where room allows.
    const auto widths = ColumnWidths();
    const QFontMetrics metrics(m_list->font());
    constexpr int kPadding = 14;
    constexpr int kIcon = 20;
    for (int column = 0; column < FileContentsModel::kColumnCount; ++column) {
        const int designed = widths[static_cast<size_t>(column)];
        // Starts from the widest text in the model, so the page has to be set before this runs.
        int needed = m_model->widestText(column, metrics) + kPadding;
        if (column != FileContentsModel::Digest && column != FileContentsModel::FileType &&
            column != FileContentsModel::Attributes)
            needed += kIcon;
        if (column == FileContentsModel::Digest && filecontents::DigestLengthOfDigit(digit) > 40)
            needed = designed; // a long digest keeps its column and shows both of its ends
        // A column designed for 120 pixels stays at 120 when it needs 90, becomes 200 when it
        // needs 200, and stops at 240 when it needs 300.
        m_list->setColumnWidth(column, std::clamp(needed, designed, 2 * designed));
    }
}

// Can be run again at any time, since it starts from the frame's state. A failed listing does not
// end it early: the error is shown, the list stays empty and the info bars are still refreshed.
void CListview::OnInitialUpdate() {
    MainFrameState& state = m_frame.state();
    ui::Prompter& prompter = m_frame.prompter();
    m_bBackupCopy = 0;
    m_bFallbackDeclined = 0;
    m_strDatabasePath = state.m_databasePath;
    // The page is taken from the state here, which is why the paging commands write it there
    // before they call this.
    m_nPage = state.m_currentPage;
    m_nPageCount = state.m_pageCount;
    state.m_fileDatabaseOpen = 1;
    m_frame.ShowAddFilesToolbar();
    m_frame.ShowRemoveFilesToolbar();
    // An empty digest type counts as '1'; otherwise its first character decides.
    const char digit = state.m_digestType.empty() ? '1' : state.m_digestType.front();
    const session::StoreContext store = StoreContextOf(state, prompter);
    const auto backupFolder = store.backupFolder();
    m_strBackupFolder = backupFolder.value_or("");
    setWindowTitleText(filecontents::WindowTitle(m_strDatabasePath, false));

    // Emptied before the listing, so that a failure does not leave the rows of an earlier page on
    // screen.
    m_model->clear();
    applyAppearance();

    crypto::DatabaseIndexAccess index =
        store::IndexAccess(m_strBackupFolder, store, crypto::kDatabaseWorkDecryptFileWithKey);
    if (!backupFolder)
        index.indexPath.clear(); // no index to read, rather than one in the working directory
    const filecontents::ListingContext context{OpenDatabaseStateOf(state), store, index,
                                               store::ReadBackupCopySettings(m_frame.settings()),
                                               RowsPerPage(m_frame.settings())};
    // Declared outside the try block: after an exception the code below reads its default values.
    filecontents::Listing listing;
    try {
        listing = filecontents::ListFileContentsDatabase(m_shown, context);
    } catch (const platform::FileError& error) {
        m_bDecryptFailed = 1;
        prompter.error(frames::CouldNotOpenMessage(error.path(), error));
    }
    m_bFallbackDeclined = listing.fallbackDeclined ? 1 : 0;
    m_bBackupCopy = m_shown.isBackupCopy() ? 1 : 0;
    // The view has just fallen back to the backup copy, so the path is read from the state again
    // and the title is set anew.
    if (listing.copyTakenNow) {
        m_strDatabasePath = state.m_databasePath;
        setWindowTitleText(filecontents::WindowTitle(m_strDatabasePath, true));
    }
    m_nEntryCount = listing.entryCount;
    m_dTotalSize = listing.totalSize;
    if (listing.listed) {
        // The listing has the last word on the page and the page count, which replace the values
        // read from the state above.
        m_nPage = static_cast<int>(listing.page);
        m_nPageCount = static_cast<int>(listing.pageCount);
        m_frame.BeginStatusProgress("Listing File Details...", static_cast<int>(m_nEntryCount));
        // The callback moves the status bar while the model is filled. The widths are set
        // afterwards because they are measured from the new rows.
        m_model->setPage(listing.rows, listing.firstLine, digit, state.m_invertColours == 1,
                         m_fileTypes, [this] { m_frame.StepStatusProgress(); });
        setColumnWidths(digit);
        m_frame.EndStatusProgress("Ready");
    }
    m_frame.RefreshInfoBars();

    // The database's own path is added, not the stored path, so a fallback does not put the backup
    // copy in the recent list. The adder is optional.
    if (!state.m_databasePath.empty() && m_addToRecentList && listing.listed)
        m_addToRecentList(m_shown.ownPath);
    // The offer is made only in the run that took the copy, not on later refreshes. When it
    // returns true, the view drops its backup mark and takes the path from the state again.
    if (listing.copyTakenNow && filecontents::OfferRestoreFromCopy(m_shown, context)) {
        m_strDatabasePath = state.m_databasePath;
        m_bBackupCopy = 0;
        setWindowTitleText(filecontents::WindowTitle(m_strDatabasePath, true));
    }
}

void CListview::OnInvertColourScheme() {
    MainFrameState& state = m_frame.state();
    // Any value other than 1 turns to 1, matching the test for 1 used wherever this setting is
    // read.
    state.m_invertColours = state.m_invertColours == 1 ? 0 : 1;
    OnInitialUpdate();
}

void CListview::OnGridLines() {
    MainFrameState& state = m_frame.state();
    // Here any value other than 0 counts as on and turns to 0, unlike the colour setting, where
    // only 1 is on.
    state.m_gridLines = state.m_gridLines == 0 ? 1 : 0;
    OnInitialUpdate();
}

bool CListview::OnUpdateGridLines() const {
    return m_frame.state().m_gridLines != 0;
}

bool CListview::OnUpdateInvertColourScheme() const {
    return m_frame.state().m_invertColours == 1;
}

void CListview::OnNextPage() {
    // On page 3 of 3 nothing happens. After a close both numbers are 0, so neither paging command
    // does anything.
    if (m_nPage >= m_nPageCount)
        return;
    ++m_nPage;
    // Without this the refresh would read the old page back and undo the step.
    m_frame.state().m_currentPage = m_nPage;
    OnInitialUpdate();
}

void CListview::OnPreviousPage() {
    if (m_nPage <= 1)
        return;
    --m_nPage;
    m_frame.state().m_currentPage = m_nPage;
    OnInitialUpdate();
}

void CListview::contextMenuEvent(QContextMenuEvent* event) {
    OnContextMenu(event->reason() == QContextMenuEvent::Keyboard ? QPoint(-1, -1)
                                                                 : event->globalPos());
}

void CListview::OnContextMenu(QPoint globalPos) {
    // A keyboard request has no mouse position, so the menu opens 5 pixels inside the list's top
    // left corner.
    if (globalPos == QPoint(-1, -1))
        globalPos = m_list->viewport()->mapToGlobal(QPoint(5, 5));
    m_lastMenuPosition = globalPos;
    // Brings the commands up to date first, because each menu item copies its enabled state from
    // its command when it is made.
    m_frame.UpdateCommandStates();
    QMenu menu(&m_frame.ownerWindow());
    // The items word their commands for this menu and run them as the menu bar's would.
    for (const shell::MenuEntry& entry : shell::ListContextMenu()) {
        QAction* command = m_frame.commandAction(entry.id);
        if (!command)
            continue;
        QAction* item = menu.addAction(Q(entry.text));
        item->setEnabled(command->isEnabled());
        // Choosing an item triggers the frame's own action, so the command takes the same route as
        // from the menu bar.
        connect(item, &QAction::triggered, command, &QAction::trigger);
    }
    if (!menu.isEmpty())
        menu.exec(globalPos);
}

// Resets the view and the frame's state together; a path left in the state would be opened by the
// next refresh. The info bars are refreshed after their texts and pictures are replaced, and the
// switch to the idle view comes last.
void CListview::OnCloseDatabase() {
    MainFrameState& state = m_frame.state();
    m_frame.SetTitle(QStringLiteral("Darirudizi"));
    m_strDatabasePath.clear();
    m_shown = {};
    state.m_databasePath.clear();
    m_nPage = m_nPageCount = 0;
    state.m_currentPage = state.m_pageCount = 0;
    state.m_contentsText = "Databases locked";
    state.m_sizeText = "Databases locked";
    state.m_countPictureIndex = 0;
    state.m_sizePictureIndex = 0;
    state.m_showDbIntegrityIcon = 0;
    state.m_dbIntegrityText.clear();
    m_frame.SetPaneText(1, "");
    state.m_fileDatabaseOpen = 0;
    m_frame.ShowAddFilesToolbar();
    m_frame.ShowRemoveFilesToolbar();
    m_frame.RefreshInfoBars();
    m_frame.ShowIdleView(); // this view is deleted once control returns to the event loop
}

void CListview::DescribeFileType(std::string path) {
    m_hFileTypeIcon = m_fileTypes.describe(Q(path)).icon;
}

void CListview::OnAdjustConfiguration() {
    m_frame.RunConfiguration();
}

void CListview::OnStartScheduledChecking() {
    m_frame.prompter().inform(
        "You have to close the open database before starting the scheduled checking.");
}

void CListview::OnStartBackgroundChecking() {
    m_frame.prompter().inform(
        "You have to close the open database before starting background checking.");
}

void CListview::OnTimer(int id) {
    if (id != shell::timer::kCountdown)
        return;
    // Counts down to 0 and stays there: 2 becomes 1, then 0, then 0 again. The text is renewed on
    // each countdown tick, even at 0.
    if (m_nCountdownSeconds >= 1)
        --m_nCountdownSeconds;
    m_frame.state().m_countdownText = infobar::CountdownText(m_nCountdownSeconds);
    m_frame.RefreshInfoBars();
}
