/*
 * Builds the main window and connects its parts: one shared QAction per command id, the toolbars,
 * info bars, mode bar and status bar, and the view in the centre. A triggered action goes through
 * RunCommand, which offers it to the active view first and to the frame's own handler table
 * second, under a guard in m_state that admits one operation at a time. The texts, percentages and
 * picture numbers live in m_state; OnDrawItem and OnPaint turn them into what is seen. OnCreate
 * must have made the bars and panes before the methods that show or refresh them are called.
 * Closing the window and ending the session share one clean-up handler, which runs once.
 */
#include "app/CMainFrame.h"

#include "HelpFileDigest.h"
#include "app/CPrpst.h"
#include "app/ChangePasswordCommand.h"
#include "app/FolderPermissionsCommands.h"
#include "app/InfoBarItem.h"
#include "app/VIVerozave.h"
#include "crypto/FileKey.h"
#include "filecontents/add/AddLocationCommand.h"
#include "filecontents/check/CheckAllFilesCommand.h"
#include "filecontents/list/CListview.h"
#include "filecontents/list/ListviewCommands.h"
#include "filecontents/remove/RemoveFilesCommands.h"
#include "platform/Numbers.h"
#include "schedule/CCheckingschedule.h"
#include "schedule/LogFiles.h"
#include "schedule/LogWords.h"
#include "schedule/QtLogCommands.h"
#include "schedule/ScheduledPass.h"
#include "schedule/SendmailMailer.h"
#include "session/CDocu.h"
#include "session/ConfigValues.h"
#include "session/InfoBarTexts.h"
#include "session/SavedReports.h"
#include "session/SelfCheck.h"
#include "session/StatusProgressRules.h"
#include "ui/CommandGuard.h"
#include "ui/DeviceSoundPlayer.h"
#include "ui/SessionPrompter.h"
#include "windows/FileChooser.h"
#include "windows/FrameStatusBar.h"
#include "windows/Pictures.h"
#include "windows/QtPrompter.h"
#include "windows/ReportChain.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cstdint>
#include <optional>

using shell::cmd::kViewToolbar;
using toolbars::Bar;

