#pragma once

#include "filecontents/check/CheckTexts.h"

#include <QDialog>

class QGridLayout;
class QHBoxLayout;
class QLabel;

// What the three dialogs of a check share: the picture strip along the right edge, the icon at
// the left of the first line and a path shown on three one-line texts.
class CheckDialogBase : public QDialog {
    Q_OBJECT

public:
    explicit CheckDialogBase(QWidget* parent, const QString& caption);

    // Fits the dialog and its path's lines to the screen once, when it holds all its controls.
    void setVisible(bool visible) override;

protected:
    // The area left of the strip, where each dialog lays out its own rows.
    QGridLayout* body() const { return m_body; }
    QHBoxLayout* buttonRow() const { return m_buttons; }
    // Adds the icon, the label ("File name:", "Database:") and the three lines in the given row.
    void addNameRows(int row, const QString& label, const filecontents::NameLines& name,
                     const QPixmap& icon);
    static QString Text(const std::string& text) { return QString::fromStdString(text); }

private:
    QGridLayout* m_body;
    QHBoxLayout* m_buttons;
    QList<QLabel*> m_nameLines;
    bool m_nameLinesFitted = false;
};
