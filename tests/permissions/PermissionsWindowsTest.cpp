#include "database/CreateDatabase.h"
#include "permissions/CPermscreate.h"
#include "permissions/PermissionsCreation.h"
#include "support/FixtureMounts.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/gui/Screenshot.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

namespace ids = ui::progress_ids;

// A creation in its window: the texts and the mark of the window, OK offered only once the
// database is stored, and the window down once OK is pressed.
TEST(PermissionsWindowsTest, CreationRunsInItsWindowUntilOk) {
    testsupport::Installation inst;
    const std::string drive = inst.file("drive");
    testsupport::WriteFile(drive + "/etc/cron.d/job", "* * * * * true\n");
    const platform::MountTable mounts = testsupport::FixtureMounts({drive});
    const session::StoreContext store = inst.store();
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
    for (const char* label : {"Scanning Drive:", "File:", "Total Number Of Files:"}) {
        bool shown = false;
        for (const QLabel* each : window.findChildren<QLabel*>())
            shown = shown || each->text() == label;
        EXPECT_TRUE(shown) << label;
    }

    bool offeredEarly = false;
    bool pictured = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (window.shownText(ids::kScanFile) != "Complete.") {
            offeredEarly = offeredEarly || window.proceedButton()->isEnabled();
            return;
        }
        if (!window.proceedButton()->isEnabled())
            return;
        answer.stop();
        EXPECT_FALSE(window.cancelButton()->isEnabled());
        EXPECT_FALSE(window.markPicture().isNull());
        testsupport::CheckScreenshot(window, {title}, "permissions-create.png");
        pictured = true;
        window.proceedButton()->click();
    });
    answer.start(5);
    EXPECT_EQ(permissions::CreatePermissionsDatabase(made, {store, inst.settings, mounts}, window),
              permissions::CreationResult::Created);
    EXPECT_FALSE(offeredEarly);
    EXPECT_TRUE(pictured);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(inst.sealHolds(made));
    EXPECT_NE(inst.databaseText(made).find(drive + "/etc/cron.d\x7F"), std::string::npos);
    EXPECT_EQ(inst.prompter.texts(), std::vector<std::string>{});
}

} // namespace