namespace {

constexpr int kSmallIconSize = 16;
constexpr int kLargeIconSize = 32;
constexpr int kModeIconSize = 48;
constexpr int kInfoItemHeight = 24;
// This and the next constant are timer ids, not intervals. SetTimer files the QTimer under the id
// and OnTimer compares against it; the intervals are given where OnCreate starts the timers.
constexpr int kIconTimer = 245;
constexpr int kInfoBarTimer = 114;
// What a full-screen window is taken to be when no screen can be asked.
constexpr int kWideScreen = 1024;

// Each toolbar with the face pictures over its buttons, in order.
struct ToolbarLayout {
    Bar bar;
    // Selects the button commands through shell::ToolbarCommands and also forms the object name,
    // so resource 637 becomes "toolbar637".
    int resource;
    const char* name;
    bool large;
    // Matched by position to the command ids of the resource: the first picture belongs to the
    // first command. Inserting or removing a picture shifts the faces of all later buttons.
    std::vector<int> faces;
};

const std::vector<ToolbarLayout>& ToolbarLayouts() {
    static const std::vector<ToolbarLayout> kLayouts = {
        {Bar::ReportSmall, 637, "Report", false, {321, 657}},
        {Bar::MainFileSmall,
         128,
         "Toolbar",
         false,
         {318, 319, 321, 521, 380, 381, 382, 383, 384, 472, 470, 471, 523}},
        {Bar::MainOtherSmall,
         630,
         "Toolbar",
         false,
         {318, 521, 381, 382, 383, 384, 472, 470, 471, 523}},
        {Bar::AddSmall,
         212,
         "Add Files",
         false,
         {591, 323, 324, 325, 326, 327, 328, 329, 330, 406, 385}},
        {Bar::RemoveSmall,
         213,
         "Remove Files",
         false,
         {335, 336, 337, 338, 339, 340, 341, 342, 343, 407}},
        {Bar::ReportLarge, 635, "Report", true, {351, 656}},
        {Bar::MainOtherLarge,
         626,
         "Toolbar",
         true,
         {349, 520, 375, 376, 377, 378, 468, 467, 469, 522}},
        {Bar::MainFileLarge,
         302,
         "Toolbar",
         true,
         {349, 350, 351, 520, 374, 375, 376, 377, 378, 468, 467, 469, 522}},
        {Bar::AddLarge,
         300,
         "Add Files",
         true,
         {590, 353, 354, 355, 356, 357, 358, 359, 360, 403, 379}},
        {Bar::RemoveLarge,
         344,
         "Remove Files",
         true,
         {361, 362, 363, 364, 365, 366, 367, 368, 369, 404}},
    };
    return kLayouts;
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Measures the screen's available area, not the window, because the bars are arranged before the
// window has been shown. The result decides between large and small buttons and how the info bars
// are split into rows.
int FullScreenWidth() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().width() : kWideScreen;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Creation

CMainFrame::CMainFrame(ui::Prompter* prompter, bool backgroundStart, QWidget* parent)
    : QMainWindow(parent), m_document(std::make_unique<CDocu>()) {
    // With a null prompter the frame makes and owns a message-box prompter of its own; a prompter
    // passed in stays the caller's. Either way the frame itself speaks through m_sessionPrompter,
    // which wraps it.
    if (!prompter) {
        m_ownPrompter = std::make_unique<QtPrompter>(this);
        prompter = m_ownPrompter.get();
    }
    // Once the session is ending no message waits for an answer.
    m_sessionPrompter = std::make_unique<ui::SessionPrompter>(*prompter, m_state.m_operation);
    m_prompter = m_sessionPrompter.get();
    // Made after m_prompter is set, since the settings report their errors through it. The log
    // mailer below needs the settings in turn, so these steps cannot change places.
    m_settings = std::make_unique<session::RegistrySettings>(*m_prompter);
    // A send fails on the mailer's own thread; its line is logged on this one.
    m_logMailer = std::make_unique<schedule::SendmailMailer>(
        *m_settings, m_state.m_fileKey, [this](std::string line) {
            // The call is queued with the frame as its context: it runs from the event loop of the
            // frame's thread, and Qt drops it if the frame is destroyed first. The line is moved
            // into the inner lambda because the mailer's own call has returned by then.
            QMetaObject::invokeMethod(
                this,
                [this, line = std::move(line)] {
                    if (m_mailFailureLog)
                        m_mailFailureLog(line);
                },
                Qt::QueuedConnection);
        });
    // Each subsystem puts its commands on the views it acts on; the views only look them up.
    filecontents::RegisterListviewCommands(m_listviewCommands);
    filecontents::RegisterAddCommands(m_listviewCommands);
    filecontents::RegisterCheckCommands(m_listviewCommands);
    filecontents::RegisterRemoveCommands(m_listviewCommands);
    app::RegisterPasswordCommands(m_listviewCommands);
    // Over an open database the schedule is edited as in the idle view, but with the restore
    // settings as stored.
    const auto editSchedule = [this](CListview&) {
        CCheckingschedule::Run(m_state, *m_prompter, *m_settings, schedule::RestoreRanges::AsStored,
                               this);
    };
    m_listviewCommands.registerCommand(shell::cmd::kCheckingSchedule, {editSchedule});
    setWindowTitle(QStringLiteral("Darirudizi"));
    setObjectName(QStringLiteral("CMainFrame"));

    // The view receives the frame while it is still under construction: the actions, bars and
    // status bar do not exist until OnCreate runs below, so the view's constructor must not use
    // them.
    m_idleView = new VIVerozave(*this, backgroundStart, this);
    setCentralWidget(m_idleView);
    // A mail that could not be sent is told where the checks it carried are: in the session log,
    // which the summary shows when scheduled checking stops. A password change holds the line
    // back until it is over, so that it goes under the key then in force.
    SetMailFailureLog([this](const std::string& line) {
        // The line is captured by value because the append may run well after this handler has
        // returned. m_idleView is looked up when the line is written, not when it is queued, for
        // the same reason.
        m_state.m_storedAppends.append([this, line] {
            schedule::AppendToSessionLog(store(), m_state.m_logIv,
                                         line + std::string(schedule::logwords::kLineEnd),
                                         "a failed mail");
            if (m_idleView)
                m_idleView->scheduling().state().m_bSessionLogWritten = 1;
        });
    });
    // Comes before the two registrations below, which are handed the frame itself, so that they
    // find its actions, bars and menu in place.
    OnCreate();
    schedule::RegisterLogCommands(*this, m_listviewCommands);
    folderpermissions::RegisterFolderPermissionsCommands(*this, m_listviewCommands);
    resize(1280, 800);
}

CMainFrame::~CMainFrame() {
    // The key of another installation's logs, if one was typed, goes with the window.
    crypto::ForgetKey(m_state.m_logViewKey);
    // The mailer's failure callback captures the frame, and the mailer was given m_state's key and
    // the settings by the constructor, so it is closed while all of these still exist.
    m_logMailer->close();
    // The views refer to the frame; take them down while it is still whole.
    QWidget* central = takeCentralWidget();
    // takeCentralWidget passes ownership of the widget to the caller. The idle view is either that
    // widget or a hidden child of the frame, so it is deleted once, by the line below; without
    // this test it would be deleted twice whenever it is the view in the centre.
    if (central != m_idleView)
        delete central;
    delete m_idleView;
    m_idleView = nullptr;
}

schedule::LogMailer& CMainFrame::logMailer() {
    return *m_logMailer;
}

void CMainFrame::SetMailFailureLog(std::function<void(const std::string& line)> log) {
    m_mailFailureLog = std::move(log);
}

// The order of the steps matters. Actions come first because toolbars and menus share them;
// arrangeBars and the bar measuring need the bars made before them; the menu is loaded last, since
// it ends by updating check marks that depend on which bars are hidden and on the status bar.
void CMainFrame::OnCreate() {
    // This program always runs the newest system profile.
    m_state.m_osXpOrLater = 1;
    m_state.m_osAfterXp = 1;
    // Set before anything can be logged: the handler for failed mails, installed by the
    // constructor, passes m_logIv along with the line it appends to the session log.
    m_state.m_logIv = crypto::LogIv();
    m_state.m_scheduleIv = crypto::ScheduleIv();

    // A tick every 170 ms, about six a second, moves the window icon on one step. The same tick
    // refreshes the pane icons and the command states, so a change that no method announced still
    // reaches the menus and buttons within one tick.
    SetTimer(kIconTimer, 170);
    // The setting counts seconds, while QTimer wants milliseconds; the factor 1000 passed to
    // TimerInterval bridges the two.
    const int64_t seconds =
        m_settings->number(session::Setting::InfoBarSeconds, session::kInfoBarSecondsRange);
    SetTimer(kInfoBarTimer, platform::TimerInterval(seconds, 1000));
    // The frame keeps its copies as they are when nothing can be read.
    m_state.m_animatedIcon = static_cast<int>(m_settings->number(
        session::Setting::AnimatedTrayIcon, session::AnyNumberOr(m_state.m_animatedIcon)));
    m_state.m_xpStyleProgressBars = static_cast<int>(m_settings->number(
        session::Setting::ThemedProgressBars, session::AnyNumberOr(m_state.m_xpStyleProgressBars)));

    for (int i = 0; i < 12; ++i) {
        // The position in this table is the cursor number that StepCursorPacing hands back: number
        // 0 shows resource 290, number 9 shows resource 279. All twelve are loaded here so that
        // stepping during a long operation loads nothing.
        static constexpr int kCursors[12] = {290, 280, 283, 284, 285, 286,
                                             287, 288, 289, 279, 281, 282};
        m_busyCursors[static_cast<size_t>(i)] = CursorResource(kCursors[i]);
    }

    createActions();
    setIconSize(QSize(kSmallIconSize, kSmallIconSize));
    for (const ToolbarLayout& layout : ToolbarLayouts()) {
        QToolBar* bar = createToolbar(layout.resource, QString::fromUtf8(layout.name),
                                      layout.large ? kLargeIconSize : kSmallIconSize, layout.faces);
        bar->setObjectName(QStringLiteral("toolbar%1").arg(layout.resource));
        switch (layout.bar) {
        case Bar::ReportSmall:
            m_reportBarSmall = bar;
            break;
        case Bar::MainFileSmall:
            m_mainBarFileSmall = bar;
            break;
        case Bar::MainOtherSmall:
            m_mainBarOtherSmall = bar;
            break;
        case Bar::AddSmall:
            m_addBarSmall = bar;
            break;
        case Bar::RemoveSmall:
            m_removeBarSmall = bar;
            break;
        case Bar::ReportLarge:
            m_reportBarLarge = bar;
            break;
        case Bar::MainOtherLarge:
            m_mainBarOtherLarge = bar;
            break;
        case Bar::MainFileLarge:
            m_mainBarFileLarge = bar;
            break;
        case Bar::AddLarge:
            m_addBarLarge = bar;
            break;
        case Bar::RemoveLarge:
            m_removeBarLarge = bar;
            break;
        // The info bars belong to the same enumeration but have no entry in ToolbarLayouts;
        // createInfoBars sets their pointers.
        default:
            break;
        }
    }
    createInfoBars();
    createStatusBar();
    arrangeBars();
    createModeBar();

    // Measured once here so that the bars hold real figures before the first tick of the info bar
    // timer. It has to follow createInfoBars, since the new texts are also stored in the items.
    measureMemoryAndDisk();
    // Menu 128 is the one createActions walked. LoadMenu remembers it in m_currentMenu, and
    // SetRecentFiles rebuilds that same menu whenever the list changes.
    LoadMenu(128);
    UpdateCommandStates();
}

// Returns the one action of a command id and makes it on first request. Menus, toolbars, the mode
// bar and the bar popup all use this object, so enabling, checking or renaming it anywhere shows
// everywhere. It is a child of the frame, which keeps the pointers in m_actions valid when a menu
// is cleared. A new action starts enabled and stays so until the next UpdateCommandStates.
QAction* CMainFrame::ensureAction(int id) {
    if (auto found = m_actions.find(id); found != m_actions.end())
        return found->second;
    auto* action = new QAction(this);
    action->setData(id);
    const std::string text = shell::CommandText(id);
    action->setText(Q(text));
    action->setToolTip(Q(text));
    action->setStatusTip(Q(text));
    // Qt flips the mark of a checkable action before it emits triggered. RunCommand ends in
    // UpdateCommandStates, which sets the marks of bars and modes from the real state again, so a
    // command that changed nothing does not leave a false mark.
    connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
    m_actions.emplace(id, action);
    return action;
}

void CMainFrame::createActions() {
    std::vector<const shell::MenuEntry*> pending;
    const std::vector<shell::MenuEntry> menu = shell::ModeMenu(128);
    // A std::function, because the lambda has to call itself for the entries of a popup. Popups
    // and separators carry no command and so get no action.
    std::function<void(const std::vector<shell::MenuEntry>&)> walk =
        [&](const std::vector<shell::MenuEntry>& entries) {
            for (const auto& entry : entries) {
                if (entry.isPopup())
                    walk(entry.children);
                else if (!entry.isSeparator())
                    ensureAction(entry.id);
            }
        };
    walk(menu);
    // Resource 601 has no entry in ToolbarLayouts, so createToolbar never asks for its commands;
    // this loop is what makes sure they have actions.
    for (int resource : {128, 630, 212, 213, 637, 601})
        for (int id : shell::ToolbarCommands(resource))
            ensureAction(id);
    ensureAction(shell::cmd::kMemoryBarButton)->setText(QStringLiteral("Memory"));
    // The standard Cut and Paste stand in no menu; their keys reach the view in place through the
    // window. A text field with the focus keeps these keys for its own text.
    const auto keysOfWindow = [this](int id, const QList<QKeySequence>& keys) {
        QAction* action = ensureAction(id);
        action->setShortcuts(keys);
        // Qt honours a shortcut only while its action belongs to some widget. With no menu holding
        // these actions, adding them to the frame itself is what makes the keys work.
        addAction(action);
    };
    keysOfWindow(shell::cmd::kCut,
                 {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)});
    keysOfWindow(shell::cmd::kPaste,
                 {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)});

    for (int id :
         {kViewToolbar, shell::cmd::kViewAddFilesToolbar, shell::cmd::kViewRemoveFilesToolbar,
          shell::cmd::kViewStatusBar, shell::cmd::kViewCountdownBar, shell::cmd::kViewMemoryBar,
          shell::cmd::kViewDiskSpaceBar, shell::cmd::kViewDatabaseContentsBar,
          shell::cmd::kViewDatabaseSizeBar, shell::cmd::kViewPageBar,
          shell::cmd::kLargeToolbarButtons, shell::cmd::kSmallToolbarButtons,
          shell::cmd::kGridLines, shell::cmd::kInvertColourScheme})
        ensureAction(id)->setCheckable(true);
    // UpdateCommandStates does not set this mark, so its starting value is given here.
    ensureAction(shell::cmd::kGridLines)->setChecked(true);

    // The frame's own commands: the bars of the View menu and the framework's exit.
    for (int id :
         {kViewToolbar, shell::cmd::kViewAddFilesToolbar, shell::cmd::kViewRemoveFilesToolbar,
          shell::cmd::kViewStatusBar, shell::cmd::kViewCountdownBar, shell::cmd::kViewMemoryBar,
          shell::cmd::kViewDiskSpaceBar, shell::cmd::kViewDatabaseContentsBar,
          shell::cmd::kViewDatabaseSizeBar, shell::cmd::kViewPageBar,
          shell::cmd::kLargeToolbarButtons, shell::cmd::kSmallToolbarButtons})
        m_handlers[id] = [this, id] { runFrameCommand(id); };
    // Exit is itself a command, and a close is refused while a command runs: the window closes
    // once the command is over.
    m_handlers[shell::cmd::kExit] = [this] { QTimer::singleShot(0, this, &QWidget::close); };
    m_handlers[shell::cmd::kSaveReport] = [this] { OnSaveReport(); };
    m_handlers[shell::cmd::kViewSavedReport] = [this] { OnViewSavedReport(); };
}

