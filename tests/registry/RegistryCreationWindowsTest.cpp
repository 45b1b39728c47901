/*
 * Exercises the registry database's creation and check windows through the Qt event loop. The
 * first test works on a creation window directly; the other two run the program's commands against
 * a temporary installation, then look at the database, the texts in the windows and the rows of
 * the report. A command's results are checked as soon as it returns, so whatever has to act on its
 * windows is handed over beforehand as a callback. Those callbacks copy what they saw into locals
 * of the test.
 */
#include "app/CMainFrame.h"
#include "database/CDatabasescreate.h"
#include "frames/KindPlugIn.h"
#include "registry/CRegcheck.h"
#include "registry/CRegcreate.h"
#include "registry/CRegview.h"
#include "registry/RegistryCreation.h"
#include "registry/RegistryKindEntries.h"
#include "session/ShellCommands.h"
#include "support/Installation.h"
#include "support/gui/CommandRun.h"
#include "support/gui/FrameMenus.h"
#include "support/gui/Screenshot.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

// Runs act on the top-level window of the given class once it is up and ready says so.
template <class Window>
void WhenShown(
    std::function<void(Window&)> act,
    std::function<bool(Window&)> ready = [](Window&) { return true; }) {
    // The timer fires in whichever event loop is running, including one started inside a command,
    // so this has to be called before the command that opens the window.
    QTimer::singleShot(5, [act, ready] {
        // topLevelWidgets returns a copy of the list. Returning straight after act matters,
        // because act may close windows and leave the remaining pointers stale.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<Window*>(w);
                window && window->isVisible() && ready(*window))
                return act(*window);
        // Nothing matched on this round, so the same callables are queued again for 5 ms later. A
        // ready that is false now is simply asked again.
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
    // OK stays disabled while work is in progress; the create test below uses its becoming enabled
    // as the sign of completion.
    EXPECT_FALSE(window.proceedButton()->isEnabled());
    const registry::RegistryCreationFields fields = registry::kCreationWindowFields;
    EXPECT_EQ(window.textColour(fields.notice), QColor(255, 0, 0));
    window.setText(fields.notice, std::string(registry::kLargeValueNotice));
    EXPECT_EQ(window.shownText(fields.notice).toStdString(), registry::kLargeValueNotice);

    // Two presses before the first query show that the flag is no counter: the first checkCancel
    // returns true and clears it, the second returns false.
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
    // This frame writes the database but inst reads it back through sealHolds and databaseText, so
    // both have to hold the same key and vectors.
    frame->state().m_fileKey = inst.frame.m_fileKey;
    frame->state().m_indexIv = inst.frame.m_indexIv;
    frame->state().m_scheduleIv = inst.frame.m_scheduleIv;
    frames::RegisterKind(*frame, registry::PlugIn());
    frame->show();
    frame->RunCommand(shell::cmd::kRegistryMode);

    // Both callbacks are queued before the command runs. Each looks for its own window class, so
    // this one fills in the dialog while the other keeps polling until the creation window exists
    // and is ready.
    WhenShown<CDatabasescreate>([&](CDatabasescreate& dialog) {
        dialog.nameEdit()->setText("machine.reg");
        dialog.locationEdit()->setText(QString::fromStdString(inst.databaseFolder));
        dialog.accept();
    });
    const QString title = QString::fromStdString(std::string(registry::kCreationTitle) + path);
    bool completed = false;
    // The window is already visible while the creation is running, so visibility alone is not
    // enough. The second callable holds act back until OK is enabled; otherwise the "Complete."
    // checks could run halfway through.
    WhenShown<CRegcreate>(
        [&](CRegcreate& window) {
            const registry::RegistryCreationFields fields = registry::kCreationWindowFields;
            EXPECT_EQ(window.windowTitle(), title);
            EXPECT_FALSE(window.markPicture().isNull());
            EXPECT_FALSE(window.cancelButton()->isEnabled());
            for (const int field : {fields.root, fields.key, fields.total})
                EXPECT_EQ(window.shownText(field), "Complete.") << field;
            testsupport::CheckScreenshot(window, {title}, "registry-create.png");
            // Set before the click, and tested after RunCommand, so a run in which the creation
            // window never got ready cannot pass unnoticed.
            completed = true;
            window.proceedButton()->click();
        },
        [](CRegcreate& window) { return window.proceedButton()->isEnabled(); });
    frame->RunCommand(shell::cmd::kCreateDatabase);

    EXPECT_TRUE(completed);
    EXPECT_EQ(inst.prompter.texts(), std::vector<std::string>{});
    EXPECT_TRUE(inst.sealHolds(path));
    const std::string text = inst.databaseText(path);
    // A stored line is path, type and data parted by 0x7F and ended by CR LF. Searching for the
    // whole line, end included, proves that the data is exactly the install folder and not merely
    // starts with it.
    EXPECT_NE(
        text.find("HKEY_CURRENT_USER\\Software\\Darirudizi\\Install Directory\\\x7FREG_SZ\x7F" +
                  inst.installFolder + "\r\n"),
        std::string::npos)
        << text.substr(0, 2000);
}

} // namespace

