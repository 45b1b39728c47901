/*
 * Drives the main window through its command numbers, timer numbers and status calls, then reads
 * back titles, menus, toolbars, actions and the frame's state. The fixture stores settings first
 * and builds the frame last, because the frame reads them while it is constructed; tests that need
 * other start values build a frame of their own. Messages land in the scripted prompter instead of
 * on the screen, so an empty list there proves that nothing was reported. Tests that paint or send
 * mail run the event loop until the awaited result appears.
 */
#include "app/CMainFrame.h"
#include "app/VIVerozave.h"
#include "crypto/EncryptedFile.h"
#include "dirstructure/DirectoryKindEntries.h"
#include "frames/KindPlugIn.h"
#include "platform/Registry.h"
#include "schedule/LogMailer.h"
#include "session/ConfigValues.h"
#include "session/ShellCommands.h"
#include "support/Installation.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"
#include "support/gui/Screenshot.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// A frame over private settings with the installer's values in place.
class MainFrameTest : public ::testing::Test {
protected:
    // A failed ASSERT returns before the frame exists, and GoogleTest then skips the test body, so
    // no test runs on a null frame.
    void SetUp() override {
        ASSERT_TRUE(session::WriteConfigValue("Install Directory", folder.path() + "/", prompter));
        // The cap that a file listing's progress bar meets: 5000 steps asked for give a maximum of
        // 1000.
        ASSERT_TRUE(testsupport::StoreSettingText(session::Setting::RowsPerPage, "1000"));
        // Five seconds, read back further down as a 5000 ms interval on timer 114.
        ASSERT_TRUE(testsupport::StoreSettingText(session::Setting::InfoBarSeconds, "5"));
        ASSERT_TRUE(testsupport::StoreSettingText(session::Setting::ThemedProgressBars, "0"));
        ASSERT_TRUE(testsupport::StoreSettingText(session::Setting::AnimatedTrayIcon, "1"));
        // A setting the constructor can't read adds a message to the prompter, which would upset
        // the tests that expect none.
        frame = std::make_unique<CMainFrame>(&prompter);
    }

    // The texts keep their mnemonic ampersand, so a search has to be for "&Add" and not "Add".
    std::vector<QString> menuTitles() const {
        std::vector<QString> titles;
        for (QAction* action : frame->menuBar()->actions())
            titles.push_back(action->text());
        return titles;
    }

    // The one main or report toolbar on show.
    QToolBar* shownMainBar() const {
        // Stays null when all six bars are hidden, which is the expected answer once the toolbar
        // has been switched off.
        QToolBar* shown = nullptr;
        for (QToolBar* bar :
             {frame->m_mainBarFileSmall, frame->m_mainBarFileLarge, frame->m_mainBarOtherSmall,
              frame->m_mainBarOtherLarge, frame->m_reportBarSmall, frame->m_reportBarLarge}) {
            // isHidden asks about the bar's own flag and so works before the frame is shown;
            // isVisible would be false for a bar in an unshown window.
            if (!bar->isHidden()) {
                // A fatal ASSERT can't be used in a function that returns a value, so a second bar
                // is recorded as a failure and the loop goes on.
                EXPECT_EQ(shown, nullptr) << "two main toolbars shown";
                shown = bar;
            }
        }
        return shown;
    }

