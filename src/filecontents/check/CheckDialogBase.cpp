/*
 * Lays out the frame shared by the check dialogs: a grid for rows above a line of buttons, with a
 * picture strip at the right. Derived constructors fill the grid and the buttons after this
 * constructor has run, so fitting to the screen waits until the dialog is first shown.
 */
#include "filecontents/check/CheckDialogBase.h"

#include "windows/BannerStrip.h"
#include "windows/PathLabel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

CheckDialogBase::CheckDialogBase(QWidget* parent, const QString& caption) : QDialog(parent) {
    setWindowTitle(caption);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* outer = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    m_body = new QGridLayout;
    m_body->setHorizontalSpacing(10);
    m_body->setVerticalSpacing(6);
    left->addLayout(m_body);
    left->addStretch(1);
    left->addSpacing(8);
    m_buttons = new QHBoxLayout;
    left->addLayout(m_buttons);
    outer->addLayout(left, 1);

    // The strip follows the dialog's height rather than setting it.
    auto* strip = new BannerStrip(this);
    strip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    strip->setMinimumHeight(120);
    outer->addWidget(strip);
}

void CheckDialogBase::addNameRows(int row, const QString& label,
                                  const filecontents::NameLines& name, const QPixmap& icon) {
    auto* iconLabel = new QLabel(this);
    iconLabel->setObjectName("icon1200");
    if (!icon.isNull())
        iconLabel->setPixmap(icon.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // The size is fixed even without an icon, so the label and the path keep their place.
    iconLabel->setFixedSize(36, 36);
    m_body->addWidget(iconLabel, row, 0, Qt::AlignTop);
    m_body->addWidget(new QLabel(label, this), row, 1, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    const int ids[3] = {1177, 1178, 1179};
    const QString whole = Text(filecontents::JoinNameLines(name));
    for (int i = 0; i < 3; ++i) {
        QLabel* line = WholePathLineLabel(Text(name[i]), *this);
        line->setObjectName(QString("name%1").arg(ids[i]));
        // Every line carries the complete path as its tip, since each shows only a part of it.
        line->setToolTip(WithBreakMarks(whole));
        lines->addWidget(line);
        m_nameLines.append(line);
        // Empty second and third lines are hidden to take no height; the first stays even when
        // empty.
        if (name[i].empty() && i > 0)
            line->hide();
    }
    m_body->addLayout(lines, row, 2, 1, 3, Qt::AlignTop);
}

void CheckDialogBase::setVisible(bool visible) {
    if (visible && !m_nameLinesFitted) {
        // Set before fitting, so that a further setVisible call during the fit would not start it
        // again. Later shows keep the size the dialog has by then.
        m_nameLinesFitted = true;
        FitDialogToScreen(*this, m_nameLines);
    }
    QDialog::setVisible(visible);
}
