#include "app/VIVerozave.h"
#include "crypto/FileKey.h"
#include "frames/KindPlugIn.h"
#include "permissions/CPermscheck.h"
#include "permissions/CPermscreate.h"
#include "permissions/CPermview.h"
#include "permissions/PermissionsComparison.h"
#include "permissions/PermissionsKindEntries.h"
#include "session/ShellCommands.h"
#include "session/KindReport.h"
#include "support/FixtureMounts.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/gui/CheckWindowWatch.h"
#include "support/gui/CommandRun.h"
#include "support/gui/FrameMenus.h"
#include "support/gui/Screenshot.h"

#include <QLabel>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

namespace {

namespace ids = ui::progress_ids;

// The kind from the menus, on a fixture machine: Create records the drive, a file is chmodded,
// Check counts it in red in CPermscheck, and Cancel at View Report drops the report and empties
// the integrity pane; the scheduled window pass shows the same window.
TEST(PermissionsCheckWindowTest, CreateThenCheckFromTheCommands) {
    testsupport::Installation inst;
    const std::string drive = inst.file("drive");
    for (const char* name : {"keep.txt", "shared.txt", "etc/cron.d/job"}) {
        testsupport::WriteFile(drive + "/" + name, name);
        ::chmod((drive + "/" + name).c_str(), 0644);
    }
    const permissions::PermissionsMachine machine{
        .mounts = [drive] { return testsupport::FixtureMounts({drive}); }};

    testsupport::CommandRun run(inst);
    frames::RegisterKind(run.frame, permissions::PlugIn(machine));
    run.enterMode(shell::cmd::kPermissionsMode);
    const std::string database = inst.databasePath("perms");

    ASSERT_TRUE(run.create<CPermscreate>("perms"));
    ASSERT_TRUE(inst.sealHolds(database));
    EXPECT_EQ(inst.prompter.texts(), std::vector<std::string>{});

    ::chmod((drive + "/shared.txt").c_str(), 0666);
    QString title;
    std::map<int, std::string> texts;
    QColor changedColour;
    const auto seen = [&](ProgressWindow& check) {
        title = check.windowTitle();
        texts = testsupport::ShownTexts(
            check, {ids::kScanDrive, ids::kScanFile, ids::kScanTotal, ids::kChangedCount});
        for (const QLabel* label : check.findChildren<QLabel*>())
            if (label->text() == "1")
                changedColour = label->palette().color(QPalette::WindowText);
        EXPECT_NE(check.helpButton(), nullptr);
        testsupport::CheckScreenshot(check, {title}, "permissions-check.png");
    };
    ASSERT_TRUE(run.check<CPermscheck>(database, seen, testsupport::CommandRun::Answer::Cancel));
    EXPECT_EQ(title.toStdString(), "Checking All Files In Permissions Database: " + database);
    EXPECT_EQ(texts, (std::map<int, std::string>{{ids::kScanDrive, "Complete."},
                                                 {ids::kScanFile, "Complete."},
                                                 {ids::kScanTotal, "Complete."},
                                                 {ids::kChangedCount, "1"}}));
    EXPECT_EQ(changedColour, QColor(255, 0, 0));
    EXPECT_EQ(inst.prompter.texts(), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(
        session::KindReport::Current(inst.installFolder, session::Kind::Permissions).path()));
    EXPECT_EQ(run.frame.state().m_dbIntegrityText, "");
    EXPECT_EQ(run.frame.state().m_showDbIntegrityIcon, 0);
    EXPECT_TRUE(crypto::FindDatabaseIndexRecord(inst.indexText(), database)->lastChecked);
    // Cancel leaves the mode as it was.
    EXPECT_EQ(testsupport::ShownCommandToolbars(run.frame),
              std::vector<std::string>{"other modes"});

    // The scheduled window pass shows the same window, its Help on the same topic.
    std::vector<std::string> topics;
    run.frame.idleView()->m_openHooks.openHelp = [&topics](const std::string& topic) {
        topics.push_back(topic);
    };
    run.frame.state().m_logIv = crypto::LogIv();
    {
        testsupport::CheckWindowWatch watch(testsupport::KindWindow<CPermscheck>);
        run.frame.kindEntryPoints().of(session::Kind::Permissions).scheduledWindowPass(database);
        EXPECT_EQ(watch.titles, std::vector<std::string>{title.toStdString()});
    }
    EXPECT_EQ(topics, std::vector<std::string>{std::string(
                          session::KindRow(session::Kind::Permissions).checkHelpTopic)});

    // View Report shows the report with its own menu and toolbar until Close Report.
    run.enterMode(shell::cmd::kPermissionsMode);
    ASSERT_TRUE(run.check<CPermscheck>(database));
    ASSERT_NE(dynamic_cast<CPermview*>(run.frame.activeView()), nullptr);
    testsupport::ExpectReportClosesToFileContentsMode(run.frame);
}

} // namespace