    // Members are destroyed in reverse order: the frame goes first, while the prompter it was
    // given a pointer to, the folder and the settings still exist.
    testsupport::ScopedSettings settings;
    testsupport::TempDir folder;
    testsupport::ScriptedPrompter prompter;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(MainFrameTest, StartsInFileContentsModeWithItsBars) {
    // There is no mode suffix at start. Running the File Contents command adds one, although the
    // mode stays the same.
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Darirudizi"));
    EXPECT_EQ(frame->state().m_mode, session::Kind::FileContents);
    EXPECT_EQ(frame->currentMenu(), 128);
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(prompter.shown().empty()) << prompter.texts().front();
    QToolBar* main = shownMainBar();
    // Either size passes, because SetUp stores no choice of button size.
    EXPECT_TRUE(main == frame->m_mainBarFileLarge || main == frame->m_mainBarFileSmall);
    for (QToolBar* bar : {frame->m_addBarSmall, frame->m_addBarLarge, frame->m_removeBarSmall,
                          frame->m_removeBarLarge})
        EXPECT_TRUE(bar->isHidden());
    for (QToolBar* bar :
         {frame->m_countdownBar, frame->m_memoryBar, frame->m_diskBar, frame->m_contentsBar,
          frame->m_sizeBar, frame->m_pageBar, frame->m_modeBar})
        EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(frame->state().m_contentsText, "Databases locked");
    EXPECT_EQ(frame->state().m_pageText, "Page 0 of 0");
    EXPECT_EQ(frame->statusText(), "Ready");

    // A face over every toolbar button; the last are the mode buttons, one for each kind's mode.
    constexpr size_t kOtherButtons = 92;
    // Taken from the mode table, so another mode raises the expected total without a change to the
    // fixed 92.
    const size_t modes = shell::Modes().size();
    // Fatal, because the loop below would index past the end of a shorter list.
    ASSERT_EQ(frame->m_faceButtons.size(), kOtherButtons + modes);
    for (size_t i = kOtherButtons; i < kOtherButtons + modes; ++i)
        EXPECT_EQ(frame->m_faceButtons[i]->parent(), frame->m_modeBar);
}

TEST_F(MainFrameTest, EachModeCommandSetsTitleMenuToolbarAndMode) {
    using session::Kind;
    // The frame starts in File Contents, so that row comes last: each command is then a real
    // change of mode, and the last one also proves the way back.
    const struct {
        int command;
        Kind mode;
        int menu;
        const char* title;
    } modes[] = {
        {303, Kind::DirectoryStructure, 605, "Darirudizi - Directory Structure Mode."},
        {314, Kind::Permissions, 613, "Darirudizi - Permissions Mode."},
        {315, Kind::Registry, 616, "Darirudizi - Registry Mode."},
        {316, Kind::CompleteSystem, 620, "Darirudizi - Complete Sysytem Mode."},
        {339, Kind::Services, 653, "Darirudizi - Services Mode."},
        {302, Kind::FileContents, 128, "Darirudizi - File Contents Mode."},
    };
    // Read once before the loop, as changing the mode must not change the button size.
    const bool large = frame->state().m_largeButtons == 1;
    for (const auto& m : modes) {
        frame->RunCommand(m.command);
        EXPECT_EQ(frame->windowTitle().toStdString(), m.title);
        EXPECT_EQ(frame->state().m_mode, m.mode);
        EXPECT_EQ(frame->currentMenu(), m.menu);
        const auto titles = menuTitles();
        // "&Add" belongs to the File Contents menu alone, so this catches a menu bar that was not
        // exchanged along with the menu number.
        const bool hasAdd = std::find(titles.begin(), titles.end(), "&Add") != titles.end();
        EXPECT_EQ(hasAdd, m.mode == Kind::FileContents) << m.command;
        QToolBar* expected =
            m.mode == Kind::FileContents
                ? (large ? frame->m_mainBarFileLarge : frame->m_mainBarFileSmall)
                : (large ? frame->m_mainBarOtherLarge : frame->m_mainBarOtherSmall);
        EXPECT_EQ(shownMainBar(), expected) << m.command;
        // Compares all the mode actions, not just the chosen one, so the mode just left must have
        // lost its check mark.
        for (const shell::Mode& row : shell::Modes())
            EXPECT_EQ(frame->commandAction(row.command)->isChecked(), row.kind == m.mode);
        // The caption of command 32774 follows the mode and is compared with the text in that
        // mode's table row.
        EXPECT_EQ(frame->commandAction(32774)->text().toStdString(),
                  shell::ModeOf(m.mode).checkText);
    }
}

TEST_F(MainFrameTest, CreateAndCheckAreOfferedOnlyWhereTheKindCanDoThem) {
    const auto enabled = [&](int id) { return frame->commandAction(id)->isEnabled(); };
    frame->RunCommand(shell::cmd::kFileContentsMode);
    EXPECT_TRUE(enabled(shell::cmd::kCreateDatabase));
    // Checked from the open database's list: here the command says so.
    EXPECT_TRUE(enabled(shell::cmd::kCheckDatabase));
    // The command is enabled without an open database, so running it must end in exactly this one
    // message.
    frame->RunCommand(shell::cmd::kCheckDatabase);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Open a database before checking."});
    EXPECT_EQ(prompter.shown().back().icon, ui::Icon::Information);

    // Nothing has been registered for the Registry kind yet, so neither command has anything to
    // call.
    frame->RunCommand(shell::cmd::kRegistryMode);
    EXPECT_FALSE(enabled(shell::cmd::kCreateDatabase));
    EXPECT_FALSE(enabled(shell::cmd::kCheckDatabase));

    // Counts calls of the registered check, to show that the command reaches it and runs it once.
    int checks = 0;
    frame->kindEntryPoints().registerKind(
        session::Kind::Registry, {.create = [](const std::string&) {}, .check = [&] { ++checks; }});
    // No mode change follows the registration here, so the actions are brought up to date by hand
    // before they are read.
    frame->UpdateCommandStates();
    EXPECT_TRUE(enabled(shell::cmd::kCreateDatabase));
    EXPECT_TRUE(enabled(shell::cmd::kCheckDatabase));
    frame->RunCommand(shell::cmd::kCheckDatabase);
    EXPECT_EQ(checks, 1);

    // Services was given no entry points: registering one kind must not enable the commands for
    // another.
    frame->RunCommand(shell::cmd::kServicesMode);
    EXPECT_FALSE(enabled(shell::cmd::kCreateDatabase));
    EXPECT_FALSE(enabled(shell::cmd::kCheckDatabase));
}

// The directory-structure kind's check is offered once it is registered and starts with the
// check frame's choice of database: this frame has no backup folder, so there is no index.
TEST_F(MainFrameTest, TheDirectoryStructureCheckStartsFromTheCheckCommand) {
    // An empty mount table and a default recycle bin are passed in, so the outcome doesn't depend
    // on how the machine running the test is mounted.
    frames::RegisterKind(
        *frame, dirstructure::PlugIn(
                    {.mounts = [] { return platform::MountTable::Parse(""); },
                     .bin = [](const platform::MountTable&) { return platform::RecycleBin(); }}));
    frame->RunCommand(shell::cmd::kDirectoryStructureMode);
    EXPECT_TRUE(frame->commandAction(shell::cmd::kCheckDatabase)->isEnabled());
    frame->RunCommand(shell::cmd::kCheckDatabase);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Registry error."});
}

TEST_F(MainFrameTest, ChoosingTheCurrentModeAgainKeepsTheButtonPictures) {
    frame->RunCommand(315);
    // Qt gives a newly built icon a new cache key, so an unchanged key means the picture was not
    // made again.
    const qint64 before = frame->commandAction(315)->icon().cacheKey();
    // A title that no mode sets. Finding the Registry title afterwards shows that the repeated
    // command still writes it, even though it leaves the pictures alone.
    frame->setWindowTitle(QStringLiteral("elsewhere"));
    frame->RunCommand(315);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Darirudizi - Registry Mode."));
    EXPECT_EQ(frame->commandAction(315)->icon().cacheKey(), before);
    frame->RunCommand(339);
    // A real change of mode does replace the picture, which also shows that the key comparison
    // above can tell the difference.
    EXPECT_NE(frame->commandAction(315)->icon().cacheKey(), before);
}

TEST_F(MainFrameTest, ModeButtonsDoNothingUnderAnotherView) {
    // A plain widget is enough to be a view other than the idle one; the mode command must then
    // leave both mode and menu as they were.
    frame->SetActiveView(new QWidget);
    frame->RunCommand(316);
    EXPECT_EQ(frame->state().m_mode, session::Kind::FileContents);
    EXPECT_EQ(frame->currentMenu(), 128);
    frame->ShowIdleView();
    // The same command works as soon as the idle view is back, so it was the view that held it up.
    frame->RunCommand(316);
    EXPECT_EQ(frame->state().m_mode, session::Kind::CompleteSystem);
}

TEST_F(MainFrameTest, BarMenuOnlyOnTheFreeDockingArea) {
    frame->show();
    // The clicks below use laid-out sizes and global positions, which are reliable only once the
    // window is up.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    QString shown;
    // Sends a context menu event and leaves the popup's object name in shown. The zero timer is
    // queued first because a menu may run its own event loop until it is closed: the timer fires
    // inside that loop, notes the name and closes the menu. With no popup it fires in
    // processEvents instead and finds nothing.
    auto rightClick = [&](QWidget* target, QPoint at) {
        // Cleared for each click, so an empty name afterwards means that this click opened
        // nothing.
        shown.clear();
        QTimer::singleShot(0, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                shown = popup->objectName();
                popup->close();
            }
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &event);
        QApplication::processEvents();
    };
    // Right of the main toolbar's buttons, in its row: free docking area.
    QToolBar* main = shownMainBar();
    // Ten pixels in from the right end and halfway down, in the toolbar's own coordinates.
    const QPoint free(main->width() - 10, main->height() / 2);
    // Makes sure the point really is free; over a button the check below would test the wrong
    // case.
    ASSERT_EQ(main->childAt(free), nullptr);
    rightClick(main, free);
    EXPECT_EQ(shown, QStringLiteral("Barpopup"));

