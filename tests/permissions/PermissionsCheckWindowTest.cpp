/*
 * Drives the permissions kind through its menu commands on a fixture machine, from Create to a
 * closed report. Installation supplies the files, database folder and prompter, and CommandRun
 * supplies the frame in which the kind is registered before its mode is entered. Create has to
 * come before the chmod, because the check compares the drive with what was recorded then. The
 * check window is inspected through a callback, and the report view is expected in the frame
 * afterwards.
 */
#include "app/VIVerozave.h"
#include "frames/KindPlugIn.h"
#include "permissions/CPermscheck.h"
#include "permissions/CPermscreate.h"
#include "permissions/CPermview.h"
#include "permissions/PermissionsComparison.h"
#include "permissions/PermissionsKindEntries.h"
#include "session/ShellCommands.h"
#include "support/FixtureMounts.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/gui/CommandRun.h"
#include "support/gui/FrameMenus.h"
#include "support/gui/Screenshot.h"

#include <QLabel>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

namespace {

namespace ids = ui::progress_ids;

// The kind from the menus, on a fixture machine: Create records the drive, a file is chmodded,
// Check counts it in red in CPermscheck, and View Report shows the report with its own menu and
// toolbar until Close Report.
TEST(PermissionsCheckWindowTest, CreateThenCheckFromTheCommands) {
    testsupport::Installation inst;
    const std::string drive = inst.file("drive");
    for (const char* name : {"keep.txt", "shared.txt", "etc/cron.d/job"}) {
        // The explicit chmod fixes the recorded mode whatever the umask is, so the later 0666 is
        // sure to differ.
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
    // Stays an invalid QColor if no label reads "1", so the comparison with red then fails; if
    // several do, the last one found decides.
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
    // Only shared.txt went from 0644 to 0666, so the count is 1 while the other files still match.
    ASSERT_TRUE(run.check<CPermscheck>(database, seen));
    EXPECT_EQ(title.toStdString(), "Checking All Files In Permissions Database: " + database);
    EXPECT_EQ(texts, (std::map<int, std::string>{{ids::kScanDrive, "Complete."},
                                                 {ids::kScanFile, "Complete."},
                                                 {ids::kScanTotal, "Complete."},
                                                 {ids::kChangedCount, "1"}}));
    EXPECT_EQ(changedColour, QColor(255, 0, 0));
    EXPECT_EQ(inst.prompter.texts(), std::vector<std::string>{});
    ASSERT_NE(dynamic_cast<CPermview*>(run.frame.activeView()), nullptr);
    testsupport::ExpectReportClosesToFileContentsMode(run.frame);
}

} // namespace