// Gives the i-th command of the resource the i-th picture of faces. A command past the end of
// faces, or one whose picture cannot be loaded, still gets its button, only without a face from
// this toolbar.
QToolBar* CMainFrame::createToolbar(int resource, const QString& name, int iconSize,
                                    const std::vector<int>& faces) {
    auto* bar = new QToolBar(name, this);
    bar->setIconSize(QSize(iconSize, iconSize));
    bar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const std::vector<int> commands = shell::ToolbarCommands(resource);
    for (size_t i = 0; i < commands.size(); ++i) {
        QAction* action = ensureAction(commands[i]);
        // One action serves both sizes: its icon holds the small and the large face.
        if (i < faces.size()) {
            const QPixmap face = Picture(faces[i]);
            if (!face.isNull()) {
                // icon() returns a copy, so the extended icon has to be set back on the action.
                // Adding to the existing icon, not replacing it, keeps the face from the other
                // size's toolbar; QIcon then picks the pixmap that suits the icon size of each
                // bar.
                QIcon icon = action->icon();
                icon.addPixmap(face);
                action->setIcon(icon);
            }
        }
        bar->addAction(action);
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action)))
            m_faceButtons.push_back(button);
    }
    return bar;
}

// The name becomes the object name and the caption the title. The bars can be neither moved nor
// floated, so the rows arrangeBars puts them in stay as they are.
QToolBar* CMainFrame::createInfoBar(const QString& name, const QString& caption) {
    auto* bar = new QToolBar(caption, this);
    bar->setObjectName(name);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    bar->setIconSize(QSize(kSmallIconSize, kSmallIconSize));
    bar->setContentsMargins(2, 1, 2, 1);
    return bar;
}

// Only the two page items react to clicks; the others just display. The text goes into the window
// title, while the visible text is painted by OnDrawItem from m_state, so changing only one of the
// two leaves them different.
InfoBarItem* CMainFrame::addInfoItem(QToolBar* bar, int id, int width, const std::string& text) {
    const bool clickable = id == shell::cmd::kPreviousPage || id == shell::cmd::kNextPage;
    auto* item = new InfoBarItem(*this, id, clickable, bar);
    item->setFixedSize(width, kInfoItemHeight);
    item->setWindowTitle(Q(text));
    item->setObjectName(QStringLiteral("item%1").arg(id));
    bar->addWidget(item);
    return item;
}

void CMainFrame::createInfoBars() {
    m_countdownBar =
        createInfoBar(QStringLiteral("countdownBar"), QStringLiteral("Time To Next Check."));
    // The ids given here are the case labels of OnDrawItem. A new item needs a case there as well,
    // or it stays blank.
    m_nextCheckStatic = addInfoItem(m_countdownBar, 116, 84, "Next check:");
    m_countdownStatic = addInfoItem(m_countdownBar, 117, 64, "00:00:00");

    m_memoryBar =
        createInfoBar(QStringLiteral("memoryBar"), QStringLiteral("Physical Memory Available."));
    m_memoryStatic = addInfoItem(m_memoryBar, 119, 161, "Memory available:");
    m_memoryGauge = addInfoItem(m_memoryBar, 118, 32, "00");
    QAction* memoryButton = ensureAction(shell::cmd::kMemoryBarButton);
    memoryButton->setIcon(QIcon(NamedPicture("memory-button")));
    m_memoryBar->addAction(memoryButton);

    m_diskBar = createInfoBar(QStringLiteral("diskBar"), QStringLiteral("Disk Space Available."));
    m_diskStatic = addInfoItem(m_diskBar, 121, 245, "Disk space available:   ");
    m_diskGauge = addInfoItem(m_diskBar, 120, 32, "00");

    m_contentsBar = createInfoBar(QStringLiteral("contentsBar"),
                                  QStringLiteral("Number Of Files Listed In The Database."));
    m_contentsStatic = addInfoItem(m_contentsBar, 123, 225, "Databases locked");
    m_contentsPicture = addInfoItem(m_contentsBar, 255, 23, "00");

    m_sizeBar = createInfoBar(QStringLiteral("sizeBar"),
                              QStringLiteral("Total Size Of Files In The Database."));
    m_sizeStatic = addInfoItem(m_sizeBar, 125, 225, "Databases locked");
    m_sizePicture = addInfoItem(m_sizeBar, 124, 23, "00");

    m_pageBar = createInfoBar(QStringLiteral("pageBar"), QStringLiteral("Database Page."));
    m_pageStatic = addInfoItem(m_pageBar, 128, 130, "Page 0 of 0");
    m_prevPageButton = addInfoItem(m_pageBar, shell::cmd::kPreviousPage, 64, "");
    m_nextPageButton = addInfoItem(m_pageBar, shell::cmd::kNextPage, 64, "");
}

void CMainFrame::createStatusBar() {
    m_wndStatusBar = new QStatusBar(this);
    m_wndStatusBar->setObjectName(QStringLiteral("statusBar"));
    m_wndStatusBar->setSizeGripEnabled(true);
    setStatusBar(m_wndStatusBar);
    const QFontMetrics metrics(m_wndStatusBar->font());

    m_messagePane = new QLabel(QStringLiteral("Ready"), m_wndStatusBar);
    m_messagePane->setObjectName(QStringLiteral("pane0"));
    // Overrides the label's own minimum, which would follow its text: a long message is cut off
    // and does not force the window wider. The stretch factor 1 below gives this pane the width
    // the two fixed panes leave over.
    m_messagePane->setMinimumWidth(1);
    m_wndStatusBar->addWidget(m_messagePane, 1);

    m_dbIntegrityPane = new QLabel(m_wndStatusBar);
    m_dbIntegrityPane->setObjectName(QStringLiteral("pane1"));
    // Room for 47 spaces in the status bar's font plus 8 pixels. The width is fixed so that the
    // pane, and the icon OnPaint sets at its right edge, do not move when the text changes.
    m_dbIntegrityPane->setFixedWidth(metrics.horizontalAdvance(QString(47, QLatin1Char(' '))) + 8);
    m_wndStatusBar->addPermanentWidget(m_dbIntegrityPane);

    m_appIntegrityPane = new QLabel(m_wndStatusBar);
    m_appIntegrityPane->setObjectName(QStringLiteral("pane2"));
    // The trailing spaces in the measured text reserve the room for the icon: OnPaint shows it
    // only if more than 20 pixels remain beside the text.
    m_appIntegrityPane->setFixedWidth(
        metrics.horizontalAdvance(QStringLiteral("Application File Integrity            ")) + 8);
    m_wndStatusBar->addPermanentWidget(m_appIntegrityPane);

    // The icon labels are children of the panes but in no layout. They stay hidden until OnPaint
    // gives them a picture and a position.
    m_appIntegrityIcon = new QLabel(m_appIntegrityPane);
    m_appIntegrityIcon->hide();
    m_dbIntegrityIcon = new QLabel(m_dbIntegrityPane);
    m_dbIntegrityIcon->hide();

    m_state.m_appIntegrityText = "Application File Integrity ";
    // Comes last because SetPaneText ends in OnPaint, which uses both panes and both icon labels.
    SetPaneText(2, m_state.m_appIntegrityText);
}

void CMainFrame::arrangeBars() {
    // Top: every toolbar in a row of its own, the small set then the large one.
    const QToolBar* order[] = {m_reportBarSmall, m_mainBarOtherSmall, m_mainBarFileSmall,
                               m_addBarSmall, m_removeBarSmall};
    for (const QToolBar* bar : order) {
        addToolBar(Qt::TopToolBarArea, const_cast<QToolBar*>(bar));
        // Without a break after each bar, Qt would line the next one up in the same row.
        addToolBarBreak(Qt::TopToolBarArea);
    }
    DockLargeToolbars();

    const int width = FullScreenWidth();
    // Only one main toolbar stays visible, the large or the small one for file contents. The
    // narrow case has to clear m_largeButtons as well, because the rules in toolbars choose bars
    // from m_state; the wide case leaves the flag at its initial value.
    if (toolbars::LargeButtonsForWidth(width)) {
        m_mainBarFileSmall->hide();
    } else {
        m_mainBarFileLarge->hide();
        m_state.m_largeButtons = 0;
    }
    for (QToolBar* bar :
         {m_mainBarOtherLarge, m_mainBarOtherSmall, m_reportBarLarge, m_reportBarSmall,
          m_addBarLarge, m_removeBarLarge, m_addBarSmall, m_removeBarSmall})
        bar->hide();

    // Bottom: the info bars in two rows.
    for (const auto& row : toolbars::InfoBarRows(width)) {
        for (Bar bar : row)
            addToolBar(Qt::BottomToolBarArea, barOf(bar));
        addToolBarBreak(Qt::BottomToolBarArea);
    }
    // Until now DockLargeToolbars added all its bars without asking where they were. From here on
    // it leaves alone those already docked at the top.
    m_barsArranged = true;
}