    // A toolbar's own button, and the view: nothing.
    QWidget* button = main->widgetForAction(frame->commandAction(32797));
    rightClick(button, QPoint(3, 3));
    EXPECT_TRUE(shown.isEmpty());
    rightClick(frame->idleView(), QPoint(50, 50));
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(MainFrameTest, CommandsNobodyHandlesAreDisabled) {
    // Under a view that handles nothing, the views' commands have no handler; the frame's own
    // and the mode buttons stay live.
    frame->SetActiveView(new QWidget);
    for (int id : {32797, 32774, 32823, 32849, 65535, 32860, 32790})
        EXPECT_FALSE(frame->commandAction(id)->isEnabled()) << id;
    for (int id : {302, 339, 59392, 32810, 32826, 57665})
        EXPECT_TRUE(frame->commandAction(id)->isEnabled()) << id;
    frame->ShowIdleView();
    EXPECT_TRUE(frame->commandAction(302)->isEnabled());

    // A handler given later enables its command and runs from it.
    int runs = 0;
    // The command number was in use before it had a handler, so the handler must take effect on
    // the existing action.
    frame->SetCommandHandler(57664, [&] { ++runs; });
    EXPECT_TRUE(frame->commandAction(57664)->isEnabled());
    // QAction ignores trigger while it is disabled, so a count of one proves both the enabling and
    // the connection.
    frame->commandAction(57664)->trigger();
    EXPECT_EQ(runs, 1);
}

TEST_F(MainFrameTest, ViewMenuTogglesAndSizeCommands) {
    frame->RunCommand(32827); // small buttons
    EXPECT_EQ(frame->state().m_largeButtons, 0);
    EXPECT_EQ(shownMainBar(), frame->m_mainBarFileSmall);
    EXPECT_TRUE(frame->commandAction(32827)->isChecked());
    EXPECT_FALSE(frame->commandAction(32826)->isChecked());

    // A check result shows the small report toolbar; the size commands leave it be.
    frame->ShowReportToolbars();
    // The report bar takes the main bar's place. While it is up neither size is checked, and
    // choosing one changes nothing.
    EXPECT_EQ(shownMainBar(), frame->m_reportBarSmall);
    frame->RunCommand(32826);
    EXPECT_EQ(shownMainBar(), frame->m_reportBarSmall);
    EXPECT_FALSE(frame->commandAction(32826)->isChecked());
    EXPECT_FALSE(frame->commandAction(32827)->isChecked());
    frame->RestoreMainToolbars();
    // Still the small bar, although the large size was asked for in between: the ignored command
    // was not remembered for later.
    EXPECT_EQ(shownMainBar(), frame->m_mainBarFileSmall);
    frame->RunCommand(32827);

    // "&Toolbar" hides the main toolbar for good: modes don't bring it back.
    frame->RunCommand(59392);
    // Null means that none of the six bars is on show.
    EXPECT_EQ(shownMainBar(), nullptr);
    EXPECT_FALSE(frame->commandAction(59392)->isChecked());
    // Goes to another mode and back, because each change picks a main bar and could bring the
    // hidden one into view.
    frame->RunCommand(303);
    frame->RunCommand(302);
    EXPECT_EQ(shownMainBar(), nullptr);

    // One command hides and shows: the first run hides the memory bar, the second brings it back.
    frame->RunCommand(32810);
    EXPECT_TRUE(frame->m_memoryBar->isHidden());
    EXPECT_FALSE(frame->commandAction(32810)->isChecked());
    frame->RunCommand(32810);
    EXPECT_FALSE(frame->m_memoryBar->isHidden());

    // Set by hand in place of opening a database. The add bar then comes up in the small size
    // chosen at the start of the test.
    frame->state().m_fileDatabaseOpen = 1;
    frame->ShowAddFilesToolbar();
    EXPECT_FALSE(frame->m_addBarSmall->isHidden());
    EXPECT_TRUE(frame->commandAction(32832)->isChecked());
}

TEST_F(MainFrameTest, StatusProgressCapsTheFileListAndColoursByText) {
    // Asks for 5000 steps, which the stored rows per page cut to 1000.
    frame->BeginStatusProgress("Listing File Details...", 5000);
    QProgressBar* bar = frame->statusProgressBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->maximum(), 1000); // Config15
    EXPECT_EQ(frame->statusText(), "Listing File Details...");
    EXPECT_EQ(bar->palette().color(QPalette::Highlight), QColor(0, 255, 0));
    EXPECT_EQ(bar->palette().color(QPalette::Base), QColor(0, 0, 0));
    // The bar shares the status line with other things, so its width is bounded as well as its
    // range.
    EXPECT_LE(bar->width(), 200);
    frame->StepStatusProgress();
    EXPECT_EQ(bar->value(), 1);
    // Ending the display removes the bar, so the local pointer must not be used again until it has
    // been fetched anew.
    frame->EndStatusProgress("Ready");
    EXPECT_EQ(frame->statusProgressBar(), nullptr);
    EXPECT_EQ(frame->statusText(), "Ready");

