#pragma once

#include "schedule/PassHost.h"
#include "session/KindEntryPoints.h"
#include "session/MainFrameState.h"
#include "session/RegistrySettings.h"
#include "session/SelfCheck.h"
#include "session/ShellCommands.h"
#include "session/ToolbarSwitching.h"
#include "ui/ViewCommandTable.h"
#include "windows/FrameStatusBar.h"
#include "windows/ShellHost.h"

#include <QCursor>
#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QProgressBar>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CDocu;
class CListview;
class CommandTarget;
class InfoBarItem;
class QAction;
class QLabel;
class QMenu;
class QPainter;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class QtPrompter;
class VIVerozave;

namespace schedule {
class LogMailer;
class SendmailMailer;
} // namespace schedule

namespace ui {
class Prompter;
class SessionPrompter;
} // namespace ui

// The program's one top-level window: menus, toolbars, info bars, status bar and the view in
// place. It owns the state every view and engine shares (state()). Widgets are owned by their Qt
// parents; the pointers below stay valid for the frame's life.
class CMainFrame : public QMainWindow, public ShellHost, private toolbars::BarPanel {
    Q_OBJECT

public:
    // backgroundStart: the program was started with a command line; the idle view then starts
    // background checking at its first paint. prompter: where messages go (a message box over
    // this window when null).
    explicit CMainFrame(ui::Prompter* prompter = nullptr, bool backgroundStart = false,
                        QWidget* parent = nullptr);
    ~CMainFrame() override;

    MainFrameState& state() override { return m_state; }
    const MainFrameState& state() const override { return m_state; }
    // Where each kind's work starts, as its folder registered it.
    session::KindEntryPointTable& kindEntryPoints() override { return m_kindEntryPoints; }
    const session::KindEntryPointTable& kindEntryPoints() const { return m_kindEntryPoints; }
    // The commands of the file-contents list, as the subsystems registered them.
    const ViewCommandTable<CListview>& listviewCommands() const override {
        return m_listviewCommands;
    }
    ui::Prompter& prompter() override { return *m_prompter; }
    // What one operation started here reaches the store with.
    session::StoreContext store() override { return StoreContextOf(m_state, *m_prompter); }
    // The settings, read from the store at each use; failures are shown through the prompter.
    session::Settings& settings() override { return *m_settings; }
    CDocu& document() override { return *m_document; }
    void ShowFileContentsList(const OpenHooks& hooks) override;
    QWidget& ownerWindow() override { return *this; }
    OpenHooks openHooks() override;
    PassHost* passHost() override;
    ui::StatusBar& statusBarProgress() override { return m_statusBarProgress; }
    session::OpenDatabaseState openDatabase() override { return OpenDatabaseStateOf(m_state); }
    std::string& lastDatabaseFolder() override { return m_state.m_lastDatabaseFolder; }
    bool sessionEnding() const override { return m_state.m_operation.sessionEnding(); }
    bool themedProgressBars() const override { return m_state.m_xpStyleProgressBars == 1; }
    void StartReportChain(std::optional<session::Kind> first) override;
    void RunConfiguration() override;
    // Where the scheduled passes mail their log entries. Closing the frame waits a few seconds
    // for a send still running, then stops it.
    schedule::LogMailer& logMailer();
    // Receives, on this window's thread, the log line of each mail that could not be sent.
    void SetMailFailureLog(std::function<void(const std::string& line)> log);

    // The view in place. The idle view is created with the frame and kept while another view is
    // shown; any other view is owned by the frame while in place and deleted when replaced.
    VIVerozave* idleView() const { return m_idleView; }
    QWidget* activeView() const override;
    void SetActiveView(QWidget* view) override;
    void ShowIdleView() override;

    // Commands. Each command id has one action, shared by menus and toolbars.
    QAction* commandAction(int id) const override;
    // A handler the frame runs when the view in place does not handle the command (the
    // application's commands: about, exit, help, recent databases, ...). An empty handler removes
    // it.
    void SetCommandHandler(int id, std::function<void()> handler) override;
    // Routes a command as a menu choice or a button would. While another command's operation
    // runs, or once the session is ending, the command is refused.
    void RunCommand(int id);
    // Enables each command by whether anyone handles it and sets the View menu's check marks.
    void UpdateCommandStates() override;
    void KindRegistered() override;

