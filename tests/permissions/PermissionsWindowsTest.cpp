/*
 * Runs the creation of a permissions database through its progress window, first by calling the
 * creation directly and then through the frame's Create command. Both tests lay out a small drive
 * on disk, arm a timer that plays the user, and then start the creation, whose event processing
 * lets the timer fire and press OK. What the callbacks saw is kept in locals of the test and
 * checked after the creation returns, along with the stored database text.
 */
#include "app/CMainFrame.h"
#include "crypto/DatabaseIndex.h"
#include "database/CDatabasescreate.h"
#include "database/CreateDatabase.h"
#include "frames/KindPlugIn.h"
#include "permissions/CPermscreate.h"
#include "permissions/PermissionsCreation.h"
#include "permissions/PermissionsKindEntries.h"
#include "session/ShellCommands.h"
#include "support/FixtureMounts.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/gui/MarkPlace.h"
#include "support/gui/Screenshot.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

namespace ids = ui::progress_ids;

// The mark of a finished creation, at the left of the window's frame.
constexpr int kCompletionMark = 1202;

// A creation in its window: the texts and the mark of the window, OK offered only once the
// database is stored, and the window down once OK is pressed.
TEST(PermissionsWindowsTest, CreationRunsInItsWindowUntilOk) {
    testsupport::Installation inst;
    const std::string drive = inst.file("drive");
    testsupport::WriteFile(drive + "/etc/cron.d/job", "* * * * * true\n");
    const platform::MountTable mounts = testsupport::FixtureMounts({drive});
    const session::StoreContext store = inst.store();
    // The creation below is handed only a path, so the database has to exist there first.
    ASSERT_TRUE(
        database::CreateDatabasePass({inst.databaseFolder, "perms", session::Kind::Permissions},
                                     inst.openDatabase(), store, inst.settings)
            .created);
    const std::string made = inst.databasePath("perms");

    CPermscreate window;
    EXPECT_EQ(window.windowTitle(), "Creating a new permissions database.");
    const QString title = QString::fromStdString(std::string(permissions::kCreationTitle) + made);
    window.setWindowTitle(title);
    window.showProgress();
    EXPECT_EQ(window.helpButton(), nullptr);
    ASSERT_NE(window.proceedButton(), nullptr);
    EXPECT_EQ(window.proceedButton()->text(), "OK");
    // The labels are found by their text among all of the window's labels; one match is enough.
    for (const char* label : {"Scanning Drive:", "File:", "Total Number Of Files:"}) {
        bool shown = false;
        for (const QLabel* each : window.findChildren<QLabel*>())
            shown = shown || each->text() == label;
        EXPECT_TRUE(shown) << label;
    }

    // Both flags are set inside the timer callback and read after the creation returns. They and
    // the window are declared before the timer, so they outlive the callback that refers to them.
    bool offeredEarly = false;
    bool pictured = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        // Until the file text reads "Complete.", each tick only notes whether OK is enabled; once
        // true, the flag stays true.
        if (window.shownText(ids::kScanFile) != "Complete.") {
            offeredEarly = offeredEarly || window.proceedButton()->isEnabled();
            return;
        }
        // "Complete." may show before OK is enabled; returning leaves the timer running, so the
        // next tick looks again.
        if (!window.proceedButton()->isEnabled())
            return;
        // Stopped before the picture and the click, so that no later tick can repeat them.
        answer.stop();
        EXPECT_FALSE(window.cancelButton()->isEnabled());
        EXPECT_FALSE(window.markPicture().isNull());
        EXPECT_TRUE(testsupport::MarkLeadsItsGroup(window, kCompletionMark));
        testsupport::CheckScreenshot(window, {title}, "permissions-create.png");
        pictured = true;
        window.proceedButton()->click();
    });
    answer.start(5);
    EXPECT_EQ(permissions::CreatePermissionsDatabase(made, {store, inst.settings, mounts}, window),
              permissions::CreationResult::Created);
    EXPECT_FALSE(offeredEarly);
    // Without this, the checks inside the callback could be skipped unnoticed.
    EXPECT_TRUE(pictured);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(inst.sealHolds(made));
    // The separator ends the path, so the folder itself must be recorded: "/etc/cron.d/job" alone
    // would not match.
    EXPECT_NE(inst.databaseText(made).find(drive + "/etc/cron.d\x7F"), std::string::npos);
    EXPECT_EQ(inst.prompter.texts(), std::vector<std::string>{});
}

// Runs act on the top-level window of the class once it is up and act says it is done with it.
template <class Window> void WhenShown(std::function<bool(Window&)> act) {
    // Returns at once and looks 5 ms later, so it must be called before the command that opens the
    // window. The callback is captured by value because this call is over by then.
    QTimer::singleShot(5, [act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<Window*>(w); window && window->isVisible())
                if (act(*window))
                    return;
        // Reached when no visible window of the class was found or act returned false; a new
        // single shot is set each time until act returns true.
        WhenShown<Window>(act);
    });
}

// In Permissions mode the Create command is offered once the kind is registered, and runs the
// creation dialog, then the creation over the drives the frame was given, in its own window.
TEST(PermissionsWindowsTest, TheCreateCommandFillsTheNewDatabase) {
    testsupport::Installation inst;
    const std::string drive = inst.file("drive");
    testsupport::WriteFile(drive + "/a.txt", "a");
    CMainFrame frame(&inst.prompter);
    // The frame takes the installation's key and IV because the checks below read the database and
    // its index through inst.
    frame.state().m_fileKey = inst.frame.m_fileKey;
    frame.state().m_indexIv = inst.frame.m_indexIv;
    frame.RunCommand(shell::cmd::kPermissionsMode);
    // Choosing the mode is not enough; the command becomes available only after the kind is
    // registered and the states are updated.
    EXPECT_FALSE(frame.commandAction(shell::cmd::kCreateDatabase)->isEnabled());
    frames::RegisterKind(frame, permissions::PlugIn({.mounts = [&drive] {
                             return testsupport::FixtureMounts({drive});
                         }}));
    frame.UpdateCommandStates();
    ASSERT_TRUE(frame.commandAction(shell::cmd::kCreateDatabase)->isEnabled());

    // Both waiters are set before the command runs, and each waits for its own window class, so
    // the dialog is answered first and the progress window after it.
    WhenShown<CDatabasescreate>([&](CDatabasescreate& dialog) {
        dialog.nameEdit()->setText("perms");
        dialog.locationEdit()->setText(QString::fromStdString(inst.databaseFolder));
        dialog.accept();
        return true;
    });
    std::string title;
    WhenShown<CPermscreate>([&](CPermscreate& window) {
        if (!window.proceedButton()->isEnabled())
            return false;
        // The title is copied while the window is still open, for the check after the command.
        title = window.windowTitle().toStdString();
        window.proceedButton()->click();
        return true;
    });
    frame.RunCommand(shell::cmd::kCreateDatabase);

    const std::string made = inst.databasePath("perms");
    EXPECT_EQ(title, "Creating new permissions database: " + made);
    EXPECT_EQ(inst.prompter.texts(), std::vector<std::string>{});
    EXPECT_TRUE(inst.sealHolds(made));
    EXPECT_EQ(crypto::FindDatabaseIndexRecord(inst.indexText(), made)->kind, "P");
    EXPECT_NE(inst.databaseText(made).find(drive + "/a.txt\x7F"), std::string::npos);
}

} // namespace
