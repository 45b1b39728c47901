#include "StoreFixture.h"
#include "app/CMainFrame.h"
#include "app/SessionEndWatcher.h"
#include "database/CAddprogress.h"
#include "database/CSearchsummary.h"
#include "database/ShutdownCleanup.h"
#include "filecontents/add/AddLocationCommand.h"
#include "session/ConfigValues.h"
#include "session/RegistrySettings.h"
#include "session/ShellCommands.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <csignal>
#include <filesystem>
#include <unistd.h>

using namespace testsupport;

namespace {

// Where the add is when the session ends.
enum class EndDuring { Digesting, WaitingForProceed };

// The end of the session (SIGTERM) arrives during an add: the add stops at its next block (or
// leaves the window it waits in) without asking anything, no other command starts meanwhile, and
// the clean-up that wipes the working copy runs only after the add has returned.
void EndTheSessionDuringAnAdd(EndDuring when) {
    StoreFixture f;
    ScriptedPrompter prompter;
    session::RegistrySettings configured(prompter);
    ASSERT_TRUE(configured.setOn(session::Setting::BackupListedFiles, false));
    // Large sparse files: each takes many blocks to digest and nothing to write.
    constexpr int kFiles = 4;
    for (int i = 0; i < kFiles; ++i) {
        const std::string path = f.tree + "/disk-" + std::to_string(i) + ".img";
        WriteFile(path, "");
        std::filesystem::resize_file(path, uint64_t(512) << 20);
    }
    const std::string workingCopy = crypto::DatabaseWorkingCopyName(f.database);

    CMainFrame frame(&prompter);
    frame.state().m_fileKey = f.key;
    frame.state().m_digestType = "0";
    frame.show();

    filecontents::AddOutcome outcome;
    bool addReturned = false;
    frame.SetCommandHandler(shell::cmd::kAddLocation, [&] {
        outcome = filecontents::OnAddLocation(
            &frame, frame.state(), f.database, frame.prompter(), frame.settings(),
            [&](QWidget*) -> LocationDialog {
                return [&](const LocationChoice&) -> std::optional<LocationChoice> {
                    return LocationChoice{f.tree, false, false};
                };
            });
        addReturned = true;
    });
    bool secondCommandRan = false;
    frame.SetCommandHandler(shell::cmd::kDatabaseDetails, [&] { secondCommandRan = true; });

    std::optional<bool> cleanUpAfterAdd;
    database::ShutdownCleanup cleanup(
        {{}, [] { return database::CleanupFolders{}; }, [&] { return f.database; }, {}});
    frame.SetCloseHandler([&] {
        cleanUpAfterAdd = addReturned;
        cleanup.run();
    });
    bool quitAsked = false;
    SessionEndWatcher sessionEnd;
    QObject::connect(&sessionEnd, &SessionEndWatcher::sessionEnding,
                     [&] { frame.OnEndSession([&] { quitAsked = true; }); });

    // Proceeds past the search, then ends the session once the add is digesting, and tries a
    // second command as a timer or the tray would.
    bool signalled = false, commandEnabledDuringAdd = true;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* search = qobject_cast<CSearchsummary*>(widget);
            const bool searchWaits =
                search && search->isVisible() && search->proceedButton()->isEnabled();
            if (searchWaits && when == EndDuring::Digesting)
                search->proceedButton()->click();
            auto* add = qobject_cast<CAddprogress*>(widget);
            const bool adding = add && add->isVisible();
            if (!signalled && (when == EndDuring::Digesting ? adding : searchWaits)) {
                signalled = true;
                commandEnabledDuringAdd =
                    frame.commandAction(shell::cmd::kDatabaseDetails)->isEnabled();
                frame.RunCommand(shell::cmd::kDatabaseDetails);
                std::raise(SIGTERM);
            }
        }
    });
    user.start(5);

    frame.RunCommand(shell::cmd::kAddLocation);
    user.stop();

    ASSERT_TRUE(signalled) << "the window never came up";
    EXPECT_FALSE(secondCommandRan);
    EXPECT_FALSE(commandEnabledDuringAdd);
    ASSERT_TRUE(addReturned);
    EXPECT_EQ(cleanUpAfterAdd, std::optional<bool>(true)) << "the clean-up ran under the add";
    EXPECT_TRUE(quitAsked);
    EXPECT_EQ(outcome.end, AddEnd::CancelledDropped);
    EXPECT_LT(outcome.filesAdded, kFiles);
    EXPECT_FALSE(prompter.sawText(kKeepQuestion)) << "nobody is left to answer";
    EXPECT_TRUE(f.listedPaths().empty()) << "the stored database stays as it was";
    EXPECT_FALSE(std::filesystem::exists(workingCopy));

    frame.RunCommand(shell::cmd::kDatabaseDetails);
    EXPECT_FALSE(secondCommandRan) << "nothing starts once the session is ending";
}

} // namespace

TEST(AddGui, TheEndOfTheSessionStopsTheAddBeforeTheCleanUpRuns) {
    for (const EndDuring when : {EndDuring::Digesting, EndDuring::WaitingForProceed}) {
        SCOPED_TRACE(when == EndDuring::Digesting ? "digesting" : "waiting for Proceed");
        EndTheSessionDuringAnAdd(when);
    }
}