void CMainFrame::DockLargeToolbars() {
    for (QToolBar* bar : {m_reportBarLarge, m_mainBarFileLarge, m_mainBarOtherLarge, m_addBarLarge,
                          m_removeBarLarge}) {
        if (m_barsArranged && toolBarArea(bar) == Qt::TopToolBarArea && !bar->isFloating())
            continue;
        // Remembered before docking and put back after, so that docking a bar again does not bring
        // back one that was switched off.
        const bool hidden = bar->isHidden();
        addToolBar(Qt::TopToolBarArea, bar);
        addToolBarBreak(Qt::TopToolBarArea);
        bar->setHidden(hidden);
    }
}

void CMainFrame::createModeBar() {
    m_modeBar = new QToolBar(QStringLiteral("Modes"), this);
    m_modeBar->setObjectName(QStringLiteral("modeBar"));
    m_modeBar->setMovable(false);
    m_modeBar->setFloatable(false);
    m_modeBar->setAllowedAreas(Qt::LeftToolBarArea);
    m_modeBar->setIconSize(QSize(kModeIconSize, kModeIconSize));
    m_modeBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addModeButtons();
    addToolBar(Qt::LeftToolBarArea, m_modeBar);
    SetModeFacePictures(session::Kind::FileContents);
    m_modeBar->show();
}

void CMainFrame::addModeButtons() {
    for (const shell::Mode& mode : shell::Modes()) {
        QAction* action = ensureAction(mode.command);
        // Lets the method run again when a further kind is registered: modes that already have a
        // button are passed over and only new ones are appended.
        if (m_modeBar->actions().contains(action))
            continue;
        const std::string_view prompt = mode.prompt;
        // The prompt holds the status text and the tool tip, separated by a newline: "Open
        // it\nOpen" splits at 7 into "Open it" and "Open". Without a newline, find gives npos; the
        // first substr then takes the whole text, and npos + 1 wraps to 0, so the tool tip gets
        // the whole text too.
        const auto split = prompt.find('\n');
        action->setStatusTip(Q(std::string(prompt.substr(0, split))));
        action->setToolTip(Q(std::string(prompt.substr(split + 1))));
        action->setCheckable(true);
        m_modeBar->addAction(action);
        if (auto* button = qobject_cast<QToolButton*>(m_modeBar->widgetForAction(action)))
            m_faceButtons.push_back(button);
    }
}

void CMainFrame::SetModeFacePictures(session::Kind currentKind) {
    for (const shell::Mode& mode : shell::Modes()) {
        const bool current = mode.kind == currentKind;
        const QPixmap normal = Picture(current ? mode.ownNormal : mode.otherNormal);
        const QPixmap pressed = Picture(current ? mode.ownPressed : mode.otherPressed);
        // Started empty for each mode, unlike the toolbar faces, which are added to the existing
        // icon. Otherwise the pictures of the previous state would stay in the icon beside the new
        // ones. A picture that cannot be loaded is simply left out.
        QIcon icon;
        if (!normal.isNull())
            icon.addPixmap(normal, QIcon::Normal);
        if (!pressed.isNull())
            icon.addPixmap(pressed, QIcon::Selected);
        QAction* action = ensureAction(mode.command);
        action->setIcon(icon);
        // setChecked emits toggled but not triggered, so marking the current mode here does not
        // run its command.
        action->setChecked(current);
    }
    if (m_modeBar)
        m_modeBar->repaint();
}

// ---------------------------------------------------------------------------------------------
// Menus and commands

void CMainFrame::fillMenu(QMenu* menu, const std::vector<shell::MenuEntry>& entries) {
    for (const auto& entry : entries) {
        if (entry.isSeparator()) {
            menu->addSeparator();
        } else if (entry.isPopup()) {
            fillMenu(menu->addMenu(Q(entry.text)), entry.children);
        } else if (entry.id == shell::cmd::kRecentFile1 && !m_recentFiles.empty()) {
            // The single recent-file entry of the menu grows into one action per path, with
            // consecutive ids: the first path gets kRecentFile1 and "&1 path", the second
            // kRecentFile1 + 1 and "&2 path". With an empty list the entry takes the ordinary
            // branch below and keeps its own text.
            for (size_t i = 0; i < m_recentFiles.size(); ++i) {
                QAction* action = ensureAction(shell::cmd::kRecentFile1 + static_cast<int>(i));
                action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(Q(m_recentFiles[i])));
                menu->addAction(action);
            }
        } else {
            QAction* action = ensureAction(entry.id);
            action->setText(Q(entry.text));
            menu->addAction(action);
        }
    }
}

void CMainFrame::LoadMenu(int menuResource) {
    m_currentMenu = menuResource;
    QMenuBar* bar = menuBar();
    // Takes the old menus off the bar. The command actions belong to the frame and not to the
    // menus, so the new menus can use them again.
    bar->clear();
    const std::vector<shell::MenuEntry> entries = shell::ModeMenu(menuResource);
    for (const auto& popup : entries) {
        QMenu* menu = bar->addMenu(Q(popup.text));
        fillMenu(menu, popup.children);
        // The states are brought up to date just before a menu opens, so it does not depend on the
        // last timer tick.
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
    }
    // fillMenu names this action only if the loaded menu contains the entry. Setting the text here
    // as well covers the other menus, so that a path that has left the list does not linger on the
    // shared action.
    ensureAction(shell::cmd::kRecentFile1)
        ->setText(m_recentFiles.empty() ? QStringLiteral("Recently opened databases")
                                        : QStringLiteral("&1 %1").arg(Q(m_recentFiles[0])));
    bar->update();
    UpdateCommandStates();
}

void CMainFrame::ResizeRecentFileList(size_t length) {
    if (m_resizeRecentList)
        m_resizeRecentList(length);
}

void CMainFrame::SetRecentFiles(const std::vector<std::string>& paths) {
    // Keeps the first 16 paths, so a list of 20 loses its last 4. The same bound stands in
    // isEmptyRecentEntry and must change with it, since together they fix the range of ids above
    // kRecentFile1 that stand for recent files.
    m_recentFiles.assign(paths.begin(),
                         paths.begin() + static_cast<long>(std::min<size_t>(paths.size(), 16)));
    LoadMenu(m_currentMenu);
}

// Unlike ensureAction, this makes nothing: an id without an action gives null, which the caller
// has to test.
QAction* CMainFrame::commandAction(int id) const {
    const auto found = m_actions.find(id);
    return found == m_actions.end() ? nullptr : found->second;
}

// Replaces the handler the id had. An empty function removes it, after which the command is greyed
// unless the active view handles it.
void CMainFrame::SetCommandHandler(int id, std::function<void()> handler) {
    if (handler)
        m_handlers[id] = std::move(handler);
    else
        m_handlers.erase(id);
    UpdateCommandStates();
}

// False as well when there is no view or when the view takes no commands at all, since the cast
// then gives null.
bool CMainFrame::viewHandles(int id) const {
    const auto* target = dynamic_cast<CommandTarget*>(activeView());
    return target && target->HasCommandHandler(id);
}

// "Recently opened databases" stands in the menu, greyed, while the list is empty.
bool CMainFrame::isEmptyRecentEntry(int id) const {
    // With 3 paths in the list, indexes 0 to 2 give false and 3 to 15 give true. Any id outside
    // the 16 recent-file ids gives false, so UpdateCommandStates can ask this about every action.
    const int index = id - shell::cmd::kRecentFile1;
    return index >= 0 && index < 16 && static_cast<size_t>(index) >= m_recentFiles.size();
}

bool CMainFrame::frameHandles(int id) const {
    // Its handler is registered whatever the mode, so finding it in m_handlers is not enough: the
    // command is live only where the current kind can show a saved report.
    if (id == shell::cmd::kViewSavedReport && !savedReportViewable())
        return false;
    return m_handlers.count(id) != 0;
}