    frame->BeginStatusProgress("Listing Report Details...", 5000);
    // The same 5000 steps stay uncut under this text: the rows per page limit applies to the file
    // list and not to a report.
    EXPECT_EQ(frame->statusProgressBar()->maximum(), 5000);
    frame->EndStatusProgress("Processing...");

    frame->BeginStatusProgress("Checking Help File Integrity..", 24);
    bar = frame->statusProgressBar();
    // Compared with a fresh QProgressBar and not a fixed colour, because the default highlight
    // depends on the style in use.
    EXPECT_EQ(bar->palette().color(QPalette::Highlight),
              QProgressBar().palette().color(QPalette::Highlight));
    frame->StepStatusProgress();
    // The first step leaves the cursor at -1 and the second moves it to 0, so the busy cursor
    // doesn't start with the display itself.
    EXPECT_EQ(frame->shownBusyCursor(), -1);
    frame->StepStatusProgress();
    EXPECT_EQ(frame->shownBusyCursor(), 0);
    frame->EndStatusProgress("Ready");
    EXPECT_TRUE(prompter.shown().empty());
}

TEST_F(MainFrameTest, CommandPromptShowsInPaneZeroWhileHovered) {
    // Qt sends this event when the pointer enters an action that has a status tip, and one with an
    // empty tip when it leaves.
    QStatusTipEvent over(QStringLiteral("Registry Mode."));
    QApplication::sendEvent(frame.get(), &over);
    EXPECT_EQ(frame->statusText(), "Registry Mode.");
    // Braces are needed: with round brackets the line would declare a function.
    QStatusTipEvent away{QString()};
    QApplication::sendEvent(frame.get(), &away);
    EXPECT_EQ(frame->statusText(), "Ready");

    // A progress display owns the pane.
    frame->BeginStatusProgress("Removing Files...", 10);
    // The same tip as above, now without effect, because the running display keeps its own text in
    // the pane.
    QApplication::sendEvent(frame.get(), &over);
    EXPECT_EQ(frame->statusText(), "Removing Files...");
    frame->EndStatusProgress("Ready");
}

