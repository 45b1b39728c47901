/*
 * Draws the marks as vector shapes on a transparent square pixmap, with every coordinate and pen
 * width a fraction of the side, so the same proportions serve any size.
 */
#include "filecontents/check/CheckMarks.h"

#include <QPainter>
#include <QPainterPath>

namespace checkmarks {

QPixmap MarkPixmap(Mark mark, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The side as a qreal keeps the divisions below fractional: 20 / 7 gives a pen of about 2.86,
    // where the int would give 2.
    const qreal s = size;
    switch (mark) {
    case Mark::Tick: {
        painter.setPen(QPen(kBlue, s / 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath path;
        path.moveTo(s * 0.18, s * 0.55);
        path.lineTo(s * 0.42, s * 0.78);
        path.lineTo(s * 0.84, s * 0.22);
        painter.drawPath(path);
        break;
    }
    case Mark::Cross:
        painter.setPen(QPen(kRed, s / 7, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(s * 0.22, s * 0.22), QPointF(s * 0.78, s * 0.78));
        painter.drawLine(QPointF(s * 0.78, s * 0.22), QPointF(s * 0.22, s * 0.78));
        break;
    case Mark::Warning: {
        QPainterPath triangle;
        triangle.moveTo(s * 0.5, s * 0.06);
        triangle.lineTo(s * 0.96, s * 0.92);
        triangle.lineTo(s * 0.04, s * 0.92);
        triangle.closeSubpath();
        painter.setPen(QPen(QColor(120, 90, 0), s / 16));
        painter.setBrush(QColor(255, 220, 0));
        painter.drawPath(triangle);
        // Drawn after the filled triangle, which would otherwise cover the stroke and dot. The
        // round cap makes the single point a dot as wide as the stroke.
        painter.setPen(QPen(Qt::black, s / 9, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(s * 0.5, s * 0.36), QPointF(s * 0.5, s * 0.64));
        painter.drawPoint(QPointF(s * 0.5, s * 0.79));
        break;
    }
    }
    return pixmap;
}

} // namespace checkmarks
