#include "app/CMainFrame.h"
#include "app/VIVerozave.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/StorePaths.h"
#include "database/DatabaseCommands.h"
#include "dirstructure/DirectoryKindEntries.h"
#include "filecontents/check/FileContentsKindEntries.h"
#include "filecontents/list/CListview.h"
#include "filecontents/list/ListviewCommands.h"
#include "frames/KindPlugIn.h"
#include "platform/FileServiceSource.h"
#include "platform/FileTime.h"
#include "schedule/CCheckingschedule.h"
#include "schedule/QtTimers.h"
#include "schedule/SchedulingControl.h"
#include "services/ServiceEnumeration.h"
#include "services/ServicesKindEntries.h"
#include "session/ShellCommands.h"
#include "store/CheckingSchedule.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/ScopedTimeZone.h"
#include "support/gui/Screenshot.h"
#include "ui/FailureText.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using session::Setting;
using testsupport::Installation;
namespace timer = schedule::timer;

namespace {

const std::string kDel = "\x7F";

// Runs `act` on the schedule dialog once it is up.
void WhenScheduleShows(std::function<void(CCheckingschedule&)> act) {
    QTimer::singleShot(0, [act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<CCheckingschedule*>(w); dialog && dialog->isVisible())
                return act(*dialog);
        WhenScheduleShows(act);
    });
}

std::vector<std::string> Column(const CCheckingschedule& dialog, int column) {
    std::vector<std::string> texts;
    for (int row = 0; row < dialog.list()->rowCount(); ++row)
        texts.push_back(dialog.list()->item(row, column)->text().toStdString());
    return texts;
}

void SelectRows(CCheckingschedule& dialog, std::initializer_list<int> rows) {
    dialog.list()->clearSelection();
    for (const int row : rows)
        for (int column = 0; column < 3; ++column)
            dialog.list()->item(row, column)->setSelected(true);
}

void Add(CCheckingschedule& dialog, const std::string& text) {
    dialog.databases()->setEditText(QString::fromStdString(text));
    dialog.findChild<QPushButton*>("add1213")->click();
}

// An installation with databases of several kinds registered, some of them checked.
struct ScheduleDialogTest : ::testing::Test {
    ScheduleDialogTest() {
        for (const std::string& path : {alpha, alphabet, checked, old})
            testsupport::WriteFile(path, std::string(32, 'x'));
        testsupport::WriteFile(empty, "");
        const auto at = [](int64_t seconds) { return platform::FileTimeFromUnix(seconds, 0); };
        inst.writeIndex(
            Installation::Record(alphabet + "*0", "6") + Installation::Record(alpha + "*2", "7") +
            crypto::LastCheckedRecordLine(Installation::Record(checked, "D"), at(1718000000)) +
            crypto::LastCheckedRecordLine(Installation::Record(old + "*0", "8"), at(-86400 * 400)) +
            Installation::Record(empty + "*0", "9"));
        inst.frame.m_scheduleIv = crypto::ScheduleIv();
    }

    testsupport::ScopedTimeZone utc{"UTC"};
    Installation inst;
    const std::string alpha = inst.databasePath("alpha"), alphabet = inst.databasePath("alphabet"),
                      checked = inst.databasePath("checked"), old = inst.databasePath("old"),
                      empty = inst.databasePath("empty"), gone = inst.databasePath("gone");
};

