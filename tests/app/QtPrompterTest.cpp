#include "windows/QtPrompter.h"

#include "windows/PathLabel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A message naming a path of 4,000 bytes with no blank in it: the box stays on the screen with its
// buttons inside, and the whole path can still be read and selected (in the box's details).
TEST(QtPrompter, AMessageWithALongPathStaysOnTheScreen) {
    const std::string path = "/srv/" + std::string(3995, 'p');
    const std::string text = "Couldn't restore " + path + "\nReason: InvalidFile.";
    QRect box, available;
    std::vector<QRect> buttons;
    QString shown, details, copied;
    bool selectable = false;
    QTimer::singleShot(0, [&] {
        auto* message = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(message, nullptr);
        box = message->frameGeometry();
        available = message->screen()->availableGeometry();
        for (QAbstractButton* button : message->buttons())
            buttons.push_back(QRect(button->mapTo(message, QPoint(0, 0)), button->size()));
        for (QLabel* label : message->findChildren<QLabel*>()) {
            if (label->objectName() != "qt_msgbox_label")
                continue;
            shown = label->text();
            selectable = label->textInteractionFlags() & Qt::TextSelectableByMouse;
        }
        details = message->detailedText();
        // Text copied from the box is the path itself, without the marks that let it wrap.
        QGuiApplication::clipboard()->setText(WithBreakMarks(QString::fromStdString(path)));
        QApplication::processEvents();
        copied = QGuiApplication::clipboard()->text();
        message->button(QMessageBox::No)->click();
    });
    QtPrompter prompter;
    EXPECT_EQ(prompter.askYesNo(text, ui::Icon::Warning), ui::Answer::No);

    EXPECT_LE(box.width(), available.width());
    EXPECT_LE(box.height(), available.height());
    ASSERT_GE(buttons.size(), 2u); // Yes and No, and the details' button
    for (const QRect& button : buttons)
        EXPECT_TRUE(QRect(QPoint(0, 0), box.size()).contains(button)) << button.x();
    EXPECT_TRUE(selectable);
    EXPECT_TRUE(WithoutBreakMarks(shown).startsWith("Couldn't restore /srv/ppp"));
    EXPECT_TRUE(WithoutBreakMarks(shown).endsWith("ppp\nReason: InvalidFile."));
    EXPECT_EQ(details.toStdString(), text);
    EXPECT_EQ(copied.toStdString(), path);
}

} // namespace