TEST_F(MainFrameTest, UnreadableRowsPerPageIsReportedAndTheWorkGoesOn) {
    // Deleted after the frame was built, so the message can only come from reading the value when
    // the progress display begins.
    platform::Registry().deleteKey(platform::RegRoot::CurrentUser,
                                   "Software\\Darirudizi\\Config15");
    frame->BeginStatusProgress("Listing File Details...", 20000);
    EXPECT_TRUE(prompter.sawText("Registry error."));
    // 20000 steps were asked for, more than the 10000 used when the setting can't be read, so the
    // fallback shows as the maximum.
    EXPECT_EQ(frame->statusProgressBar()->maximum(), 10000);
    frame->EndStatusProgress("Ready");
}

TEST_F(MainFrameTest, InfoBarsShowMemoryAndTheInstallDisk) {
    const MainFrameState& state = frame->state();
    // rfind with position 0 looks at the start only, which makes this a test for the prefix.
    EXPECT_EQ(state.m_memoryText.rfind("Memory available: ", 0), 0u);
    EXPECT_EQ(state.m_memoryText.back(), '%');
    EXPECT_GT(state.m_installDriveFree, 0);
    EXPECT_EQ(state.m_diskText.rfind("Disk space available: ", 0), 0u);
    EXPECT_GE(state.m_diskPercent, 0);
    EXPECT_LE(state.m_diskPercent, 100);
    // Runs the refresh directly instead of waiting five seconds; with all values readable it must
    // report nothing.
    frame->OnTimer(114);
    EXPECT_TRUE(prompter.shown().empty());

    // The install folder value gone: "Registry error." and the working folder is measured.
    platform::Registry().deleteKey(platform::RegRoot::CurrentUser,
                                   "Software\\Darirudizi\\Install Directory");
    // The folder is read again at each refresh, so the missing value shows up without building a
    // new frame.
    frame->OnTimer(114);
    EXPECT_TRUE(prompter.sawText("Registry error."));
    EXPECT_GT(frame->state().m_installDriveFree, 0);
}

