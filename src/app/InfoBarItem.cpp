/*
 * Passes an info bar item's painting and clicks on to the frame under the item's id. A left press
 * on a clickable item draws it pressed, and the release draws it normal again and may run the
 * command.
 */
#include "app/InfoBarItem.h"

#include "app/CMainFrame.h"

#include <QMouseEvent>
#include <QPainter>

InfoBarItem::InfoBarItem(CMainFrame& frame, int id, bool clickable, QWidget* parent)
    : QWidget(parent), m_frame(frame), m_id(id), m_clickable(clickable) {
    if (clickable)
        setCursor(Qt::PointingHandCursor);
}

void InfoBarItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_frame.OnDrawItem(m_id, painter, rect(), m_pressed);
}

void InfoBarItem::mousePressEvent(QMouseEvent* event) {
    if (!m_clickable || event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    update();
}

void InfoBarItem::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_clickable || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    update();
    // Letting go outside the item cancels the click: it is redrawn, but no command runs.
    if (rect().contains(event->position().toPoint()))
        m_frame.RunCommand(m_id);
}
