// The frames' windows in a main window, driven through a real kind registered by its plug-in: the
// standalone check from the Check command and the scheduled window pass each wire Help to the idle
// view's help opener and Cancel to the clearing of the integrity pane, and write the kind's ending.

#include "app/VIVerozave.h"
#include "crypto/DatabaseIndex.h"
#include "frames/KindPlugIn.h"
#include "permissions/CPermscheck.h"
#include "permissions/CPermscreate.h"
#include "permissions/PermissionsComparison.h"
#include "permissions/PermissionsKindEntries.h"
#include "session/KindReport.h"
#include "session/ShellCommands.h"
#include "support/FixtureMounts.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/gui/CheckWindowWatch.h"
#include "support/gui/CommandRun.h"
#include "support/gui/FrameMenus.h"

#include <QPushButton>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

namespace {

namespace ids = ui::progress_ids;

constexpr session::Kind kKind = session::Kind::Permissions;

// A permissions database of a fixture drive, created from the Create command, and a file
// chmodded since, so that a check has a change to report.
struct RegisteredKind {
    testsupport::Installation inst;
    testsupport::CommandRun run{inst};
    std::vector<std::string> helpTopics;
    std::string database = inst.databasePath("perms");
    std::string topic{session::KindRow(kKind).checkHelpTopic};

    RegisteredKind() {
        const std::string drive = inst.file("drive");
        for (const char* name : {"keep.txt", "shared.txt"}) {
            testsupport::WriteFile(drive + "/" + name, name);
            ::chmod((drive + "/" + name).c_str(), 0644);
        }
        const permissions::PermissionsMachine machine{
            .mounts = [drive] { return testsupport::FixtureMounts({drive}); }};
        frames::RegisterKind(run.frame, permissions::PlugIn(machine));
        run.enterMode(shell::cmd::kPermissionsMode);
        EXPECT_TRUE(run.create<CPermscreate>("perms"));
        ::chmod((drive + "/shared.txt").c_str(), 0666);
        run.frame.idleView()->m_openHooks.openHelp = [this](const std::string& topic) {
            helpTopics.push_back(topic);
        };
        run.frame.state().m_logIv = crypto::LogIv();
    }

    bool reportStored() const {
        return std::filesystem::exists(
            session::KindReport::Current(inst.installFolder, kKind).path());
    }
};

// Check from the menus: Help in the window opens the kind's topic in the main window; Cancel at
// View Report drops the report and empties the integrity pane the self-check filled, the time of
// the check kept and the mode left as it was.
TEST(FrameWindows, TheCheckCommandsWindowIsWiredToTheMainWindow) {
    RegisteredKind k;
    std::map<int, std::string> texts;
    const auto seen = [&](ProgressWindow& check) {
        texts = testsupport::ShownTexts(check, {ids::kScanDrive, ids::kScanFile, ids::kScanTotal});
        ASSERT_NE(check.helpButton(), nullptr);
        check.helpButton()->click();
    };
    ASSERT_TRUE(
        k.run.check<CPermscheck>(k.database, seen, testsupport::CommandRun::Answer::Cancel));
    EXPECT_EQ(texts, (std::map<int, std::string>{{ids::kScanDrive, "Complete."},
                                                 {ids::kScanFile, "Complete."},
                                                 {ids::kScanTotal, "Complete."}}));
    EXPECT_EQ(k.helpTopics, std::vector<std::string>{k.topic});
    EXPECT_EQ(k.inst.prompter.texts(), std::vector<std::string>{});
    EXPECT_FALSE(k.reportStored());
    EXPECT_EQ(k.run.frame.state().m_dbIntegrityText, "");
    EXPECT_EQ(k.run.frame.state().m_showDbIntegrityIcon, 0);
    EXPECT_TRUE(crypto::FindDatabaseIndexRecord(k.inst.indexText(), k.database)->lastChecked);
    EXPECT_EQ(testsupport::ShownCommandToolbars(k.run.frame),
              std::vector<std::string>{"other modes"});
}

// The scheduled window pass opens the same window, wired the same way: Help opens the kind's
// topic, Cancel clears the integrity pane, and a pass that ran through ends as the check does.
TEST(FrameWindows, TheScheduledWindowPassIsWiredAsTheCheckIs) {
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "Cancel pressed" : "ran through");
        RegisteredKind k;
        k.run.frame.state().m_dbIntegrityText = "an earlier verdict";
        const std::string title = "Checking All Files In Permissions Database: " + k.database;
        {
            testsupport::CheckWindowWatch watch(testsupport::KindWindow<CPermscheck>,
                                                {ids::kScanTotal}, cancel);
            k.run.frame.kindEntryPoints().of(kKind).scheduledWindowPass(k.database);
            EXPECT_EQ(watch.titles, std::vector<std::string>{title});
            EXPECT_EQ(watch.lastTexts[title][ids::kScanTotal] == "Complete.", !cancel);
        }
        EXPECT_EQ(k.helpTopics, std::vector<std::string>{k.topic});
        EXPECT_EQ(k.run.frame.state().m_dbIntegrityText, cancel ? "" : "an earlier verdict");
    }
}

} // namespace
