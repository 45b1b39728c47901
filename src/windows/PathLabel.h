#pragma once

#include <QLabel>

class QComboBox;

// Long paths in the program's windows. A path has no blank at which a line could break, so shown
// as it is, it makes its window as wide as the path: 4,000 bytes made a dialog 26,016 pixels wide.

// The text with a zero-width space after every "/" and within every run of characters that has no
// place to break, in each word too long for a line, so it wraps instead; WithoutBreakMarks takes
// them out again.
QString WithBreakMarks(const QString& text);
QString WithoutBreakMarks(QString text);

// A value of a dialog shown whole, never cut, its text selectable: the dialog grows to hold it.
QLabel* WholeTextLabel(const QString& text, QWidget* parent = nullptr);
// A line of a path that a dialog shows over several labels, shown whole on one line;
// FitDialogToScreen keeps it one line of the screen.
QLabel* WholePathLineLabel(const QString& text, QWidget& dialog);
// Keeps a dialog that holds all its controls no wider than its screen, with each line of its path
// on one line: the dialog grows to the screen's width, then its font steps down. Only lines too
// long for the screen in the smallest font that stays legible wrap, at their "/".
void FitDialogToScreen(QWidget& dialog, const QList<QLabel*>& pathLines);

// A label for a path (or any text that may be long): it asks for no more than half the screen's
// width and can be made narrow, shows each line that does not fit with its middle elided, and
// keeps the whole text as its tooltip. Its text can be selected with the mouse.
class PathLabel : public QLabel {
    Q_OBJECT

public:
    explicit PathLabel(const QString& text = {}, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }
    // A tooltip that stays whether or not the label is cut (a path shown over several labels gives
    // each the whole path); without one, a cut label's tooltip holds its whole text.
    void setTipText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString full_;
    QString tip_;
};

// A combo box of paths keeps a modest width whatever its entries' length.
void KeepPathComboNarrow(QComboBox* combo);