void CMainFrame::RunCommand(int id) {
    {
        // A command that arrives while another one's operation pumps events (a timer, the tray,
        // a shortcut) starts nothing.
        const ui::OperationGuard::Scope operation(m_state.m_operation);
        if (!operation.started())
            return;
        UpdateCommandStates(); // menus and buttons are greyed while it runs
        ui::RunReportingErrors(*m_prompter, [&] {
            // The view is asked first, so it can take over a command the frame handles too. If
            // neither knows the id, nothing happens; this is the case for a mode button pressed
            // over a view without the mode commands.
            if (auto* target = dynamic_cast<CommandTarget*>(activeView());
                target && target->HasCommandHandler(id)) {
                target->OnCommand(id);
            } else if (const auto found = m_handlers.find(id); found != m_handlers.end()) {
                // A copy: the handler may replace itself.
                const auto handler = found->second;
                handler();
            }
        });
    }
    // Stands outside the inner block on purpose: the guard's scope must have ended, or the
    // operation would still count as running and every command would stay greyed.
    UpdateCommandStates();
}

void CMainFrame::KindRegistered() {
    if (m_modeBar) {
        addModeButtons();
        // A button added now has its pictures at once, not from the next mode switch.
        SetModeFacePictures(m_state.m_mode);
    }
    UpdateCommandStates();
}

void CMainFrame::UpdateCommandStates() {
    // False from the moment the session starts to end, even with no operation running, so no
    // command becomes available again after that.
    const bool idle = !m_state.m_operation.running() && !m_state.m_operation.sessionEnding();
    std::vector<int> modeCommands;
    for (const shell::Mode& mode : shell::Modes())
        modeCommands.push_back(mode.command);
    for (const auto& [id, action] : m_actions) {
        // The mode buttons are live whatever the view; a view without the mode commands ignores
        // them.
        const bool modeCommand = std::ranges::find(modeCommands, id) != modeCommands.end();
        action->setEnabled(idle && (modeCommand || viewHandles(id) || frameHandles(id)) &&
                           !isEmptyRecentEntry(id));
    }
    auto check = [this](int id, bool on) {
        if (QAction* action = commandAction(id))
            action->setChecked(on);
    };
    check(kViewToolbar, isBarVisible(toolbars::MainToolbar(m_state)));
    check(shell::cmd::kViewAddFilesToolbar, isBarVisible(toolbars::AddFilesToolbar(m_state)));
    check(shell::cmd::kViewRemoveFilesToolbar, isBarVisible(toolbars::RemoveFilesToolbar(m_state)));
    check(shell::cmd::kViewCountdownBar, isBarVisible(Bar::Countdown));
    check(shell::cmd::kViewMemoryBar, isBarVisible(Bar::Memory));
    check(shell::cmd::kViewDiskSpaceBar, isBarVisible(Bar::Disk));
    check(shell::cmd::kViewDatabaseContentsBar, isBarVisible(Bar::Contents));
    check(shell::cmd::kViewDatabaseSizeBar, isBarVisible(Bar::Size));
    check(shell::cmd::kViewPageBar, isBarVisible(Bar::Page));
    check(shell::cmd::kLargeToolbarButtons, toolbars::LargeButtonsChecked(*this, m_state));
    check(shell::cmd::kSmallToolbarButtons, toolbars::SmallButtonsChecked(*this, m_state));
    check(shell::cmd::kViewStatusBar, m_wndStatusBar && !m_wndStatusBar->isHidden());
    // Marks the mode that is really in force. This also takes back the mark Qt set on a clicked
    // mode button when the switch did not take place.
    for (const shell::Mode& mode : shell::Modes())
        check(mode.command, mode.kind == m_state.m_mode);
}

// Runs through m_handlers and therefore inside RunCommand, which refreshes the check marks
// afterwards. That is why no case sets a mark itself.
void CMainFrame::runFrameCommand(int id) {
    switch (id) {
    case kViewToolbar:
        toolbars::ToggleBar(*this, toolbars::MainToolbar(m_state));
        break;
    case shell::cmd::kViewAddFilesToolbar:
        toolbars::ToggleBar(*this, toolbars::AddFilesToolbar(m_state));
        break;
    case shell::cmd::kViewRemoveFilesToolbar:
        toolbars::ToggleBar(*this, toolbars::RemoveFilesToolbar(m_state));
        break;
    case shell::cmd::kViewCountdownBar:
        toolbars::ToggleBar(*this, Bar::Countdown);
        break;
    case shell::cmd::kViewMemoryBar:
        toolbars::ToggleBar(*this, Bar::Memory);
        break;
    case shell::cmd::kViewDiskSpaceBar:
        toolbars::ToggleBar(*this, Bar::Disk);
        break;
    case shell::cmd::kViewDatabaseContentsBar:
        toolbars::ToggleBar(*this, Bar::Contents);
        break;
    case shell::cmd::kViewDatabaseSizeBar:
        toolbars::ToggleBar(*this, Bar::Size);
        break;
    case shell::cmd::kViewPageBar:
        toolbars::ToggleBar(*this, Bar::Page);
        break;
    case shell::cmd::kLargeToolbarButtons:
        toolbars::UseLargeButtons(*this, m_state);
        break;
    case shell::cmd::kSmallToolbarButtons:
        toolbars::UseSmallButtons(*this, m_state);
        break;
    case shell::cmd::kViewStatusBar:
        m_wndStatusBar->setHidden(!m_wndStatusBar->isHidden());
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Views

OpenHooks CMainFrame::openHooks() {
    // Hands out a copy of the idle view's hooks, or empty hooks if there is no idle view.
    return m_idleView ? m_idleView->m_openHooks : OpenHooks{};
}

void CMainFrame::ShowFileContentsList(const OpenHooks& hooks) {
    filecontents::ShowFileContentsList(*this, hooks);
}

PassHost* CMainFrame::passHost() {
    return m_idleView;
}

void CMainFrame::StartReportChain(std::optional<session::Kind> first) {
    // Set before the chain starts, so that its first report already counts as part of a
    // complete-system report. OnViewSavedReport clears the flag again and ends the chain.
    m_state.m_completeSystemReport = 1;
    ReportChain(*this).start(first);
}

void CMainFrame::RunConfiguration() {
    CPrpst::RunCommand(*this);
}

QWidget* CMainFrame::activeView() const {
    return centralWidget();
}

void CMainFrame::SetActiveView(QWidget* view) {
    if (!view || view == centralWidget())
        return;
    // Takes the old view out before the new one goes in. setCentralWidget would otherwise delete
    // the widget it replaces, and the idle view has to survive for ShowIdleView.
    QWidget* old = takeCentralWidget();
    if (old == m_idleView) {
        // Kept for later, still owned by the frame; its timers end as they would with its window.
        m_idleView->StopTimers();
        m_idleView->setParent(this);
        m_idleView->hide();
    } else if (old) {
        // Deletion is put off to the event loop because the switch may come from a command of this
        // very view, whose code is still running.
        old->deleteLater();
    }
    if (view == m_idleView) {
        m_otherView = nullptr;
    } else {
        m_otherView = view;
    }
    setCentralWidget(view);
    view->show();
    UpdateCommandStates();
}

void CMainFrame::ShowIdleView() {
    // Once this is passed, the widget in the centre cannot be the idle view, so the code below may
    // delete it without a further test.
    if (centralWidget() == m_idleView)
        return;
    QWidget* old = takeCentralWidget();
    if (old)
        old->deleteLater();
    m_otherView = nullptr;
    setCentralWidget(m_idleView);
    m_idleView->show();
    UpdateCommandStates();
}

// ---------------------------------------------------------------------------------------------
// Saved reports

void CMainFrame::OnSaveReport() {
    const std::optional<std::string> chosen =
        ChooseFile(this, QStringLiteral("Save Report."), QStringLiteral("Darirudizi Report (*)"),
                   QFileDialog::AcceptSave);
    if (!chosen)
        return;
    const std::optional<std::string> install = store().installFolder();
    if (!install)
        return;
    // The failures come back as one text, empty when all went well, so the user gets a single
    // message at most.
    const std::string failures = session::SaveCurrentReports(*install, *chosen);
    if (!failures.empty())
        m_prompter->error(failures);
}

bool CMainFrame::savedReportViewable() const {
    return session::KindRow(m_state.m_mode).savedReportLetter &&
           m_kindEntryPoints.hasReportView(m_state.m_mode);
}

void CMainFrame::OnViewSavedReport() {
    // RunCommand looks only for a handler in m_handlers and does not ask frameHandles, so the mode
    // has to be tested again here.
    if (!savedReportViewable())
        return;
    const std::optional<std::string> chosen =
        ChooseFile(this, QStringLiteral("View Saved Report."), QString(), QFileDialog::AcceptOpen);
    if (!chosen)
        return;
    // Tested before anything is closed or changed: a refused file leaves the open database and the
    // current report state as they were.
    if (const auto refusal = session::SavedReportRefusal(m_state.m_mode, *chosen)) {
        m_prompter->error(*refusal);
        return;
    }
    // The report takes the list's place, so the open database is closed as its Close would.
    if (auto* list = dynamic_cast<CListview*>(activeView()))
        list->OnCloseDatabase();
    // A saved report pages as a report of its own, never as a link of a complete-system chain.
    m_state.m_completeSystemReport = 0;
    ReportChain(*this).end();
    // The path and the page numbers are in place before showReport is called. The report starts as
    // page 1 of 1.
    m_state.m_savedReportPath = *chosen;
    m_state.m_currentPage = 1;
    m_state.m_pageCount = 1;
    m_kindEntryPoints.showReport(m_state.m_mode);
}

// ---------------------------------------------------------------------------------------------
// Toolbars

QToolBar* CMainFrame::barOf(Bar bar) const {
    // The pointers stay null until OnCreate has made the bars, so isBarVisible and setBarVisible
    // test the result.
    switch (bar) {
    case Bar::MainFileSmall:
        return m_mainBarFileSmall;
    case Bar::MainFileLarge:
        return m_mainBarFileLarge;
    case Bar::MainOtherSmall:
        return m_mainBarOtherSmall;
    case Bar::MainOtherLarge:
        return m_mainBarOtherLarge;
    case Bar::AddSmall:
        return m_addBarSmall;
    case Bar::AddLarge:
        return m_addBarLarge;
    case Bar::RemoveSmall:
        return m_removeBarSmall;
    case Bar::RemoveLarge:
        return m_removeBarLarge;
    case Bar::ReportSmall:
        return m_reportBarSmall;
    case Bar::ReportLarge:
        return m_reportBarLarge;
    case Bar::Countdown:
        return m_countdownBar;
    case Bar::Memory:
        return m_memoryBar;
    case Bar::Disk:
        return m_diskBar;
    case Bar::Contents:
        return m_contentsBar;
    case Bar::Size:
        return m_sizeBar;
    case Bar::Page:
        return m_pageBar;
    }
    return nullptr;
}

// Searches through barOf instead of keeping a second table, so the two directions cannot disagree.
// It relies on the Bar values running from 0 to kBarCount - 1 without gaps. A toolbar that is none
// of them gives MainFileSmall, not an error.
Bar CMainFrame::barId(const QToolBar* bar) const {
    for (int i = 0; i < toolbars::kBarCount; ++i)
        if (barOf(static_cast<Bar>(i)) == bar)
            return static_cast<Bar>(i);
    return Bar::MainFileSmall;
}

// A bar counts as visible when it has not been hidden, whether or not the window is on screen.
bool CMainFrame::isBarVisible(Bar bar) const {
    const QToolBar* widget = barOf(bar);
    return widget && !widget->isHidden();
}

void CMainFrame::setBarVisible(Bar bar, bool visible) {
    if (QToolBar* widget = barOf(bar))
        widget->setVisible(visible);
}

void CMainFrame::SwapToolbarPair(QToolBar* barA, QToolBar* barB, int order, int /*delay*/) {
    toolbars::SwapToolbarPair(*this, barId(barA), barId(barB), order);
}

// This and the four methods after it leave the choice of bars to the rules in toolbars, then
// update the commands, because the marks in the View menu follow which bars are hidden.
void CMainFrame::ShowModeToolbars() {
    toolbars::ShowModeToolbars(*this, m_state);
    UpdateCommandStates();
}

void CMainFrame::ShowReportToolbars() {
    toolbars::ShowReportToolbars(*this, m_state);
    UpdateCommandStates();
}

void CMainFrame::RestoreMainToolbars() {
    toolbars::RestoreMainToolbars(*this);
    UpdateCommandStates();
}

void CMainFrame::ShowAddFilesToolbar() {
    toolbars::ShowAddFilesToolbar(*this, m_state);
    UpdateCommandStates();
}

void CMainFrame::ShowRemoveFilesToolbar() {
    toolbars::ShowRemoveFilesToolbar(*this, m_state);
    UpdateCommandStates();
}

void CMainFrame::contextMenuEvent(QContextMenuEvent* event) {
    // Only the free area along a docking edge offers the bar menu. A bar fills its row, so the
    // free area is a bar's empty stretch or the frame's own edge; a bar's buttons and items, the
    // view and the status bar offer nothing.
    QWidget* under = childAt(event->pos());
    // childAt gives the innermost widget: over a button or an info item that is the item itself,
    // so the cast to QToolBar succeeds only over a bar's bare stretch. With no widget under the
    // pointer, the point counts as free unless it lies within the view's rectangle.
    const bool freeArea =
        under ? qobject_cast<QToolBar*>(under) != nullptr
              : !(centralWidget() && centralWidget()->geometry().contains(event->pos()));
    if (!freeArea)
        return;
    std::unique_ptr<QMenu> menu(createPopupMenu());
    // The menus of the menu bar update themselves through aboutToShow. This popup has no such
    // connection, so its states are refreshed by hand before it opens.
    UpdateCommandStates();
    menu->exec(event->globalPos());
}

// Takes the place of the list of bars QMainWindow would offer. The caller owns the menu and has to
// delete it, as contextMenuEvent does with its unique_ptr.
QMenu* CMainFrame::createPopupMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("Barpopup"));
    fillMenu(menu, shell::BarContextMenu());
    return menu;
}