    // The recent-database entries listed on the Database menu (commands 57616 onwards).
    void SetRecentFiles(const std::vector<std::string>& paths);
    // Gives the recent-database list a new length at once; the application keeps the list.
    void ResizeRecentFileList(size_t length);
    void SetRecentListResizer(std::function<void(size_t length)> resize) {
        m_resizeRecentList = std::move(resize);
    }

    // Closing: the handler runs once the window is about to close or the session ends. The
    // application gives its clean-up here. A close while an operation runs is refused; the end
    // of the session tells the operation to stop and runs the handler, then afterCleanUp, once
    // it has stopped.
    void SetCloseHandler(std::function<void()> handler);
    void OnEndSession(std::function<void()> afterCleanUp = {});

    // Makes a menu resource (128, 605, 613, 616, 620, 653) the window's menu bar.
    void LoadMenu(int menuResource) override;
    void SetTitle(const QString& title) override { setWindowTitle(title); }
    int currentMenu() const { return m_currentMenu; }
    // Gives the six mode buttons their pictures, the button of the current kind its swapped pair,
    // and redraws the mode bar at once.
    void SetModeFacePictures(session::Kind current) override;
    // Sets the text of status pane 1 or 2 (pane 0 through SetStatusText).
    void SetPaneText(int pane, const std::string& text) override;
    // Takes the database's integrity off the status bar, as Cancel in a check's window does.
    void ShowDatabaseIntegrityPane() override;
    void ClearDatabaseIntegrityPane() override;

    // Toolbars.
    void SwapToolbarPair(QToolBar* barA, QToolBar* barB, int order, int delay);
    void ShowModeToolbars();
    void ShowReportToolbars() override;
    void RestoreMainToolbars() override;
    void ShowAddFilesToolbar() override;
    void ShowRemoveFilesToolbar() override;
    void DockLargeToolbars();

    // Status-bar progress. Ending the display is the caller's: EndStatusProgress removes the bar,
    // sets pane 0 to paneText ("Ready" when the work is over) and repaints at once.
    void BeginStatusProgress(const std::string& text, int count) override;
    void StepStatusProgress() override;
    void EndStatusProgress(const std::string& paneText) override;
    void SetStatusText(const std::string& text);
    std::string statusText() const;
    QProgressBar* statusProgressBar() const { return m_statusProgress; }

    // Drawing of the info-bar items and the status-bar result icons.
    void OnDrawItem(int id, QPainter& painter, const QRect& rect, bool pressed = false);
    void OnPaint();
    // Writers of the drawn members call this after a change so the bars repaint.
    void RefreshInfoBars() override;

    // Timers by their numbers. 245 and 114 run for the frame's life; others are armed by their
    // owners.
    void OnTimer(int id);
    QTimer* timer(int id);
    void SetTimer(int id, int milliseconds);
    void KillTimer(int id) override;

    // Save: copies each current report to the chosen name with its kind's letter appended.
    void OnSaveReport();
    // View Saved Report: shows a saved report of the current mode's kind in that kind's report
    // view. Offered only in a mode whose kind has a report view.
    void OnViewSavedReport();

    // The program's check of its own installation, run once after the first paints: the program
    // file, the help file and the install folder's permissions. A file that cannot be opened
    // throws platform::FileError naming it.
    void RunSelfCheck();
    // How the self-check's notices are shown: modally, each returning once it is closed. Until the
    // application gives them the frame runs no self-check, so a frame made on its own checks no
    // installation.
    void SetSelfCheckNotices(std::function<void(session::SelfCheckNotice)> show);
    // How the self-check reaches the install folder's permissions.
    void SetFolderPermissionSteps(session::FolderPermissionSteps steps);

    // The busy cursor now shown by the status-bar progress (for tests); -1 when none.
    int shownBusyCursor() const { return m_shownBusyCursor; }

