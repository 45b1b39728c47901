/*
 * Drives the log viewer and the log password dialog through their real widgets and checks what
 * they show, return and leave on disk. The viewer cases encrypt a log text, load it back as a
 * document and build the dialog straight on it. The last case goes through the main frame's
 * commands instead, with scheduled checking running. Dialogs that block are answered by a timer
 * set up before they open, since the test's own code gets no turn until they close.
 */
#include "app/CMainFrame.h"
#include "app/VIVerozave.h"
#include "crypto/EncryptedFile.h"
#include "platform/SafeFile.h"
#include "schedule/CLogfiles.h"
#include "schedule/CLogpassword.h"
#include "schedule/LogDocument.h"
#include "schedule/QtTimers.h"
#include "schedule/SchedulingControl.h"
#include "session/ShellCommands.h"
#include "support/Installation.h"
#include "support/LoggedPassRun.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"
#include "support/gui/Screenshot.h"
#include "ui/StatusBar.h"
#include "windows/LazyRowsView.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QIcon>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const crypto::FileKey kKey = crypto::DeriveFileKey("present password");

// The first test reads the database line by index as row 2, so text added ahead of it would break
// that test. The counts agree with each other: 12 checked is 1 changed plus 11 unchanged.
const std::string kLog = testsupport::LogEntryText(
    "/srv/databases/web-root",
    {"File name: /var/www/index.html has been changed!", "File type: HTML Document.",
     "Digest value when added: 9e107d9d372bb6826bd81d3542a419d6",
     "Digest value now: e4d909c290d0fb1ca068ffaddf22cbd0", "Size when added: 2.1 KB",
     "Size now: 2.4 KB", "Attributes when added: Normal", "Attributes now: Normal", "",
     "Auto restore enabled.", "/var/www/index.html successfully restored.", "Changed file deleted.",
     ""},
    {"12 Files checked. ", "0 Files unchecked. ", "1 File changed. ", "11 Files unchanged. "});

// Encrypting and loading with the same key and IV gives a document that has come through
// decryption, as one read from disk would.
schedule::LogDocument Loaded(const std::string& text) {
    ui::NoStatusBar status;
    return schedule::LogDocument::Load(crypto::EncryptBytes(text, kKey, crypto::LogIv()), kKey,
                                       crypto::LogIv(), true, false, status);
}

TEST(LogViewerWindowsTest, TheSummaryListsEveryRowWithItsPictureAndReturnsTheChoice) {
    const schedule::LogDocument log = Loaded(kLog);
    testsupport::ScriptedPrompter prompter;
    CLogfiles viewer(log, {}, false, {&prompter, {}, {}});
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    QAbstractItemModel& rows = *viewer.list()->model();
    ASSERT_EQ(rows.rowCount(), static_cast<int>(log.rowCount()));
    EXPECT_EQ(rows.headerData(0, Qt::Horizontal).toString(), "     Summary.");
    EXPECT_EQ(rows.index(2, 0).data().toString(), "Database: /srv/databases/web-root checked.  ");
    EXPECT_FALSE(rows.index(2, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_EQ(viewer.firstChoice()->text(), "Append to log file.");
    EXPECT_EQ(viewer.secondChoice()->text(), "Overwrite exsisting log file.");
    testsupport::CheckScreenshot(viewer, {"Scheduled Checking Summary."}, "log-summary.png");

    viewer.secondChoice()->setChecked(true);
    // The choice is read after accept: the second button gives 1, while a rejected viewer stays at
    // 0.
    viewer.accept();
    EXPECT_EQ(viewer.m_nLogAction, 1);
}

// The row of a name with an escaped line break shows the name decoded, the break drawn as its
// picture.
TEST(LogViewerWindowsTest, ARowShowsAnEscapedNameDecoded) {
    // An escape takes exactly two hex digits: %0A becomes U+240A, the visible picture of a line
    // feed, and the b after it stays a letter, while %25 becomes a percent sign. The expected row
    // also ends in a space that the log line does not have.
    const schedule::LogDocument log = Loaded("File added: /srv/a%0Ab 100%25\r\n");
    testsupport::ScriptedPrompter prompter;
    CLogfiles viewer(log, {}, false, {&prompter, {}, {}});
    EXPECT_EQ(viewer.list()->model()->index(0, 0).data().toString(),
              QString::fromUtf8("File added: /srv/a\u240Ab 100% "));
}

TEST(LogViewerWindowsTest, EscapeLeavesTheKeptLogUnchangedAndAnImportOffersNoChoice) {
    const schedule::LogDocument log = Loaded(kLog);
    CLogfiles kept(log, {.keptLog = true}, true, {});
    EXPECT_EQ(kept.windowTitle(), "Scheduled Checking Log.");
    EXPECT_EQ(kept.secondChoice()->text(), "Delete log file.");
    // Delete is selected before the dialog is rejected, so a viewer that recorded the choice on
    // the click instead of on accept would fail here.
    kept.secondChoice()->setChecked(true);
    kept.reject();
    EXPECT_EQ(kept.m_nLogAction, 0);

    CLogfiles imported(log, {.imported = true}, false, {});
    EXPECT_FALSE(imported.firstChoice()->isEnabled());
    EXPECT_FALSE(imported.secondChoice()->isEnabled());
}

TEST(LogViewerWindowsTest, ExportCopiesTheLogAsStored) {
    const schedule::LogDocument log = Loaded(kLog);
    testsupport::TempDir dir;
    testsupport::ScriptedPrompter prompter;
    const std::string stored = dir.file("Scheduled Checking Log File");
    crypto::EncryptFromMemory(stored, kLog, kKey, crypto::LogIv());
    const std::string target = dir.file("exported log");
    // The target already exists with other contents, so the export has to replace it completely
    // for the comparison to hold.
    platform::AtomicReplaceContents(target, "an older file");
    const schedule::LogViewerShown shown{.storedPath = stored};
    const auto exportTo = [&](const std::string& path) {
        // The callback stands in for the file dialog and returns the path at once. Each call
        // builds a new viewer, while the prompter is shared and gathers the messages of both
        // exports.
        CLogfiles viewer(log, shown, false,
                         {&prompter, [path](QWidget*) { return std::optional(path); }, {}});
        viewer.OnExport();
    };
    exportTo(target);
    // Both files are compared as raw bytes, so the exported copy must still be encrypted just as
    // the stored one is.
    EXPECT_EQ(platform::ReadWholeFile(target), platform::ReadWholeFile(stored));

    // The directory "no" does not exist, so this export fails. The exact one-element list also
    // shows that the first export raised no message.
    exportTo(dir.file("no/such"));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Couldn't export " + dir.file("no/such") +
                                                         "\nReason: FileNotFound."});
}