TEST_F(MainFrameTest, WindowIconAnimatesThroughElevenIcons) {
    // Eleven ticks end on icon 412 and the twelfth moves on to 413.
    for (int i = 0; i < 11; ++i)
        frame->OnTimer(245);
    EXPECT_EQ(frame->state().m_frameIconId, 412);
    frame->OnTimer(245);
    EXPECT_EQ(frame->state().m_frameIconId, 413);
    EXPECT_FALSE(frame->windowIcon().isNull());
    // Fatal, because the next line dereferences the timer.
    ASSERT_NE(frame->timer(245), nullptr);
    EXPECT_EQ(frame->timer(245)->interval(), 170);
    EXPECT_EQ(frame->timer(114)->interval(), 5000);
}

TEST_F(MainFrameTest, TheSelfCheckFollowsTheFirstPaints) {
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    // Runs the event loop until enough items have been drawn, since painting happens only as
    // events are handled.
    QTRY_VERIFY(frame->state().m_drawItemCount >= 11);
    QTRY_COMPARE(frame->windowTitle(), QStringLiteral("Darirudizi"));
    // An empty countdown is painted, and kept, as zero.
    EXPECT_EQ(frame->state().m_countdownText, "00:00:00");
}

TEST(MainFrameConfig, InfoBarRefreshBelowOneSecondTakesFive) {
    // No fixture here: SetUp would have built a frame already, and the interval has to come from
    // the value stored below.
    testsupport::ScopedSettings settings;
    testsupport::ScriptedPrompter prompter;
    ASSERT_TRUE(session::WriteConfigValue("Install Directory", "/", prompter));
    ASSERT_TRUE(testsupport::StoreSettingText(session::Setting::InfoBarSeconds, "0"));
    CMainFrame frame(&prompter);
    EXPECT_EQ(frame.timer(114)->interval(), 5000);
    // Config22 unreadable: the animated icon stays on after the message.
    EXPECT_EQ(frame.state().m_animatedIcon, 1);
    EXPECT_TRUE(prompter.sawText("Registry error."));

    // A number of seconds whose milliseconds pass what a timer takes waits the longest it can.
    for (const char* seconds : {"2147484", "9223372036854775807"}) {
        // 2147484 seconds are 2147484000 ms, just above the 2147483647 an int holds. The second
        // value is the largest 64-bit number, so multiplying it by 1000 before limiting it would
        // overflow.
        ASSERT_TRUE(testsupport::StoreSettingText(session::Setting::InfoBarSeconds, seconds));
        // A new frame for each value, because the stored seconds are read at construction.
        CMainFrame large(&prompter);
        EXPECT_EQ(large.timer(114)->interval(), INT32_MAX) << seconds;
    }
}