// ---------------------------------------------------------------------------------------------
// Status bar and its progress

void CMainFrame::SetStatusText(const std::string& text) {
    // The text remembered for the end of a command prompt is out of date once a new text is set.
    // Without the reset, leaving the menu would bring the old text back over this one.
    m_paneTextBeforeTip.reset();
    m_messagePane->setText(Q(text));
}

std::string CMainFrame::statusText() const {
    return m_messagePane->text().toStdString();
}

void CMainFrame::ShowDatabaseIntegrityPane() {
    SetPaneText(1, m_state.m_dbIntegrityText);
    RefreshInfoBars();
}

void CMainFrame::ClearDatabaseIntegrityPane() {
    // The flag and the text are cleared first because SetPaneText ends in OnPaint, which reads
    // both and then hides the icon.
    m_state.m_showDbIntegrityIcon = 0;
    m_state.m_dbIntegrityText.clear();
    SetPaneText(1, "");
}

// Sets only the label. For panes 1 and 2 OnPaint measures the copy of the text in m_state, so
// callers keep that copy equal to the text passed here, or the room for the icon is misjudged. An
// unknown pane number changes no text.
void CMainFrame::SetPaneText(int pane, const std::string& text) {
    if (pane == 0)
        SetStatusText(text);
    else if (pane == 1)
        m_dbIntegrityPane->setText(Q(text));
    else if (pane == 2)
        m_appIntegrityPane->setText(Q(text));
    OnPaint();
}

void CMainFrame::BeginStatusProgress(const std::string& text, int count) {
    // The limit is applied while the value still has 64 bits: 3000000000 becomes 2147483647, where
    // a plain cast to int could give a negative number.
    const int rowsPerPage = static_cast<int>(std::min<int64_t>(
        m_settings->number(session::Setting::RowsPerPage, session::kStatusProgressRowsRange),
        INT32_MAX));

    delete m_statusProgress;
    const QRect pane = m_messagePane->geometry();
    const int textWidth = QFontMetrics(m_wndStatusBar->font()).horizontalAdvance(Q(text));
    // QRect::right() is the last pixel inside the rectangle, so 1 is added to pass the edge after
    // it: a pane at 0 that is 300 wide has right() 299 and passes 300.
    const auto span = statusprogress::BarPlacement(pane.left(), pane.right() + 1, textWidth);

    SetStatusText(text);
    // repaint draws at once, while update would wait for the event loop, which the operation about
    // to start may not reach for some time.
    m_wndStatusBar->repaint();

    auto* bar = new QProgressBar(m_wndStatusBar);
    bar->setObjectName(QStringLiteral("statusProgress"));
    bar->setTextVisible(false);
    bar->setGeometry(span.left, pane.top() + 2, span.width, std::max(0, pane.height() - 4));
    // The comparison depends on the exact wording, so changing the message at its source switches
    // the cap off. With 100 rows per page, a listing of 500 paces the cursor over 100 steps and a
    // listing of 50 over 50. The bar's range comes from BarRange, which gets the uncapped count.
    const bool capped = text == "Listing File Details..." && count >= rowsPerPage;
    const int steps = capped ? rowsPerPage : count;
    bar->setRange(0, statusprogress::BarRange(text, count, rowsPerPage));
    bar->setValue(0);
    statusprogress::BeginCursorPacing(m_state, steps);

    QPalette palette = bar->palette();
    palette.setColor(QPalette::Base, Qt::black);
    palette.setColor(QPalette::Window, Qt::black);
    if (const auto colour = statusprogress::BarColour(text))
        palette.setColor(QPalette::Highlight, QColor(colour->red, colour->green, colour->blue));
    bar->setPalette(palette);
    bar->setAutoFillBackground(true);
    bar->show();
    m_statusProgress = bar;
}