TEST_F(ScheduleDialogTest, AddAndRemoveChangeTheStoredScheduleAtOnce) {
    inst.writeSchedule(store::ScheduleLineFor(gone));
    CCheckingschedule dialog(inst.frame, inst.prompter);
    dialog.m_nMode = 0;
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.m_nDatabaseCount, 5);
    EXPECT_EQ(dialog.databases()->itemText(0).toStdString(), alpha) << "sorted";
    EXPECT_EQ(dialog.windowTitle(), "Database checking schedule.");

    // Nothing typed does nothing; another letter case is no database; an empty one is refused.
    Add(dialog, "");
    Add(dialog, inst.databasePath("ALPHA"));
    Add(dialog, empty);
    for (const std::string& path : {alpha, alphabet, checked, old})
        Add(dialog, path);
    Add(dialog, alpha);
    EXPECT_EQ(inst.prompter.texts(),
              (std::vector<std::string>{inst.databasePath("ALPHA") +
                                            " is not a valid database. To show all valid databases "
                                            "use the drop down box.",
                                        empty + " is an empty database.",
                                        alpha + " previously listed in the schedule."}));
    EXPECT_EQ(inst.scheduleText(), store::ScheduleLineFor(gone) + store::ScheduleLineFor(alpha) +
                                       store::ScheduleLineFor(alphabet) +
                                       store::ScheduleLineFor(checked) +
                                       store::ScheduleLineFor(old));

    EXPECT_EQ(Column(dialog, 0),
              (std::vector<std::string>{"gone", "alpha", "alphabet", "checked", "old"}));
    EXPECT_EQ(Column(dialog, 1), (std::vector<std::string>{gone, alpha, alphabet, checked, old}));
    // Last Check: none without a record, "Unchecked" for a database never checked, any year from
    // 1970 on, and nothing earlier.
    EXPECT_EQ(Column(dialog, 2), (std::vector<std::string>{"", "Unchecked", "Unchecked",
                                                           "06:13:20   10.6.2024", "Unchecked"}));

    inst.prompter.clear();
    dialog.list()->clearSelection();
    dialog.findChild<QPushButton*>("remove1214")->click();
    EXPECT_EQ(inst.prompter.texts(),
              std::vector<std::string>{"Select a database from the list first."});
    // alpha goes, alphabet beside it stays; three rows at once.
    SelectRows(dialog, {0, 1, 3});
    dialog.OnRemoveDatabase();
    EXPECT_EQ(inst.scheduleText(), store::ScheduleLineFor(alphabet) + store::ScheduleLineFor(old));
    EXPECT_EQ(Column(dialog, 1), (std::vector<std::string>{alphabet, old}));
}

// A complete system is scheduled whole: its components are not offered as databases of their
// own, and one typed in is refused as any name the list does not hold.
TEST_F(ScheduleDialogTest, AddOffersACompleteSystemButNotItsParts) {
    const std::string sys = inst.databasePath("system");
    std::string index = Installation::Record(sys + "*1", "5");
    for (const std::string part : {"D", "P", "R", "S"}) {
        testsupport::WriteFile(sys + part, std::string(32, 'x'));
        index += Installation::Record(sys + part, part);
    }
    inst.writeIndex(index + Installation::Record(checked, "D"));
    CCheckingschedule dialog(inst.frame, inst.prompter);
    dialog.m_nMode = 0;
    dialog.OnInitDialog();
    ASSERT_EQ(dialog.m_nDatabaseCount, 2);
    EXPECT_EQ(dialog.databases()->itemText(0).toStdString(), checked);
    EXPECT_EQ(dialog.databases()->itemText(1).toStdString(), sys);
    Add(dialog, sys + "P");
    EXPECT_EQ(inst.prompter.texts(),
              std::vector<std::string>{sys + "P" +
                                       " is not a valid database. To show all valid databases use "
                                       "the drop down box."});
    EXPECT_EQ(inst.scheduleText(), "");
}

// A schedule that cannot be decrypted is named, and neither Add nor Remove touches it.
TEST_F(ScheduleDialogTest, AScheduleThatCannotBeReadIsNamedAndLeftAlone) {
    inst.writeSchedule(store::ScheduleLineFor(alpha));
    const std::string damaged = testsupport::ReadFile(inst.schedulePath) + "x";
    testsupport::WriteFile(inst.schedulePath, damaged);
    const std::string message = "Couldn't read " + inst.schedulePath + "\nReason: EndOfFile.";
    CCheckingschedule dialog(inst.frame, inst.prompter);
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.list()->rowCount(), 0);
    Add(dialog, alphabet);
    dialog.OnRemoveDatabase();
    EXPECT_EQ(
        inst.prompter.texts(),
        (std::vector<std::string>{message, message, "Select a database from the list first."}));
    EXPECT_EQ(testsupport::ReadFile(inst.schedulePath), damaged);
}

