#include "app/CMainFrame.h"
#include "database/CDatabasescreate.h"
#include "registry/CRegcreate.h"
#include "registry/RegistryKindEntries.h"
#include "registry/RegistryCreation.h"
#include "session/FrameCommands.h"
#include "support/Installation.h"
#include "support/gui/Screenshot.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs act on the top-level window of the given class once it is up and ready says so.
template <class Window>
void WhenShown(
    std::function<void(Window&)> act,
    std::function<bool(Window&)> ready = [](Window&) { return true; }) {
    QTimer::singleShot(5, [act, ready] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<Window*>(w);
                window && window->isVisible() && ready(*window))
                return act(*window);
        WhenShown<Window>(act, ready);
    });
}

// The notice is drawn red; Esc only raises the flag, once, and the window stays.
TEST(RegistryWindowsTest, CreationWindowOnlyRaisesCancel) {
    CRegcreate window;
    EXPECT_EQ(window.windowTitle(), "Creating New Registry Structure Database.");
    window.showProgress();
    EXPECT_EQ(window.helpButton(), nullptr);
    ASSERT_NE(window.proceedButton(), nullptr);
    EXPECT_EQ(window.proceedButton()->text(), "OK");
    EXPECT_FALSE(window.proceedButton()->isEnabled());
    const registry::RegistryCreationFields fields = registry::kCreationWindowFields;
    EXPECT_EQ(window.textColour(fields.notice), QColor(255, 0, 0));
    window.setText(fields.notice, std::string(registry::kLargeValueNotice));
    EXPECT_EQ(window.shownText(fields.notice).toStdString(), registry::kLargeValueNotice);

    QTest::keyClick(&window, Qt::Key_Escape);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.checkCancel());
    EXPECT_FALSE(window.checkCancel());
    EXPECT_TRUE(window.isVisible());
    window.finish();
}

// "Create a Database" in Registry mode: the dialog, then the creation in its window over the
// program's own settings store, which ends complete and waits for OK; the database holds the
// store's lines and is sealed.
TEST(RegistryWindowsTest, CreatingFromTheCreateCommand) {
    testsupport::Installation inst;
    const std::string path = inst.databasePath("machine.reg");
    auto frame = std::make_unique<CMainFrame>(&inst.prompter);
    frame->state().m_fileKey = inst.frame.m_fileKey;
    frame->state().m_indexIv = inst.frame.m_indexIv;
    frame->state().m_scheduleIv = inst.frame.m_scheduleIv;
    registry::RegisterRegistryKind(*frame);
    frame->show();
    frame->RunCommand(frame::cmd::kRegistryMode);

    WhenShown<CDatabasescreate>([&](CDatabasescreate& dialog) {
        dialog.nameEdit()->setText("machine.reg");
        dialog.locationEdit()->setText(QString::fromStdString(inst.databaseFolder));
        dialog.accept();
    });
    const QString title = QString::fromStdString(std::string(registry::kCreationTitle) + path);
    bool completed = false;
    WhenShown<CRegcreate>(
        [&](CRegcreate& window) {
            const registry::RegistryCreationFields fields = registry::kCreationWindowFields;
            EXPECT_EQ(window.windowTitle(), title);
            EXPECT_FALSE(window.markPicture().isNull());
            EXPECT_FALSE(window.cancelButton()->isEnabled());
            for (const int field : {fields.root, fields.key, fields.total})
                EXPECT_EQ(window.shownText(field), "Complete.") << field;
            testsupport::CheckScreenshot(window, {title}, "registry-create.png");
            completed = true;
            window.proceedButton()->click();
        },
        [](CRegcreate& window) { return window.proceedButton()->isEnabled(); });
    frame->RunCommand(frame::cmd::kCreateDatabase);

    EXPECT_TRUE(completed);
    EXPECT_EQ(inst.prompter.texts(), std::vector<std::string>{});
    EXPECT_TRUE(inst.sealHolds(path));
    const std::string text = inst.databaseText(path);
    EXPECT_NE(
        text.find("HKEY_CURRENT_USER\\Software\\Darirudizi\\Install Directory\\\x7FREG_SZ\x7F" +
                  inst.installFolder + "\r\n"),
        std::string::npos)
        << text.substr(0, 2000);
}

} // namespace