    // Controls, by their names.
    std::vector<QToolButton*> m_faceButtons;
    QIcon m_changedFileIcon;
    std::array<QCursor, 12> m_busyCursors;
    QToolBar* m_mainBarFileSmall = nullptr;
    QToolBar* m_addBarSmall = nullptr;
    QToolBar* m_removeBarSmall = nullptr;
    QToolBar* m_mainBarFileLarge = nullptr;
    QToolBar* m_addBarLarge = nullptr;
    QToolBar* m_removeBarLarge = nullptr;
    QToolBar* m_mainBarOtherLarge = nullptr;
    QToolBar* m_mainBarOtherSmall = nullptr;
    QToolBar* m_reportBarSmall = nullptr;
    QToolBar* m_reportBarLarge = nullptr;
    QToolBar* m_modeBar = nullptr;
    QToolBar* m_countdownBar = nullptr;
    QToolBar* m_memoryBar = nullptr;
    QToolBar* m_diskBar = nullptr;
    QToolBar* m_contentsBar = nullptr;
    QToolBar* m_sizeBar = nullptr;
    QToolBar* m_pageBar = nullptr;
    InfoBarItem* m_nextCheckStatic = nullptr;
    InfoBarItem* m_countdownStatic = nullptr;
    InfoBarItem* m_memoryGauge = nullptr;
    InfoBarItem* m_memoryStatic = nullptr;
    InfoBarItem* m_diskGauge = nullptr;
    InfoBarItem* m_diskStatic = nullptr;
    InfoBarItem* m_contentsStatic = nullptr;
    InfoBarItem* m_contentsPicture = nullptr;
    InfoBarItem* m_sizePicture = nullptr;
    InfoBarItem* m_sizeStatic = nullptr;
    InfoBarItem* m_pageStatic = nullptr;
    InfoBarItem* m_prevPageButton = nullptr;
    InfoBarItem* m_nextPageButton = nullptr;
    QStatusBar* m_wndStatusBar = nullptr;
    FrameStatusBar m_statusBarProgress{*this}; // the status bar as engines see it
    QLabel* m_appIntegrityIcon = nullptr;
    QLabel* m_dbIntegrityIcon = nullptr;
    QPointer<QProgressBar> m_statusProgress;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    QMenu* createPopupMenu() override;

private:
    // BarPanel
    bool isBarVisible(toolbars::Bar bar) const override;
    void setBarVisible(toolbars::Bar bar, bool visible) override;
    void dockLargeToolbars() override { DockLargeToolbars(); }
    QToolBar* barOf(toolbars::Bar bar) const;
    toolbars::Bar barId(const QToolBar* bar) const;

    void OnCreate();
    void createActions();
    QAction* ensureAction(int id);
    QToolBar* createToolbar(int resource, const QString& name, int iconSize,
                            const std::vector<int>& faces);
    QToolBar* createInfoBar(const QString& name, const QString& caption);
    InfoBarItem* addInfoItem(QToolBar* bar, int id, int width, const std::string& text);
    void createInfoBars();
    void createStatusBar();
    void createModeBar();
    // Adds the command and the button of every mode of the kind table that has none yet, in the
    // table's order.
    void addModeButtons();
    void arrangeBars();
    void fillMenu(QMenu* menu, const std::vector<shell::MenuEntry>& entries);
    void runFrameCommand(int id);
    bool frameHandles(int id) const;
    bool savedReportViewable() const;
    bool isEmptyRecentEntry(int id) const;
    bool viewHandles(int id) const;
    void measureMemoryAndDisk();
    void selfCheckTrigger();
    void runCloseHandler();
    void leaveDialogs();

    MainFrameState m_state;
    session::KindEntryPointTable m_kindEntryPoints;
    ViewCommandTable<CListview> m_listviewCommands;
    std::unique_ptr<QtPrompter> m_ownPrompter;
    std::unique_ptr<ui::SessionPrompter> m_sessionPrompter;
    ui::Prompter* m_prompter = nullptr; // the session prompter
    std::unique_ptr<session::RegistrySettings> m_settings;
    std::unique_ptr<CDocu> m_document;
    std::unique_ptr<schedule::SendmailMailer> m_logMailer;
    std::function<void(const std::string&)> m_mailFailureLog;
    VIVerozave* m_idleView = nullptr;
    QPointer<QWidget> m_otherView;
    QLabel* m_messagePane = nullptr;
    QLabel* m_dbIntegrityPane = nullptr;
    QLabel* m_appIntegrityPane = nullptr;
    int m_currentMenu = 128;
    std::map<int, QAction*> m_actions;
    std::map<int, std::function<void()>> m_handlers;
    std::vector<std::string> m_recentFiles;
    std::function<void(size_t)> m_resizeRecentList;
    std::function<void()> m_closeHandler;
    bool m_closeHandlerRan = false;
    std::map<int, QTimer*> m_timers;
    int m_shownBusyCursor = -1;
    bool m_selfCheckScheduled = false;
    std::function<void(session::SelfCheckNotice)> m_selfCheckNotices;
    session::FolderPermissionSteps m_folderPermissionSteps;
    bool m_barsArranged = false;
    bool m_measuring = false;
    std::optional<QString> m_paneTextBeforeTip;
};