void CMainFrame::StepStatusProgress() {
    // The bar stops at its maximum, so a caller may step more often than it announced. The cursor
    // below is paced separately and goes on even when the bar is full or absent.
    if (m_statusProgress && m_statusProgress->value() < m_statusProgress->maximum())
        m_statusProgress->setValue(m_statusProgress->value() + 1);
    // An empty result means the cursor is not due to change yet. A number is used directly as an
    // index into m_busyCursors, so it has to lie between 0 and 11.
    if (const auto cursor = statusprogress::StepCursorPacing(m_state)) {
        m_shownBusyCursor = *cursor;
        setCursor(m_busyCursors[static_cast<size_t>(*cursor)]);
    }
}

void CMainFrame::EndStatusProgress(const std::string& paneText) {
    delete m_statusProgress;
    SetStatusText(paneText);
    unsetCursor();
    // -1 stands for no busy cursor, since 0 is the first valid one.
    m_shownBusyCursor = -1;
    m_wndStatusBar->repaint();
}

// ---------------------------------------------------------------------------------------------
// Drawing

namespace {

void DrawText(QPainter& painter, int x, int y, const std::string& text,
              const QColor& colour = Qt::black) {
    painter.setPen(colour);
    const QFontMetrics metrics = painter.fontMetrics();
    // Callers give the top of the text, but QPainter places text by its baseline, so the ascent is
    // added: a top of 3 with an ascent of 12 draws at 15.
    painter.drawText(x, y + metrics.ascent(), Q(text));
}

// A grey sunken frame around rect.
void DrawSunkenFrame(QPainter& painter, const QRect& rect) {
    painter.setPen(QColor(128, 128, 128));
    // With a pen one pixel wide, drawRect covers one pixel more than the rectangle in each
    // direction. Taking 1 off right and bottom keeps a 32 by 24 frame within 32 by 24.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

} // namespace

void CMainFrame::OnDrawItem(int id, QPainter& painter, const QRect& rect, bool pressed) {
    const int left = rect.left();
    const int top = rect.top();
    switch (id) {
    case 116:
        painter.drawPixmap(left + 2, top, Picture(307));
        DrawText(painter, left + 4, top + 3, m_state.m_nextCheckLabel);
        break;
    case 117: {
        painter.fillRect(rect, Qt::black);
        DrawSunkenFrame(painter, rect.adjusted(2, 2, -2, -4));
        // Drawing changes the state here: the text is stored back in the form in which it is
        // shown.
        m_state.m_countdownText = infobar::CountdownShown(m_state.m_countdownText);
        DrawText(painter, left + 3, top + 3, m_state.m_countdownText, QColor(0, 255, 0));
        break;
    }
    case 118:
    case 120: {
        const bool memory = id == 118;
        const int percent = memory ? m_state.m_memoryPercent : m_state.m_diskPercent;
        painter.drawPixmap(left, top - 1,
                           Picture(memory ? infobar::MemoryGaugePicture(percent)
                                          : infobar::DiskGaugePicture(percent)));
        painter.setPen(QPen(Qt::black, 3));
        painter.drawLine(left, top, rect.right(), top);
        break;
    }
    case 119:
        painter.fillRect(rect, Qt::black);
        painter.drawPixmap(left, top, Picture(309));
        DrawText(painter, left + 3, top + 3, m_state.m_memoryText);
        break;
    case 121:
        painter.drawPixmap(left, top, Picture(411));
        DrawText(painter, left + 4, top + 3, m_state.m_diskText);
        break;
    case 123:
        painter.drawPixmap(left, top, Picture(314));
        DrawText(painter, left + 4, top + 3, m_state.m_contentsText);
        break;
    case 125:
        painter.drawPixmap(left, top, Picture(314));
        DrawText(painter, left + 4, top + 3, m_state.m_sizeText);
        break;
    case 128:
        painter.drawPixmap(left, top, Picture(313));
        DrawText(painter, left + 4, top + 3, m_state.m_pageText);
        break;
    case 124:
        painter.fillRect(rect, Qt::black);
        // Sizes 1 to 35 map to pictures 474 to 508. Any other index, 0 included, leaves the field
        // black with only its frame.
        if (m_state.m_sizePictureIndex > 0 && m_state.m_sizePictureIndex <= 35)
            painter.drawPixmap(left + 3, top + 3, Picture(473 + m_state.m_sizePictureIndex));
        DrawSunkenFrame(painter, rect.adjusted(0, 2, -2, -3));
        break;
    case 255:
        painter.fillRect(rect, Qt::black);
        // Indexes 1 to 4 map to pictures 514 to 517; any other index draws no picture.
        if (m_state.m_countPictureIndex >= 1 && m_state.m_countPictureIndex <= 4)
            painter.drawPixmap(left + 3, top + 3, Picture(513 + m_state.m_countPictureIndex));
        DrawSunkenFrame(painter, rect.adjusted(0, 2, -2, -3));
        break;
    case shell::cmd::kPreviousPage:
    case shell::cmd::kNextPage: {
        const bool previous = id == shell::cmd::kPreviousPage;
        const QPixmap picture = Picture(pressed ? (previous ? 273 : 275) : (previous ? 201 : 272));
        // Returns before the count below, so a page button without its picture does not bring the
        // self-check nearer.
        if (picture.isNull())
            return;
        painter.drawPixmap(rect, picture);
        break;
    }
    default:
        break;
    }

    // Counts draws, not items: an item painted twice counts twice, so 11 does not mean that eleven
    // different items have been seen. The flag keeps the self-check from being scheduled a second
    // time should the count come to 11 again.
    ++m_state.m_drawItemCount;
    if (m_state.m_drawItemCount == 11 && !m_selfCheckScheduled) {
        // The self-check may show messages, so it never runs inside painting: it follows as soon
        // as the first paints are done.
        m_selfCheckScheduled = true;
        QTimer::singleShot(0, this, &CMainFrame::selfCheckTrigger);
    }
}

void CMainFrame::selfCheckTrigger() {
    setWindowTitle(QStringLiteral("Darirudizi"));
    m_modeBar->repaint();
    // Runs straight from a timer with no caller to catch an error, so errors are reported to the
    // user here and do not escape into Qt's event loop.
    ui::RunReportingErrors(*m_prompter, [this] { RunSelfCheck(); });
}

void CMainFrame::RunSelfCheck() {
    if (!m_selfCheckNotices)
        return;
    // The check pumps events and shows windows: no timer, tray command or menu starts an engine
    // meanwhile.
    const ui::OperationGuard::Scope operation(m_state.m_operation);
    // If another operation is running, the self-check is dropped and not put off, as nothing here
    // schedules it again.
    if (!operation.started())
        return;
    const auto installFolder = session::ReadFolderValue(session::Folder::Install, *m_prompter);
    if (!installFolder)
        return;
    FrameStatusBar status(*this);
    ui::DeviceSoundPlayer sound;
    // The pump lets painting and timers go on during the check but holds mouse and keyboard input
    // back until later. OnPaint serves as showResult because it turns m_selfCheckResult into the
    // icon of pane 2.
    session::RunSelfCheck({
        .installFolder = *installFolder,
        .helpFileDigest = kBuiltHelpFileDigest,
        .sound = sound,
        .status = status,
        .pump = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); },
        .showNotice = m_selfCheckNotices,
        .showResult = [this] { OnPaint(); },
        .folderPermissions = m_folderPermissionSteps,
        .selfCheckResult = m_state.m_selfCheckResult,
        .noPersistentAcls = m_state.m_noPersistentAcls,
    });
}

// Has to be called before the first paints are done: RunSelfCheck does nothing without this
// function.
void CMainFrame::SetSelfCheckNotices(std::function<void(session::SelfCheckNotice)> show) {
    m_selfCheckNotices = std::move(show);
}

void CMainFrame::SetFolderPermissionSteps(session::FolderPermissionSteps steps) {
    m_folderPermissionSteps = std::move(steps);
}

// Despite its name this handles no paint event. It chooses and places the two icon labels in the
// status bar, and is called after each change of text, size or result that could affect them.
void CMainFrame::OnPaint() {
    // A resize event can arrive before createStatusBar has made the panes.
    if (!m_appIntegrityPane)
        return;
    const QFontMetrics metrics(m_wndStatusBar->font());

    const QRect pane2 = m_appIntegrityPane->rect();
    const int appTextWidth = metrics.horizontalAdvance(Q(m_state.m_appIntegrityText));
    const int result = m_state.m_selfCheckResult;
    // Result 1 gives icon 316, 0 gives 473 and 2 gives 575. Any other value gives 0, which means
    // no icon.
    const int appIcon = result == 1 ? 316 : result == 0 ? 473 : result == 2 ? 575 : 0;
    // The icon needs 20 pixels to itself beside the text. In a pane 260 wide, a text of 230 leaves
    // enough room, while a text of 240 makes exactly 260 and hides the icon. When shown, it starts
    // at 259 + 1 - 20 = 240.
    if (appIcon && pane2.width() > appTextWidth + 20) {
        m_appIntegrityIcon->setPixmap(IconResource(appIcon).pixmap(16, 16));
        m_appIntegrityIcon->setGeometry(pane2.right() + 1 - 20, 0, 20, pane2.height());
        m_appIntegrityIcon->setAlignment(Qt::AlignCenter);
        m_appIntegrityIcon->show();
    } else {
        m_appIntegrityIcon->hide();
    }

    const QRect pane1 = m_dbIntegrityPane->rect();
    const int dbTextWidth = metrics.horizontalAdvance(Q(m_state.m_dbIntegrityText));
    if (m_state.m_showDbIntegrityIcon == 1 && pane1.width() > dbTextWidth + 32) {
        // Uses the same two pictures as the self-check: 473 when the seal value is 0, 316 for any
        // other value.
        const int dbIcon = m_state.m_databaseSealOk == 0 ? 473 : 316;
        m_dbIntegrityIcon->setPixmap(IconResource(dbIcon).pixmap(16, 16));
        m_dbIntegrityIcon->setGeometry(pane1.right() + 1 - 32, 0, 32, pane1.height());
        m_dbIntegrityIcon->setAlignment(Qt::AlignCenter);
        m_dbIntegrityIcon->show();
    } else {
        m_dbIntegrityIcon->hide();
    }
}

