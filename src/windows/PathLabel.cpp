#include "windows/PathLabel.h"

#include <QComboBox>
#include <QLayout>
#include <QScreen>
#include <QStringList>

namespace {

constexpr QChar kBreakMark(0x200B);
// Words longer than this get places to break, at most this far apart.
constexpr qsizetype kLongestWord = 80;
constexpr int kLongestRun = 40;
// What a path label shows before it elides, in average characters.
constexpr int kNarrowestChars = 16;
constexpr int kComboChars = 48;
// A dialog's font steps down to this size, half a point at a time, before a path's line wraps.
constexpr qreal kSmallestDialogPoints = 7.0;
constexpr qreal kDialogPointStep = 0.5;
// What a window manager's frame may add to a dialog's width.
constexpr int kWindowFrameAllowance = 16;

// The width of the widest line in that font.
int WidestLine(const QList<QLabel*>& lines, const QFont& font) {
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QLabel* line : lines)
        widest = std::max(widest, metrics.size(0, line->text()).width());
    return widest;
}

} // namespace

QString WithBreakMarks(const QString& text) {
    QString marked;
    marked.reserve(text.size() + text.size() / 8);
    qsizetype at = 0;
    while (at < text.size()) {
        // A word at a time: one short enough to fit a line is left as it is.
        qsizetype end = at;
        while (end < text.size() && !text[end].isSpace())
            ++end;
        const QStringView word = QStringView(text).mid(at, end - at);
        if (word.size() <= kLongestWord) {
            marked += word;
        } else {
            int run = 0;
            for (const QChar c : word) {
                if (run == kLongestRun) {
                    marked += kBreakMark;
                    run = 0;
                }
                marked += c;
                ++run;
                if (c == u'/') {
                    marked += kBreakMark;
                    run = 0;
                }
            }
        }
        for (at = end; at < text.size() && text[at].isSpace(); ++at)
            marked += text[at];
    }
    return marked;
}

QString WithoutBreakMarks(QString text) {
    return text.remove(kBreakMark);
}

QLabel* WholeTextLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLabel* WholePathLineLabel(const QString& text, QWidget& dialog) {
    return WholeTextLabel(text, &dialog);
}

void FitDialogToScreen(QWidget& dialog, const QList<QLabel*>& pathLines) {
    const QScreen* screen = dialog.screen();
    if (!screen)
        return;
    const int room = screen->availableGeometry().width() - kWindowFrameAllowance;
    // The width the dialog asks for, with no size kept from before a change of font.
    const auto width = [&dialog] {
        if (QLayout* layout = dialog.layout()) {
            layout->invalidate();
            layout->activate();
        }
        return dialog.sizeHint().width();
    };
    QFont font = dialog.font();
    while (width() > room && font.pointSizeF() > 0 &&
           font.pointSizeF() - kDialogPointStep >= kSmallestDialogPoints) {
        font.setPointSizeF(font.pointSizeF() - kDialogPointStep);
        dialog.setFont(font);
    }
    const int wanted = width();
    if (wanted <= room || pathLines.isEmpty())
        return;
    // The room the rest of the dialog leaves the lines.
    const int lineRoom = std::max(0, room - (wanted - WidestLine(pathLines, font)));
    for (QLabel* line : pathLines) {
        line->setText(WithBreakMarks(line->text()));
        line->setWordWrap(true);
        line->setMinimumWidth(lineRoom);
    }
    width();
}

PathLabel::PathLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFullText(text);
}

void PathLabel::setFullText(const QString& text) {
    full_ = text;
    // Until a layout gives the label its width, it holds the whole text.
    if (isVisible())
        elide();
    else
        setText(full_);
    updateGeometry();
}

void PathLabel::setTipText(const QString& text) {
    tip_ = text;
    setToolTip(WithBreakMarks(tip_));
}

QSize PathLabel::sizeHint() const {
    int widest = 0;
    for (const QString& line : full_.split(u'\n'))
        widest = std::max(widest, fontMetrics().horizontalAdvance(line));
    const int half = screen() ? screen()->availableGeometry().width() / 2 : widest;
    const QMargins margins = contentsMargins();
    return {std::min(widest, half) + margins.left() + margins.right(), QLabel::sizeHint().height()};
}

QSize PathLabel::minimumSizeHint() const {
    return {fontMetrics().averageCharWidth() * kNarrowestChars, QLabel::minimumSizeHint().height()};
}

void PathLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void PathLabel::elide() {
    const int room = contentsRect().width();
    QStringList lines = full_.split(u'\n');
    for (QString& line : lines)
        line = fontMetrics().elidedText(line, Qt::ElideMiddle, room);
    const QString shown = lines.join(u'\n');
    if (shown == text())
        return;
    setText(shown);
    // What is cut is in the tooltip, marked so that the tip wraps rather than leave the screen.
    if (tip_.isEmpty())
        setToolTip(shown == full_ ? QString() : WithBreakMarks(full_));
}

void KeepPathComboNarrow(QComboBox* combo) {
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(kComboChars);
}