TEST(LogViewerWindowsTest, ThePasswordIsHandedOnAndTheFieldBlanked) {
    CLogpassword dialog;
    // Queued before takePassword so that it runs inside the dialog's own event loop; queued
    // afterwards it would never get to answer.
    QTimer::singleShot(0, &dialog, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClicks(dialog.passwordField(), "other machine");
        testsupport::CheckScreenshot(dialog, {"Different Log Password."}, "log-password.png");
        dialog.accept();
    });
    EXPECT_EQ(dialog.takePassword(), std::optional<std::string>("other machine"));
    EXPECT_EQ(dialog.passwordField()->text(), "");

    QTimer::singleShot(0, &dialog, [&] {
        QTest::keyClicks(dialog.passwordField(), "abandoned");
        dialog.reject();
    });
    EXPECT_EQ(dialog.takePassword(), std::nullopt);
    // The field must be blank after a cancel too, so an abandoned password does not stay in the
    // widget.
    EXPECT_EQ(dialog.passwordField()->text(), "");
}

} // namespace

namespace {

// Answers the next log viewer once it shows, after looking at it.
void WhenViewerShows(const std::function<void(CLogfiles&)>& answer) {
    // The timer lives on the heap because this function returns before the viewer exists. It holds
    // its own copy of the answer, but whatever that answer captured by reference must last until
    // the viewer closes.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        if (auto* viewer = qobject_cast<CLogfiles*>(QApplication::activeModalWidget())) {
            // Stopped before answering, so an answer that runs the event loop is not entered a
            // second time. Deletion is deferred because the timer's own signal is still being
            // handled.
            poll->stop();
            poll->deleteLater();
            answer(*viewer);
        }
    });
    poll->start(20);
}

TEST(LogViewerCommandsTest, ViewLogFileStopsCheckingAndDeleteEmptiesTheKeptLog) {
    testsupport::Installation inst;
    CMainFrame frame(&inst.prompter);
    // The frame needs the same key that encrypts the kept log below, or the command could not read
    // it.
    frame.state().m_fileKey = inst.key;
    VIVerozave& idle = *frame.idleView();
    const std::string kept = inst.scheduleFolder + "Scheduled Checking Log File";
    crypto::EncryptFromMemory(kept, kLog, inst.key, crypto::LogIv());
    inst.setConfig(session::Setting::CheckingSeconds, "30");
    inst.setConfig(session::Setting::CheckingMode, "N");
    frame.RunCommand(shell::cmd::kStartScheduledChecking);
    // Without this precondition the later check that the timer has stopped would pass even if
    // checking had never started.
    ASSERT_TRUE(idle.timers().isRunning(schedule::timer::kContinuousWalk));
    idle.scheduling().state().m_bSessionLogWritten = 1;

    int rows = 0;
    // Armed before the command, which does not return until the viewer has been closed.
    WhenViewerShows([&](CLogfiles& viewer) {
        rows = viewer.list()->model()->rowCount();
        EXPECT_EQ(viewer.windowTitle(), "Scheduled Checking Log.");
        viewer.secondChoice()->setChecked(true);
        viewer.accept();
    });
    frame.RunCommand(shell::cmd::kViewLogFile);

    EXPECT_EQ(rows, static_cast<int>(Loaded(kLog).rowCount()));
    // Read without decrypting: deleting must leave no bytes at all, not an encrypted empty log.
    EXPECT_EQ(platform::ReadWholeFile(kept), "");
    EXPECT_FALSE(idle.timers().isRunning(schedule::timer::kContinuousWalk));
    EXPECT_FALSE(idle.timers().isRunning(schedule::timer::kCountdown));
    EXPECT_EQ(frame.state().m_countdownText, "00:00:00");
    // Set to 1 before the command and expected to survive it, so emptying the kept log must not
    // reset this flag.
    EXPECT_EQ(idle.scheduling().state().m_bSessionLogWritten, 1);
    EXPECT_EQ(frame.state().m_viewingKeptLog, 0);
    EXPECT_TRUE(inst.prompter.texts().empty());
}

} // namespace