// A damaged schedule is named and lists nothing; it is replaced only when the user answers Yes
// to starting it anew, and an Add then goes into the new schedule.
TEST_F(ScheduleDialogTest, ADamagedScheduleListsNothingAndIsStartedAnewOnlyOnYes) {
    const std::string damaged = testsupport::RandomBytes(4096, 29);
    testsupport::WriteFile(inst.schedulePath, damaged);
    const std::string question = ui::DamagedFileText(inst.schedulePath) + "\n" +
                                 std::string(store::kStartScheduleAnewQuestion);
    CCheckingschedule dialog(inst.frame, inst.prompter);
    inst.prompter.queue(ui::Answer::No);
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.list()->rowCount(), 0);
    inst.prompter.queue(ui::Answer::No);
    Add(dialog, alphabet);
    EXPECT_EQ(inst.prompter.texts(), (std::vector<std::string>{question, question}));
    EXPECT_EQ(testsupport::ReadFile(inst.schedulePath), damaged);

    inst.prompter.queue(ui::Answer::Yes);
    Add(dialog, alphabet);
    EXPECT_EQ(inst.scheduleText(), store::ScheduleLineFor(alphabet));
    EXPECT_EQ(Column(dialog, 1), std::vector<std::string>{alphabet});
    EXPECT_EQ(inst.prompter.texts().size(), 3u);
}

// The settings are written back whichever button closed the dialog: OK takes the controls, Cancel
// keeps what was read but for an interval typed before an Add or a Remove.
TEST_F(ScheduleDialogTest, SettingsWrittenByOkAndByCancel) {
    const auto run = [&](schedule::RestoreRanges ranges,
                         std::function<void(CCheckingschedule&)> act) {
        WhenScheduleShows(act);
        CCheckingschedule::Run(inst.frame, inst.prompter, inst.settings, ranges, nullptr);
    };
    const auto stored = [&](Setting setting) {
        return inst.config(std::string(session::RuleOf(setting).name));
    };

    inst.setConfig(Setting::CheckingHours, "1");
    run(schedule::RestoreRanges::Applied, [&](CCheckingschedule& dialog) {
        dialog.hoursEdit()->setText("3");
        Add(dialog, alpha);
        dialog.reject();
    });
    EXPECT_EQ(stored(Setting::CheckingHours), "3");
    run(schedule::RestoreRanges::Applied, [&](CCheckingschedule& dialog) {
        dialog.hoursEdit()->setText("5");
        dialog.reject();
    });
    EXPECT_EQ(stored(Setting::CheckingHours), "3");

    // Standard mode with restore on: all three restore controls are greyed; continuous brings
    // them back.
    inst.setConfig(Setting::CheckingMode, "P");
    inst.setConfig(Setting::AutoRestore, "1");
    run(schedule::RestoreRanges::Applied, [&](CCheckingschedule& dialog) {
        EXPECT_TRUE(dialog.modeButton(1)->isChecked());
        EXPECT_FALSE(dialog.autoRestoreBox()->isEnabled());
        EXPECT_FALSE(dialog.changedFileButton(0)->isEnabled());
        EXPECT_FALSE(dialog.changedFileButton(1)->isEnabled());
        dialog.modeButton(0)->click();
        EXPECT_TRUE(dialog.autoRestoreBox()->isEnabled());
        EXPECT_TRUE(dialog.changedFileButton(0)->isEnabled());
        dialog.changedFileButton(0)->click();
        dialog.autoRestoreBox()->click();
        EXPECT_FALSE(dialog.changedFileButton(1)->isEnabled());
        // Out of range: the dialog stays open and says why.
        dialog.minutesEdit()->setText("60");
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible());
        dialog.minutesEdit()->setText("7");
        dialog.accept();
    });
    EXPECT_EQ(inst.prompter.texts().back(), "Please enter an integer between 0 and 59.");
    EXPECT_EQ(stored(Setting::CheckingMinutes), "7");
    EXPECT_EQ(stored(Setting::CheckingMode), "N");
    EXPECT_EQ(stored(Setting::AutoRestore), "0");
    EXPECT_EQ(stored(Setting::AutoRestoreKeepsChangedFiles), "0");

    // A hand-edited value outside its range: the idle view holds it to the range, the list view
    // passes it on as stored.
    inst.setConfig(Setting::AutoRestore, "7");
    inst.setConfig(Setting::CheckingHours, "99999");
    run(schedule::RestoreRanges::Applied, [&](CCheckingschedule& dialog) {
        EXPECT_FALSE(dialog.autoRestoreBox()->isChecked());
        EXPECT_EQ(dialog.hoursEdit()->text(), "24");
        EXPECT_TRUE(dialog.modeButton(0)->isChecked());
        dialog.reject();
    });
    EXPECT_EQ(stored(Setting::AutoRestore), "0");
    EXPECT_EQ(stored(Setting::CheckingHours), "24");
    inst.setConfig(Setting::AutoRestore, "7");
    run(schedule::RestoreRanges::AsStored, [&](CCheckingschedule& dialog) { dialog.reject(); });
    EXPECT_EQ(stored(Setting::AutoRestore), "7");
}

