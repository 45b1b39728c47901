/*
 * Shows an engine's message in a modal QMessageBox and hands the button pressed back as an engine
 * answer. The engine's icon, buttons and default answer are mapped to Qt's values, the box runs
 * its own event loop until it closes, and its result is mapped back. The text takes two forms on
 * the way: a shortened one with break marks for the box, and the untouched one for its details.
 */
#include "windows/QtPrompter.h"

#include "windows/PathLabel.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>

namespace {

// Longer lines (a path can have 4,096 bytes) are shown with their middle left out, so that the box
// fits a small screen; the whole text is then in the box's details.
constexpr qsizetype kLongestShownLine = 300;
// The two ends and the three dots stay within the limit: 300 / 2 - 2 = 148, and 148 + 3 + 148 =
// 299, so a line of 301 characters comes out with 299.
constexpr qsizetype kShownEnd = kLongestShownLine / 2 - 2;

// Each line is measured by itself, so a long path loses its middle while the lines around it stay
// whole. Text without an overlong line comes back equal, which is how ask() knows that no details
// are needed.
QString ShownText(const QString& text) {
    QStringList lines = text.split(u'\n');
    for (QString& line : lines) {
        if (line.size() > kLongestShownLine)
            line = line.left(kShownEnd) + "..." + line.right(kShownEnd);
    }
    return lines.join(u'\n');
}

QMessageBox::Icon ToQt(ui::Icon icon) {
    switch (icon) {
    case ui::Icon::Information:
        return QMessageBox::Information;
    case ui::Icon::Warning:
        return QMessageBox::Warning;
    case ui::Icon::Error:
        return QMessageBox::Critical;
    case ui::Icon::Question:
        return QMessageBox::Question;
    case ui::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ToQt(ui::Buttons buttons) {
    switch (buttons) {
    case ui::Buttons::Ok:
        return QMessageBox::Ok;
    case ui::Buttons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case ui::Buttons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case ui::Buttons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case ui::Buttons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    case ui::Buttons::AbortRetryIgnore:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    }
    // Reached only by a value outside the enumeration; the box then still has a button to close
    // it.
    return QMessageBox::Ok;
}

QMessageBox::StandardButton ToQt(ui::Answer answer) {
    switch (answer) {
    case ui::Answer::Ok:
        return QMessageBox::Ok;
    case ui::Answer::Cancel:
        return QMessageBox::Cancel;
    case ui::Answer::Yes:
        return QMessageBox::Yes;
    case ui::Answer::No:
        return QMessageBox::No;
    case ui::Answer::Retry:
        return QMessageBox::Retry;
    case ui::Answer::Abort:
        return QMessageBox::Abort;
    case ui::Answer::Ignore:
        return QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

// The button set is needed only for a result that is none of these buttons, where ui::ClosedAnswer
// picks the answer for that set.
ui::Answer FromQt(int button, ui::Buttons buttons) {
    switch (button) {
    case QMessageBox::Ok:
        return ui::Answer::Ok;
    case QMessageBox::Yes:
        return ui::Answer::Yes;
    case QMessageBox::No:
        return ui::Answer::No;
    case QMessageBox::Retry:
        return ui::Answer::Retry;
    case QMessageBox::Abort:
        return ui::Answer::Abort;
    case QMessageBox::Ignore:
        return ui::Answer::Ignore;
    case QMessageBox::Cancel:
        return ui::Answer::Cancel;
    default:
        return ui::ClosedAnswer(buttons);
    }
}

} // namespace

ui::Answer QtPrompter::ask(const ui::Message& message) {
    const QString caption = message.caption.empty() ? QApplication::applicationName()
                                                    : QString::fromStdString(message.caption);
    // A long path wraps rather than widen the box past the screen; the text can be selected, and
    // what is copied from it loses the marks that let it wrap.
    const QString text = QString::fromStdString(message.text);
    const QString shown = ShownText(text);
    QMessageBox box(ToQt(message.icon), caption, WithBreakMarks(shown), ToQt(message.buttons),
                    parent_);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (shown != text)
        box.setDetailedText(text);
    // Qt ignores a default button that the box does not have, so the message's default answer
    // should be among its buttons.
    box.setDefaultButton(ToQt(message.defaultAnswer));
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Setting the text raises dataChanged again; the second time there are no marks left to
    // remove, the texts are equal and the round ends. With the box as context, the connection ends
    // when the box is destroyed.
    QObject::connect(clipboard, &QClipboard::dataChanged, &box, [clipboard] {
        const QString copied = clipboard->text();
        if (const QString plain = WithoutBreakMarks(copied); plain != copied)
            clipboard->setText(plain);
    });
    return FromQt(box.exec(), message.buttons);
}