void CMainFrame::RefreshInfoBars() {
    // The bars and items are used without a test, so createInfoBars must have run. update only
    // asks for a repaint; the new values appear when the event loop gets to painting.
    for (QToolBar* bar :
         {m_countdownBar, m_memoryBar, m_diskBar, m_contentsBar, m_sizeBar, m_pageBar})
        bar->update();
    for (InfoBarItem* item :
         {m_nextCheckStatic, m_countdownStatic, m_memoryGauge, m_memoryStatic, m_diskGauge,
          m_diskStatic, m_contentsStatic, m_contentsPicture, m_sizePicture, m_sizeStatic,
          m_pageStatic, m_prevPageButton, m_nextPageButton})
        item->update();
    OnPaint();
}

bool CMainFrame::event(QEvent* event) {
    // A command's prompt shows in pane 0 while the pointer is over it, as long as no progress
    // display owns the pane; the pane's own text comes back after.
    if (event->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        // The tip is swallowed, not kept for later, so the pane goes on showing the text of the
        // running progress.
        if (m_statusProgress)
            return true;
        if (!tip.isEmpty()) {
            // Only the first prompt saves the pane's text. Moving from one command to the next
            // would otherwise save the previous prompt and restore that in the end.
            if (!m_paneTextBeforeTip)
                m_paneTextBeforeTip = m_messagePane->text();
            m_messagePane->setText(tip);
        } else if (m_paneTextBeforeTip) {
            m_messagePane->setText(*m_paneTextBeforeTip);
            m_paneTextBeforeTip.reset();
        }
        // Not passed on to QMainWindow, which would show the tip as a temporary status bar message
        // and hide the message pane behind it.
        return true;
    }
    return QMainWindow::event(event);
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    OnPaint();
}

void CMainFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Put off until the event loop runs again, because the panes may not have their final size
    // while the window is just being shown.
    QTimer::singleShot(0, this, &CMainFrame::OnPaint);
}

// ---------------------------------------------------------------------------------------------
// Timers

QTimer* CMainFrame::timer(int id) {
    const auto found = m_timers.find(id);
    return found == m_timers.end() ? nullptr : found->second;
}

void CMainFrame::SetTimer(int id, int milliseconds) {
    // A timer is made and connected once per id. Calling again for the same id only restarts it
    // with the new interval, so OnTimer never fires twice for one tick.
    QTimer* t = timer(id);
    if (!t) {
        t = new QTimer(this);
        t->setObjectName(QStringLiteral("timer%1").arg(id));
        connect(t, &QTimer::timeout, this,
                [this, id] { ui::RunReportingErrors(*m_prompter, [&] { OnTimer(id); }); });
        m_timers.emplace(id, t);
    }
    t->start(milliseconds);
}

void CMainFrame::KillTimer(int id) {
    // Stops the timer but keeps it for the next SetTimer. An id that was never started is ignored.
    if (QTimer* t = timer(id))
        t->stop();
}

void CMainFrame::OnTimer(int id) {
    if (id == kIconTimer) {
        m_state.m_frameIconId = infobar::NextFrameIconId(m_state.m_frameIconId);
        const QIcon icon = IconResource(m_state.m_frameIconId);
        // An icon that cannot be loaded leaves the previous one in place, while the sequence still
        // moves on.
        if (!icon.isNull())
            setWindowIcon(icon);
        OnPaint();
        UpdateCommandStates();
    } else if (id == kInfoBarTimer) {
        measureMemoryAndDisk();
    }
}

void CMainFrame::measureMemoryAndDisk() {
    // A settings error shows a message box, whose event loop runs this timer again; one
    // measurement at a time.
    if (m_measuring)
        return;
    m_measuring = true;
    // Clears the flag on every way out, an exception included. A flag left set would end all
    // measuring for as long as the window lives.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_measuring};

    const std::string oldMemoryText = m_state.m_memoryText;
    const std::string oldDiskText = m_state.m_diskText;

    // If memory cannot be read, the last percentage and text stay as they are.
    if (const auto memory = infobar::ReadMemoryStatus()) {
        m_state.m_memoryPercent = infobar::MemoryPercent(*memory);
        const std::string text = infobar::MemoryText(m_state.m_memoryPercent);
        // Items are repainted only when the visible text changes, which spares a redraw on ticks
        // that bring nothing new. The percentage itself is stored either way.
        if (text != oldMemoryText) {
            m_state.m_memoryText = text;
            if (m_memoryStatic)
                m_memoryStatic->setWindowTitle(Q(text));
            if (m_memoryBar)
                m_memoryBar->update();
            if (m_memoryGauge)
                m_memoryGauge->update();
            if (m_memoryStatic)
                m_memoryStatic->update();
        }
    }

    std::string installDirectory;
    if (auto folder = session::ReadFolderValue(session::Folder::Install, *m_prompter))
        installDirectory = std::move(*folder);
    m_state.m_installDriveFree = 0;
    // The previous percentage is passed in and the returned one replaces it, so the order of this
    // call and the two assignments below matters.
    const auto measured = infobar::MeasureInstallDisk(installDirectory, m_state.m_diskPercent);
    m_state.m_installDriveFree = measured.freeBytes;
    m_state.m_diskPercent = measured.percent;
    const std::string text = infobar::DiskSpaceText(m_state.m_installDriveFree);
    if (text != oldDiskText) {
        m_state.m_diskText = text;
        if (m_diskStatic) {
            m_diskStatic->setWindowTitle(Q(text));
            m_diskStatic->update();
        }
        if (m_diskGauge)
            m_diskGauge->update();
        if (m_diskBar)
            m_diskBar->update();
    }
}

// ---------------------------------------------------------------------------------------------
// Closing

void CMainFrame::SetCloseHandler(std::function<void()> handler) {
    m_closeHandler = std::move(handler);
}

void CMainFrame::runCloseHandler() {
    if (m_closeHandler && !m_closeHandlerRan) {
        // Set before the handler runs, so that a close or session end arriving while the handler
        // shows a message does not start it again. While no handler is set, the flag stays clear.
        m_closeHandlerRan = true;
        ui::RunReportingErrors(*m_prompter, m_closeHandler);
    }
}

void CMainFrame::OnEndSession(std::function<void()> afterCleanUp) {
    // Read before endSession changes the state of the guard; the answer is needed below to decide
    // whether dialogs have to be closed.
    const bool operationRunning = m_state.m_operation.running();
    // The clean-up comes first and the caller's own step second. Each reports its errors
    // separately, so a failed clean-up does not keep afterCleanUp from running.
    m_state.m_operation.endSession([this, afterCleanUp = std::move(afterCleanUp)] {
        runCloseHandler();
        if (afterCleanUp)
            ui::RunReportingErrors(*m_prompter, afterCleanUp);
    });
    if (operationRunning)
        leaveDialogs();
}

// An operation waiting in a dialog would never reach the point where it stops: every dialog open
// now, and every one opened from here on, is closed as Cancel would close it.
void CMainFrame::leaveDialogs() {
    qApp->installEventFilter(this);
    // reject is queued, so each dialog closes from the event loop and not while this list is being
    // walked.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
            QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    // Catches dialogs opened after leaveDialogs has run. The filter sits on the application object
    // and so sees every widget's events. The dialog is shown first and rejected by a queued call,
    // and the event itself is passed on, not swallowed.
    if (event->type() == QEvent::Show && m_state.m_operation.sessionEnding())
        if (auto* dialog = qobject_cast<QDialog*>(watched))
            QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // The clean-up wipes the working copies a running operation still writes.
    if (m_state.m_operation.running()) {
        event->ignore();
        return;
    }
    // Does nothing if the end of the session has already run the handler; the window then simply
    // closes.
    runCloseHandler();
    event->accept();
}