TEST(MainFrameConfig, RecentDatabasesAreGreyedWhileTheListIsEmpty) {
    testsupport::ScopedSettings settings;
    testsupport::ScriptedPrompter prompter;
    CMainFrame frame(&prompter);
    // All sixteen commands get a handler first, so a greyed entry is the list's doing and not a
    // missing handler's.
    for (int i = 0; i < 16; ++i)
        frame.SetCommandHandler(shell::cmd::kRecentFile1 + i, [] {});
    frame.SetRecentFiles({});
    QAction* first = frame.commandAction(shell::cmd::kRecentFile1);
    // With nothing to list, the first entry carries a heading instead of a path.
    EXPECT_EQ(first->text(), "Recently opened databases");
    EXPECT_FALSE(first->isEnabled());
    frame.SetRecentFiles({"/db/one"});
    EXPECT_TRUE(first->isEnabled());
    // With a single path the second entry may be absent or disabled; the null test comes first so
    // that both pass.
    EXPECT_FALSE(frame.commandAction(shell::cmd::kRecentFile1 + 1) &&
                 frame.commandAction(shell::cmd::kRecentFile1 + 1)->isEnabled());
}

TEST(MainFrameConfig, BackgroundStartLeavesTheWindowUnopened) {
    testsupport::ScopedSettings settings;
    testsupport::ScriptedPrompter prompter;
    CMainFrame frame(&prompter, true);
    // The second constructor argument asks for a background start, and the idle view's flag shows
    // it: 0 here, 1 for the normal start below.
    EXPECT_EQ(frame.idleView()->m_windowOpened, 0);
    CMainFrame normal(&prompter, false);
    EXPECT_EQ(normal.idleView()->m_windowOpened, 1);
}

} // namespace

namespace {

// The window as a user sees it at 1280 x 800, in two modes. With DARIRUDIZI_SCREENSHOT_DIR set
// (run under a real X server) the pictures are kept for the documentation.
TEST(MainFrameLook, FillsTheWindowInTwoModes) {
    testsupport::ScopedSettings settings;
    testsupport::ScriptedPrompter prompter;
    ASSERT_TRUE(session::WriteConfigValue("Install Directory", "/", prompter));
    ASSERT_TRUE(testsupport::StoreSettingText(session::Setting::InfoBarSeconds, "5"));
    ASSERT_TRUE(testsupport::StoreSettingText(session::Setting::RowsPerPage, "10000"));
    CMainFrame frame(&prompter);
    frame.resize(1280, 800);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    // Waits for the first paints, so that the picture doesn't catch a half-drawn window.
    QTRY_VERIFY(frame.state().m_drawItemCount >= 11);
    QTest::qWait(200);

    auto grab = [&](const QString& title, const QString& name) {
        const QImage image = frame.grab().toImage();
        // The picture is measured in device pixels and the frame in logical ones; at a ratio of 2
        // the frame gives 2560 x 1600.
        EXPECT_EQ(image.size(), frame.size() * frame.devicePixelRatio());
        testsupport::CheckScreenshot(frame, {title, QSize(1280, 800)}, name);
    };
    grab("Darirudizi", QStringLiteral("main-window-file-contents.png"));

    frame.RunCommand(shell::cmd::kRegistryMode);
    // Stopped at 40 of 100 steps, so that the picture shows a partly filled bar.
    frame.BeginStatusProgress("Listing Report Details...", 100);
    for (int i = 0; i < 40; ++i)
        frame.StepStatusProgress();
    QTest::qWait(200);
    grab("Darirudizi - Registry Mode.", QStringLiteral("main-window-registry.png"));
    frame.EndStatusProgress("Ready");
}

} // namespace

