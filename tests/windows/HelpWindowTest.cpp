#include "dirstructure/CDirscheck.h"
#include "filecontents/check/CFilechanges.h"
#include "session/DatabaseKind.h"
#include "windows/CHelpWindow.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>
#include <string_view>

namespace {

constexpr char kTopic[] = "filechanges.html";

QPushButton* ButtonOf(const QWidget& window, const QString& text) {
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

std::string Shown(const QRect& rect) {
    return QString("%1,%2 %3x%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height())
        .toStdString();
}

// A click as the window system delivers it, through the window: one that a modal window blocks
// never reaches the button.
void ClickThroughTheWindow(QWidget& top, QPushButton& button) {
    QTest::mouseClick(top.windowHandle(), Qt::LeftButton, {},
                      button.mapTo(&top, button.rect().center()));
    QApplication::processEvents();
}

// Help asked from a window that waits belongs to it, shows its topic clear of that window's
// buttons, and takes input meanwhile: Contents turns to the main page and Close closes it.
void ExpectUsableBesideItsOwner(CHelpWindow* shown, QWidget& owner, std::string_view topic) {
    ASSERT_NE(shown, nullptr);
    QPointer<CHelpWindow> help(shown);
    EXPECT_EQ(help->parentWidget(), &owner);
    EXPECT_EQ(help->currentTopic().toStdString(), topic);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    const QRect helpFrame = help->frameGeometry();
    for (const QPushButton* button : owner.findChildren<QPushButton*>()) {
        if (button->window() != &owner)
            continue; // the help window's own
        const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        EXPECT_FALSE(helpFrame.intersects(onScreen))
            << button->text().toStdString() << " at " << Shown(onScreen) << ", help at "
            << Shown(helpFrame) << ", owner at " << Shown(owner.frameGeometry());
    }

    ClickThroughTheWindow(*help, *ButtonOf(*help, "Contents"));
    EXPECT_EQ(help->currentTopic().toStdString(), "index.html");
    ClickThroughTheWindow(*help, *ButtonOf(*help, "Close"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return help.isNull() || !help->isVisible(); }, 2000));
}

// The check windows are modal without a loop of their own while the check runs. Their Help names
// the main window, as the frames wire it.
TEST(HelpWindowTest, HelpFromAModalProgressWindowIsItsOwnAndTakesInput) {
    QMainWindow main;
    main.setGeometry(20, 20, 300, 200);
    main.show();
    CDirscheck window(&main, false);
    CHelpWindow* help = nullptr;
    window.setHelpHandler(
        [&](const std::string& topic) { help = ShowHelpTopic(&main, {}, topic); });
    window.move(0, 0);
    window.showProgress();
    ASSERT_EQ(QApplication::activeModalWidget(), &window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    window.helpButton()->click();
    ExpectUsableBesideItsOwner(help, window,
                               session::KindRow(session::Kind::DirectoryStructure).checkHelpTopic);
    window.finish();
}

// A window that leaves no side of the screen room for the help window (a wide dialog on a small
// screen): the help window may lie over it, but never over its buttons.
TEST(HelpWindowTest, HelpFromAWindowWithNoRoomBesideItLeavesItsButtonsClear) {
    QMainWindow main;
    main.setGeometry(20, 20, 300, 200);
    main.show();
    QDialog dialog(&main);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Help, &dialog);
    (new QVBoxLayout(&dialog))->addWidget(buttons, 0, Qt::AlignBottom);
    CHelpWindow* help = nullptr;
    QObject::connect(buttons, &QDialogButtonBox::helpRequested, &dialog,
                     [&] { help = ShowHelpTopic(&main, {}, kTopic); });
    bool checked = false;
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // Less than the least the help window shrinks into on every side, and the buttons where
        // a help window in a corner of the screen would lie.
        const QRect screen = dialog.screen()->availableGeometry();
        const int quarter = screen.height() / 4;
        dialog.setGeometry(screen.adjusted(100, quarter, -100, -quarter));
        QApplication::processEvents();
        ClickThroughTheWindow(dialog, *buttons->button(QDialogButtonBox::Help));
        ExpectUsableBesideItsOwner(help, dialog, kTopic);
        checked = true;
        dialog.reject();
    });
    dialog.exec();
    EXPECT_TRUE(checked);
}

// "Changed file details." waits in its own loop; its Help names the main window too.
TEST(HelpWindowTest, HelpFromTheChangedFileDetailsIsItsOwnAndTakesInput) {
    QMainWindow main;
    main.setGeometry(20, 20, 300, 200);
    main.show();
    filecontents::ChangedFileDetails details;
    details.path = "/srv/data/report.txt";
    CFilechanges dialog(details, QIcon(), &main);
    CHelpWindow* help = nullptr;
    dialog.onHelp = [&] { help = ShowHelpTopic(&main, {}, kTopic); };
    bool checked = false;
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.move(0, 0);
        ClickThroughTheWindow(dialog, *ButtonOf(dialog, "Help"));
        ExpectUsableBesideItsOwner(help, dialog, kTopic);
        checked = true;
        dialog.reject();
    });
    dialog.exec();
    EXPECT_TRUE(checked);
}

} // namespace