TEST_F(ScheduleDialogTest, Screenshot) {
    for (const std::string& path : {alpha, alphabet, checked})
        store::ScheduleOf(inst.store(), crypto::kScheduleDecryptFile)->add(path);
    CCheckingschedule dialog(inst.frame, inst.prompter);
    dialog.m_nMode = 0;
    dialog.m_nHours = 1;
    dialog.m_bAutoRestore = 1;
    dialog.m_nChangedFileAction = 1;
    dialog.OnInitDialog();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    if (testsupport::ScreenshotsAsked())
        QTest::qWait(150);
    testsupport::CheckScreenshot(dialog, {"Database checking schedule."}, "checking-schedule.png");
}

// The main window over a private installation.
struct IdleViewTest : ::testing::Test {
    IdleViewTest() {
        frame = std::make_unique<CMainFrame>(&inst.prompter);
        frame->state().m_fileKey = inst.key;
        frame->state().m_indexIv = inst.frame.m_indexIv;
        idle = frame->idleView();
        idle->m_showScheduledLogSummary = [this] { ++summaries; };
    }

    Installation inst;
    std::unique_ptr<CMainFrame> frame;
    VIVerozave* idle = nullptr;
    int summaries = 0;
};

TEST_F(IdleViewTest, CommandsStartStopAndRefuse) {
    inst.setConfig(Setting::CheckingHours, "0");
    inst.setConfig(Setting::CheckingMinutes, "0");
    inst.setConfig(Setting::CheckingSeconds, "2");
    inst.setConfig(Setting::CheckingMode, "N");
    frame->RunCommand(shell::cmd::kStartScheduledChecking);
    EXPECT_EQ(idle->timers().periodOf(timer::kContinuousWalk), 2000);
    EXPECT_EQ(idle->timers().periodOf(timer::kCountdown), 950);
    // The view's own timers drive the countdown on the frame's bar.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return frame->state().m_countdownText == "00:00:01"; }, 5000));

    frame->RunCommand(shell::cmd::kStopScheduledChecking);
    EXPECT_FALSE(idle->timers().isRunning(timer::kContinuousWalk));
    EXPECT_FALSE(idle->timers().isRunning(timer::kCountdown));
    EXPECT_EQ(frame->state().m_countdownText, "00:00:00");

    // The schedule's settings stop checking first, and it stays stopped.
    frame->RunCommand(shell::cmd::kStartScheduledChecking);
    WhenScheduleShows([](CCheckingschedule& dialog) { dialog.reject(); });
    frame->RunCommand(shell::cmd::kCheckingSchedule);
    EXPECT_FALSE(idle->timers().isRunning(timer::kContinuousWalk));

    frame->RunCommand(shell::cmd::kChangePassword);
    EXPECT_EQ(inst.prompter.texts(),
              std::vector<std::string>{
                  "A File contents database must be open before you can change your password."});

    // Cut (Ctrl+X, Shift+Delete) shows the summary of the log.
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    QTest::keyClick(frame.get(), Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(frame.get(), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(summaries, 2);
}

// One continuous walk over a database of every kind: each has its entry in the session log, in the
// schedule's order; the kinds without a scheduled pass say so, and a database without a record is
// not checked. The services pass runs in its windows over a unit folder of one service.
TEST_F(IdleViewTest, OneWalkLogsEveryScheduledDatabaseInScheduleOrder) {
    frames::RegisterKind(*frame, filecontents::PlugIn());
    // No drive to walk: the directory-structure database is checked, not passed over.
    frames::RegisterKind(
        *frame, dirstructure::PlugIn(
                    {.mounts = [] { return platform::MountTable::Parse(""); },
                     .bin = [](const platform::MountTable&) { return platform::RecycleBin(); }}));
    const std::string units = inst.root + "/units";
    testsupport::WriteFile(units + "/etc/systemd/system/one.service", "[Service]\nExecStart=/a\n");
    const auto unitSource = [units] {
        platform::KernelModulePaths none;
        none.procModules = units + "/no-such-proc-modules";
        return std::make_unique<platform::FileServiceSource>(units, none);
    };
    frames::RegisterKind(*frame, services::PlugIn(unitSource));
    frame->state().m_logIv = crypto::LogIv();
    const std::string perms = inst.databasePath("perms"), dirs = inst.databasePath("dirs"),
                      regs = inst.databasePath("regs"), servs = inst.databasePath("servs"),
                      files = inst.databasePath("files"), gone = inst.databasePath("unindexed");
    inst.makeDatabase(session::Kind::FileContents, files,
                      testsupport::DatabaseContents().listing(Installation::Entries(1)));
    testsupport::WriteFile(gone, std::string(16, 'x'));
    for (const auto& [path, letter] : {std::pair{perms, "P"}, {dirs, "D"}, {regs, "R"}}) {
        testsupport::WriteFile(path, std::string(16, 'x'));
        inst.appendIndexLine(Installation::Record(path, letter));
    }
    std::string serviceRecords;
    const auto source = unitSource();
    for (const services::ServiceEntry& entry : services::EnumerateServices(*source))
        serviceRecords += services::BuildServiceRecord(*source, entry).text() + "\r\n";
    inst.writeDatabase(servs, serviceRecords);
    inst.appendIndexLine(crypto::FormatDatabaseIndexRecord(
        servs, std::nullopt, "S", platform::FileTimeNow(), crypto::SealOfFile(servs)));
    std::string schedule;
    for (const std::string& path : {perms, dirs, regs, servs, files, gone})
        schedule += store::ScheduleLineFor(path);
    inst.writeSchedule(schedule);
    inst.setConfig(Setting::CheckingHours, "0");
    inst.setConfig(Setting::CheckingSeconds, "30");
    inst.setConfig(Setting::CheckingMode, "N");
    frame->RunCommand(shell::cmd::kStartScheduledChecking);
    idle->OnTimer(timer::kContinuousWalk);

    crypto::InstallationPaths folders;
    folders.checkingScheduleFolder = inst.scheduleFolder;
    const std::string log =
        crypto::DecryptToMemory(crypto::SessionLogPath(folders), inst.key, crypto::LogIv(), {})
            .text;
    std::vector<size_t> at;
    for (const std::string& path : {perms, dirs, regs, servs, files, gone})
        at.push_back(log.find("Database: " + path + " "));
    for (size_t i = 0; i < at.size(); ++i) {
        ASSERT_NE(at[i], std::string::npos) << i << "\n" << log;
        if (i > 0) {
            EXPECT_LT(at[i - 1], at[i]);
        }
    }
    for (const char* kind : {"Permissions", "Directory Structure", "Registry", "Services"})
        EXPECT_EQ(log.find(std::string("Reason: scheduled checking of ") + kind +
                           " databases is not in this version.") == std::string::npos,
                  std::string_view(kind) == "Directory Structure" ||
                      std::string_view(kind) == "Services")
            << kind << "\n"
            << log;
    EXPECT_NE(log.find("Database: " + servs + " checked.\r\n\r\n\r\n\r\n1 Services Checked. "),
              std::string::npos)
        << log;
    // The directory-structure pass opened its database: this stand-in fails the seal test.
    EXPECT_NE(log.find("Database: " + dirs + " has been changed and cannot be checked!"),
              std::string::npos);
    EXPECT_NE(log.find(gone + " has no record in the Database Index and cannot be checked!"),
              std::string::npos);
    EXPECT_EQ(idle->scheduling().state().m_bSessionLogWritten, 1);
    EXPECT_EQ(idle->timers().periodOf(timer::kContinuousWalk), 30'000);
}

// Background checking goes on after its first walk: each pass arms the walk again, and the second
// walk checks the database afresh and logs an entry of its own, which sees the change made since.
TEST_F(IdleViewTest, BackgroundCheckingGoesOnAfterItsFirstWalk) {
    frames::RegisterKind(*frame, filecontents::PlugIn());
    frame->state().m_logIv = crypto::LogIv();
    const std::string watched = inst.tree + "/watched.txt";
    testsupport::WriteFile(watched, "as added\n");
    const std::string files = inst.databasePath("files");
    inst.makeDatabase(session::Kind::FileContents, files,
                      testsupport::DatabaseContents().digesting({watched}));
    inst.writeSchedule(store::ScheduleLineFor(files));
    inst.setConfig(Setting::CheckingHours, "0");
    inst.setConfig(Setting::CheckingMinutes, "0");
    inst.setConfig(Setting::CheckingSeconds, "30");
    frame->RunCommand(shell::cmd::kStartBackgroundChecking);

    crypto::InstallationPaths folders;
    folders.checkingScheduleFolder = inst.scheduleFolder;
    const auto sessionLog = [&] {
        return crypto::DecryptToMemory(crypto::SessionLogPath(folders), inst.key, crypto::LogIv(),
                                       {})
            .text;
    };
    const std::string header = "Database: " + files + " ";
    const std::string changed = "File name: " + watched + " has been changed!";
    for (int walk = 1; walk <= 2; ++walk) {
        SCOPED_TRACE(walk);
        ASSERT_EQ(idle->timers().periodOf(timer::kBackgroundWalk), 30'000);
        if (walk == 2)
            testsupport::WriteFile(watched, "changed since\n");
        idle->OnTimer(timer::kBackgroundWalk);
        const std::string log = sessionLog();
        const size_t last = log.rfind(header);
        ASSERT_NE(last, std::string::npos) << log;
        EXPECT_EQ(log.find(header) == last, walk == 1) << log;
        EXPECT_EQ(log.find(changed, last) != std::string::npos, walk == 2) << log;
    }
    EXPECT_EQ(idle->timers().periodOf(timer::kBackgroundWalk), 30'000);
}

// A start with a command line starts background checking at the first paint, once: with no tray
// side the window stays shown.
TEST(BackgroundStartTest, TheFirstPaintStartsBackgroundCheckingOnce) {
    Installation inst;
    inst.setConfig(Setting::CheckingHours, "0");
    inst.setConfig(Setting::CheckingSeconds, "30");
    CMainFrame frame(&inst.prompter, true);
    VIVerozave* idle = frame.idleView();
    EXPECT_EQ(idle->m_windowOpened, 0);
    frame.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle->m_windowOpened == 1; }, 5000));
    EXPECT_EQ(idle->timers().periodOf(timer::kBackgroundWalk), 30'000);
    EXPECT_TRUE(frame.isVisible());
    // A second start would stop first and show 00:00:00.
    frame.state().m_countdownText = "started once";
    idle->repaint();
    QTest::qWait(50);
    EXPECT_NE(frame.state().m_countdownText, "00:00:00");
}

// Once another view takes the idle view's place its timers end, as they did with its window; the
// list view refuses to start scheduled checking and shows the same schedule dialog.
TEST_F(IdleViewTest, AnotherViewInPlaceEndsTheTimersAndTheListRefusesToStart) {
    const std::string path = inst.databasePath("stock");
    inst.makeDatabase(session::Kind::FileContents, path,
                      testsupport::DatabaseContents().listing(Installation::Entries(2)));
    inst.setConfig(Setting::CheckingSeconds, "5");
    inst.setConfig(Setting::CheckingMode, "P");
    frame->RunCommand(shell::cmd::kStartScheduledChecking);
    ASSERT_TRUE(idle->timers().isRunning(timer::kStandardWalk));

    frame->state().m_databasePath = path;
    frame->state().m_digestType = "0";
    frame->state().m_currentPage = 1;
    frame->state().m_pageCount = 1;
    CListview* list = filecontents::ShowFileContentsList(*frame);
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(idle->timers().isRunning(timer::kStandardWalk));
    EXPECT_FALSE(idle->timers().isRunning(timer::kCountdown));
    EXPECT_EQ(idle->scheduling().state().m_bCheckingArmed, 0);

    inst.prompter.clear();
    frame->RunCommand(shell::cmd::kStartScheduledChecking);
    frame->RunCommand(shell::cmd::kStartBackgroundChecking);
    EXPECT_EQ(inst.prompter.texts(),
              (std::vector<std::string>{
                  "You have to close the open database before starting the scheduled checking.",
                  "You have to close the open database before starting background checking."}));
    // Cut is the idle view's alone.
    EXPECT_FALSE(frame->commandAction(shell::cmd::kCut)->isEnabled());

    // The list view's countdown counts its own seconds down to 0 and always writes the text.
    list->m_nCountdownSeconds = 1;
    list->OnTimer(timer::kCountdown);
    list->OnTimer(timer::kCountdown);
    EXPECT_EQ(list->m_nCountdownSeconds, 0);
    EXPECT_EQ(frame->state().m_countdownText, "00:00:00");

    inst.setConfig(Setting::CheckingMode, "N");
    WhenScheduleShows([](CCheckingschedule& dialog) {
        EXPECT_TRUE(dialog.modeButton(0)->isChecked());
        dialog.reject();
    });
    frame->RunCommand(shell::cmd::kCheckingSchedule);
}

} // namespace