namespace {

// Gathers the first six columns of a report row: root, path below it, kind of change, type,
// recorded data and data found now.
QStringList RowTexts(const QTreeWidgetItem& row) {
    QStringList texts;
    for (int column = 0; column < 6; ++column)
        texts << row.text(column);
    return texts;
}

// Create, then Check, from the commands in Registry mode over the program's own store: the check
// reports only the value changed in between, and View Report lists it.
TEST(RegistryWindowsTest, CreateThenCheckFromTheCommands) {
    namespace ids = ui::progress_ids;
    testsupport::Installation inst;
    const platform::Registry store; // the one DARIRUDIZI_REGISTRY names, seeded by the installation
    platform::RegKey app;
    ASSERT_EQ(store.createKey(platform::RegRoot::CurrentUser, "Software\\App", app),
              platform::reg::kSuccess);
    // The length is passed because the literal holds NULs; without it the string would end after
    // its first byte. The four bytes are 1 in little-endian order.
    ASSERT_EQ(app.setValue("Count", platform::reg::kDword, std::string("\x01\0\0\0", 4)),
              platform::reg::kSuccess);
    // Seven letters and the terminating NUL make the 8 bytes.
    ASSERT_EQ(app.setValue("Name", platform::reg::kSz, std::string("Checker\0", 8)),
              platform::reg::kSuccess);

    testsupport::CommandRun run(inst);
    frames::RegisterKind(run.frame, registry::PlugIn(store));
    run.enterMode(shell::cmd::kRegistryMode);
    const std::string database = inst.databasePath("settings");

    ASSERT_TRUE(run.create<CRegcreate>("settings"));
    EXPECT_TRUE(inst.sealHolds(database));
    EXPECT_EQ(inst.prompter.texts(), std::vector<std::string>{});

    // Count goes from 1 to 2 after the database was sealed, while Name stays as it was. The check
    // must therefore count one change, with nothing added or removed.
    ASSERT_EQ(app.setValue("Count", platform::reg::kDword, std::string("\x02\0\0\0", 4)),
              platform::reg::kSuccess);
    QString title;
    std::map<int, std::string> texts;
    // The texts are copied out inside the callback, where the window is at hand, and compared once
    // the check has returned.
    ASSERT_TRUE(run.check<CRegcheck>(database, [&](ProgressWindow& check) {
        title = check.windowTitle();
        texts = testsupport::ShownTexts(check, {ids::kRegistryAdded, ids::kRegistryRemoved,
                                                ids::kRegistryChanged, ids::kRegistryRoot,
                                                ids::kRegistryTotal});
    }));
    EXPECT_EQ(title.toStdString(), "Checking Registry Database: " + database);
    EXPECT_EQ(texts, (std::map<int, std::string>{{ids::kRegistryAdded, "0"},
                                                 {ids::kRegistryRemoved, "0"},
                                                 {ids::kRegistryChanged, "1"},
                                                 {ids::kRegistryRoot, "Complete."},
                                                 {ids::kRegistryTotal, "Complete."}}));
    EXPECT_EQ(inst.prompter.texts(), std::vector<std::string>{});

    // The report view has to be the active one by now. The assertions on the pointer and on the
    // row count come first because the next line dereferences both.
    auto* view = dynamic_cast<CRegview*>(run.frame.activeView());
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->listControl()->topLevelItemCount(), 1);
    EXPECT_EQ(RowTexts(*view->listControl()->topLevelItem(0)),
              (QStringList{"HKEY_CURRENT_USER", "Software\\App\\Count", "Changed.", "REG_DWORD",
                           "00000001", "00000002"}));
    testsupport::ExpectReportClosesToFileContentsMode(run.frame);
}

} // namespace
