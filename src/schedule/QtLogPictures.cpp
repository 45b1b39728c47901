/*
 * Makes the icon for a log row from its image kind. Most kinds are painted with vector shapes on a
 * small transparent pixmap: coloured discs with a white sign, short text lines, a database drum
 * and a bin. The warning comes from the application's style instead, so a QApplication must exist
 * before icons are asked for.
 */
#include "schedule/QtLogPictures.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>

namespace {

constexpr int kSize = 16;

// Runs draw at once, before returning, so the callers' lambdas may capture their arguments by
// reference.
QIcon Drawn(const std::function<void(QPainter&)>& draw) {
    QPixmap pixmap(kSize, kSize);
    // A new QPixmap holds undefined pixels; without the fill they would show around the shape.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return QIcon(pixmap);
}

// A round mark of a colour with a white sign on it.
QIcon Disc(const QColor& colour, const std::function<void(QPainter&)>& sign) {
    return Drawn([&](QPainter& p) {
        p.setPen(QPen(colour.darker(150), 1));
        p.setBrush(colour);
        // The circle runs from 1.5 to 14.5 and its one-pixel outline from 1 to 15, so nothing is
        // cut off at the edge of the 16-pixel square.
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        // The sign is drawn with the pen set here, so it needs to give only its lines.
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        sign(p);
    });
}

// A row of plain text: a short line on the list's own background.
QIcon TextMark(const QColor& ink) {
    return Drawn([&](QPainter& p) {
        p.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 8), QPointF(12, 8));
    });
}

QIcon Database() {
    return Drawn([](QPainter& p) {
        const QColor body(0x1f, 0x5f, 0xa8);
        p.setPen(QPen(body.darker(160), 1));
        p.setBrush(body);
        p.drawRect(QRectF(3, 4, 10, 9));
        // Centred on the rectangle's bottom edge at y = 13, this ellipse rounds the foot of the
        // drum. The lighter lid is painted last so that it covers the rectangle's top edge at y =
        // 4.
        p.drawEllipse(QRectF(3, 11, 10, 4));
        p.setBrush(body.lighter(150));
        p.drawEllipse(QRectF(3, 2, 10, 4));
    });
}

QIcon Recycled() {
    return Drawn([](QPainter& p) {
        const QColor bin(0x2e, 0x9e, 0x44);
        p.setPen(QPen(bin.darker(150), 1));
        p.setBrush(bin.lighter(140));
        QPainterPath body;
        body.moveTo(3.5, 4.5);
        body.lineTo(12.5, 4.5);
        body.lineTo(11.5, 14.5);
        body.lineTo(4.5, 14.5);
        // Draws the bin's left side: a fill closes an open path by itself, but the outline would
        // lack this line.
        body.closeSubpath();
        p.drawPath(body);
        p.drawLine(QPointF(2.5, 3), QPointF(13.5, 3));
        p.drawLine(QPointF(6.5, 1.5), QPointF(9.5, 1.5));
    });
}

} // namespace

QIcon LogPicture(schedule::LogImage image) {
    switch (image) {
    case schedule::kImageUnchanged:
        return Disc(QColor(0x2e, 0x9e, 0x44), [](QPainter& p) {
            p.drawPolyline(QPolygonF({QPointF(4.5, 8.5), QPointF(7, 11), QPointF(11.5, 5.5)}));
        });
    case schedule::kImageChanged:
        return Disc(QColor(0xd1, 0x3f, 0x4b), [](QPainter& p) {
            p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
            p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
        });
    case schedule::kImageWarning:
        // The style chooses this icon's look and sizes, so it need not match the drawn ones.
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    case schedule::kImagePlain:
        return TextMark(Qt::black);
    case schedule::kImagePlainInverted:
        return TextMark(Qt::white);
    case schedule::kImageDatabase:
        return Database();
    case schedule::kImageAdded:
        return Disc(QColor(0x1f, 0x5f, 0xa8), [](QPainter& p) {
            p.drawLine(QPointF(8, 4.5), QPointF(8, 11.5));
            p.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
        });
    case schedule::kImageRemoved:
        return Disc(QColor(0xf0, 0xa2, 0x02),
                    [](QPainter& p) { p.drawLine(QPointF(4.5, 8), QPointF(11.5, 8)); });
    case schedule::kImageRecycled:
        return Recycled();
    default:
        // A value without a case gets a null icon, which paints nothing.
        return {};
    }
}
