#include "database/CreateDatabase.h"
#include "registry/CRegcreate.h"
#include "registry/RegistryCreation.h"
#include "support/Installation.h"
#include "support/gui/Screenshot.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A creation run in its window over the installation's own settings store: the notice is drawn
// red, Esc only raises the flag, and at the end the tick shows, Cancel is greyed out and the
// window waits for OK.
TEST(RegistryWindowsTest, CreationWindowShowsTheWalkAndWaitsForOk) {
    testsupport::Installation f;
    const session::StoreContext context = f.store();
    const std::string path = f.databasePath("machine");
    ASSERT_TRUE(database::CreateDatabasePass({f.databaseFolder, "machine", session::Kind::Registry},
                                             f.openDatabase(), context, f.settings)
                    .created);
    const platform::Registry registry;
    platform::RegKey key;
    ASSERT_EQ(registry.createKey(platform::RegRoot::LocalMachine, "Big", key),
              platform::reg::kSuccess);
    ASSERT_EQ(key.setValue("m", platform::reg::kMultiSz,
                           std::string(registry::kLargeValueBytes + 1, 'm')),
              platform::reg::kSuccess);

    const registry::RegistryCreationFields fields = registry::kCreationWindowFields;
    CRegcreate window;
    EXPECT_EQ(window.windowTitle(), "Creating New Registry Structure Database.");
    window.setWindowTitle(QString::fromStdString(std::string(registry::kCreationTitle) + path));
    window.showProgress();
    EXPECT_EQ(window.helpButton(), nullptr);
    ASSERT_NE(window.proceedButton(), nullptr);
    EXPECT_EQ(window.proceedButton()->text(), "OK");
    EXPECT_FALSE(window.proceedButton()->isEnabled());
    EXPECT_EQ(window.textColour(fields.notice), QColor(255, 0, 0));

    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.checkCancel());
    EXPECT_FALSE(window.checkCancel());
    EXPECT_TRUE(window.isVisible());

    // The finished window, seen from inside the engine's wait for OK.
    std::function<void()> whenComplete = [&] {
        if (!window.proceedButton()->isEnabled()) {
            QTimer::singleShot(5, &window, whenComplete);
            return;
        }
        EXPECT_FALSE(window.markPicture().isNull());
        EXPECT_FALSE(window.cancelButton()->isEnabled());
        for (const int field : {fields.root, fields.key, fields.total})
            EXPECT_EQ(window.shownText(field), "Complete.") << field;
        EXPECT_EQ(window.shownText(fields.notice), "");
        testsupport::CheckScreenshot(
            window, {QString::fromStdString(std::string(registry::kCreationTitle) + path)},
            "registry-create.png");
        window.proceedButton()->click();
    };
    QTimer::singleShot(5, &window, whenComplete);
    const registry::CreationResult result =
        registry::CreateRegistryDatabaseFile(path, {context, f.settings, registry, window});
    EXPECT_EQ(result, registry::CreationResult::Created);
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{});
}

} // namespace
