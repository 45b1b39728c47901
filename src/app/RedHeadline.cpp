/*
 * Builds the label by changing copies of its font and palette; without a parent, the caller owns
 * it.
 */
#include "app/RedHeadline.h"

#include <QLabel>

QLabel* RedHeadline(const QString& text, QWidget* parent) {
    auto* headline = new QLabel(text, parent);
    QFont bold = headline->font();
    bold.setBold(true);
    headline->setFont(bold);
    QPalette red = headline->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    headline->setPalette(red);
    return headline;
}