TEST_F(MainFrameTest, AMailThatFailsOnItsThreadIsLoggedOnTheWindowsThread) {
    testsupport::TempDir sendmailFolder;
    // Names a file that doesn't exist in a new, empty folder, so starting the mail program fails
    // without any mail being sent.
    testsupport::ScopedEnv sendmail("DARIRUDIZI_SENDMAIL", sendmailFolder.file("none"));
    ASSERT_TRUE(testsupport::StoreSettingText(session::Setting::EmailRecipient, "root@localhost"));
    std::vector<std::string> lines;
    bool onWindowThread = true;
    // The callback fills locals of this test by reference and needs no lock, as it is expected on
    // the window's own thread.
    frame->SetMailFailureLog([&](const std::string& line) {
        // Once false it stays false, so a single call on another thread is enough to fail the
        // test.
        onWindowThread = onWindowThread && QThread::currentThread() == frame->thread();
        lines.push_back(line);
    });
    frame->logMailer().mail("entry\r\n", schedule::MailForm::Text);
    // Waiting here also runs the event loop, without which a line handed over from the mail's
    // thread could not arrive.
    QTRY_COMPARE_WITH_TIMEOUT(lines.size(), size_t{1}, 20000);
    EXPECT_TRUE(onWindowThread);
    EXPECT_EQ(lines.front(),
              "Couldn't mail the log to root@localhost. Reason: " + sendmailFolder.file("none") +
                  " could not be started (No such file or directory).");
}

TEST_F(MainFrameTest, AMailThatCouldNotBeSentIsAddedToTheSessionLog) {
    testsupport::TempDir scheduleFolder;
    // The session log is looked for in this folder, so it must be set before the mail fails.
    ASSERT_TRUE(session::WriteConfigValue("Checking Schedule Directory",
                                          scheduleFolder.path() + "/", prompter));
    testsupport::ScopedEnv sendmail("DARIRUDIZI_SENDMAIL", scheduleFolder.file("none"));
    ASSERT_TRUE(testsupport::StoreSettingText(session::Setting::EmailRecipient, "root@localhost"));
    ASSERT_TRUE(testsupport::StoreSettingText(session::Setting::EmailTimeoutMinutes, "1"));
    const crypto::FileKey key = crypto::DeriveFileKey("frame mail test");
    // The frame must hold the same key as the test, or the line it adds could not be read back
    // with the earlier text.
    frame->state().m_fileKey = key;
    const std::string sessionLog = scheduleFolder.file("Scheduled Checking Log File~");
    const std::string earlier = "\r\nan earlier entry\r\n";
    // The log starts with an entry of its own, so the test can tell adding a line from writing the
    // file anew.
    crypto::EncryptFromMemory(sessionLog, earlier, key, crypto::LogIv());

    frame->logMailer().mail("entry\r\n", schedule::MailForm::Text);
    // Decrypts the whole file at each call, so the wait below sees the log as it is on disk at
    // that moment.
    const auto logText = [&] {
        return crypto::DecryptToMemory(sessionLog, key, crypto::LogIv(), {}).text;
    };
    // Waits for any change and compares the full text afterwards, so a wrong line is reported as a
    // mismatch and not as a timeout.
    QTRY_VERIFY_WITH_TIMEOUT(logText() != earlier, 20000);
    EXPECT_EQ(logText(), earlier + "Couldn't mail the log to root@localhost. Reason: " +
                             scheduleFolder.file("none") +
                             " could not be started (No such file or directory).\r\n");
    EXPECT_EQ(frame->idleView()->scheduling().state().m_bSessionLogWritten, 1);
    EXPECT_TRUE(prompter.shown().empty()) << prompter.texts().front();
}
