/*
 * Draws the emblem, the password screen's backdrop and the side strip, mostly in proportion to the
 * area given. PaintEmblem does the shared work: Emblem runs it on a transparent pixmap, the
 * backdrop calls it directly, and the strip places a pixmap from Emblem. Functions that take a
 * painter save its state and restore it at the end, so the caller's pen, brush and font survive.
 */
#include "app/ShellArtwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace artwork {

namespace {

const QColor kNight(0x0f, 0x22, 0x3d);
const QColor kDeepBlue(0x1d, 0x3f, 0x6e);
const QColor kSteel(0x9d, 0xb3, 0xd3);
const QColor kGold(0xe8, 0xb9, 0x4a);

// Runs clockwise from the middle of the top edge to the point at the bottom and back up the left
// side. The halves mirror each other: matching x fractions add up to 1, such as 0.72 and 0.28 or
// 0.85 and 0.15, so a change on one side needs the same on the other.
QPainterPath ShieldPath(const QRectF& box) {
    const qreal w = box.width(), h = box.height();
    QPainterPath path;
    path.moveTo(box.left() + w * 0.5, box.top());
    path.cubicTo(box.left() + w * 0.72, box.top() + h * 0.08, box.left() + w * 0.9,
                 box.top() + h * 0.1, box.right(), box.top() + h * 0.1);
    path.cubicTo(box.right(), box.top() + h * 0.55, box.left() + w * 0.85, box.top() + h * 0.8,
                 box.left() + w * 0.5, box.bottom());
    path.cubicTo(box.left() + w * 0.15, box.top() + h * 0.8, box.left(), box.top() + h * 0.55,
                 box.left(), box.top() + h * 0.1);
    path.cubicTo(box.left() + w * 0.1, box.top() + h * 0.1, box.left() + w * 0.28,
                 box.top() + h * 0.08, box.left() + w * 0.5, box.top());
    path.closeSubpath();
    return path;
}

void PaintEmblem(QPainter& painter, const QRectF& box) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, QColor(0x3d, 0x6f, 0xb0));
    fill.setColorAt(1, kDeepBlue);
    // The outline is a 24th of the width but at least one pixel; a box 12 wide would otherwise get
    // half a pixel.
    painter.setPen(QPen(kSteel, qMax<qreal>(1.0, box.width() / 24), Qt::SolidLine, Qt::RoundCap,
                        Qt::RoundJoin));
    painter.setBrush(fill);
    painter.drawPath(ShieldPath(box));
    QPainterPath tick;
    tick.moveTo(box.left() + box.width() * 0.28, box.top() + box.height() * 0.5);
    tick.lineTo(box.left() + box.width() * 0.45, box.top() + box.height() * 0.66);
    tick.lineTo(box.left() + box.width() * 0.74, box.top() + box.height() * 0.32);
    painter.setPen(
        QPen(kGold, qMax<qreal>(1.5, box.width() / 9), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // drawPath fills even an open path, so the gradient brush would colour the angle of the tick.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
    painter.restore();
}

} // namespace

QPixmap Emblem(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // The margin leaves room for the half of the outline that falls outside the box: at size 64
    // the box starts 5.12 from the left and the 2.24 wide pen reaches 1.12 beyond it.
    PaintEmblem(painter, QRectF(size * 0.08, size * 0.04, size * 0.84, size * 0.92));
    return pixmap;
}

void PaintPasswordBackdrop(QPainter& painter, const QRect& area, const QPoint& entryTopLeft) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(area.topLeft(), area.bottomLeft());
    sky.setColorAt(0, kDeepBlue);
    sky.setColorAt(1, kNight);
    painter.fillRect(area, sky);

    // A soft glow behind the emblem on the right.
    const QPointF glowCentre(area.left() + area.width() * 0.72, area.top() + area.height() * 0.42);
    QRadialGradient glow(glowCentre, area.height() * 0.45);
    glow.setColorAt(0, QColor(0x4f, 0x86, 0xc6, 110));
    // The same blue at alpha 0, so the glow fades into the sky; beyond the radius this last colour
    // goes on, and filling the whole area changes nothing there.
    glow.setColorAt(1, QColor(0x4f, 0x86, 0xc6, 0));
    painter.fillRect(area, glow);
    const qreal emblemHeight = area.height() * 0.46;
    // The emblem is 0.84 of its height wide, so going back 0.42 and 0.5 of the height centres it
    // on the glow.
    PaintEmblem(painter,
                QRectF(glowCentre.x() - emblemHeight * 0.42, glowCentre.y() - emblemHeight * 0.5,
                       emblemHeight * 0.84, emblemHeight));

    const int left = entryTopLeft.x();
    QFont title(painter.font());
    title.setPixelSize(area.height() / 9);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(Qt::white);
    const QRect titleBox(left, area.top() + area.height() / 10, area.width() / 2,
                         area.height() / 7);
    painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Darirudizi"));

    // The painter's font is the bold title by now, so both size and weight have to be set again;
    // the later fonts do the same.
    QFont subtitle(painter.font());
    subtitle.setPixelSize(qMax(12, area.height() / 32));
    subtitle.setBold(false);
    painter.setFont(subtitle);
    painter.setPen(kSteel);
    painter.drawText(QRect(left, titleBox.bottom() + 4, area.width() / 2, area.height() / 14),
                     Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("Integrity checking for this computer"));

    QFont prompt(painter.font());
    prompt.setPixelSize(qMax(12, area.height() / 34));
    prompt.setBold(true);
    painter.setFont(prompt);
    painter.setPen(Qt::white);
    // Text is aligned to the bottom of a box twice its size that ends just above the entry field:
    // in an area 480 high the font is 14 pixels, and the box starts 30 above the field and is 28
    // high.
    const int promptHeight = prompt.pixelSize() * 2;
    painter.drawText(
        QRect(left, entryTopLeft.y() - promptHeight - 2, area.width() / 2, promptHeight),
        Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Please enter your password:"));

    painter.setPen(QPen(QColor(0x9d, 0xb3, 0xd3, 90), 1));
    painter.drawLine(area.left() + 12, area.bottom() - 28, area.right() - 12, area.bottom() - 28);
    QFont small(painter.font());
    small.setPixelSize(11);
    small.setBold(false);
    painter.setFont(small);
    painter.setPen(kSteel);
    painter.drawText(QRect(area.left() + 12, area.bottom() - 24, area.width() - 24, 20),
                     Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Darirudizi Version 1.4"));
    painter.restore();
}

void PaintSideStrip(QPainter& painter, const QRect& area) {
    painter.save();
    QLinearGradient strip(area.topLeft(), area.bottomLeft());
    strip.setColorAt(0, kDeepBlue);
    strip.setColorAt(1, kNight);
    painter.fillRect(area, strip);
    // Leaves 4 pixels at each side, up to a size of 64: a strip 60 wide gets a 52 pixel emblem,
    // and one of 16 or less gets none.
    const int size = qMin(area.width() - 8, 64);
    if (size > 8)
        painter.drawPixmap(area.left() + (area.width() - size) / 2, area.top() + 12, Emblem(size));
    painter.restore();
}

} // namespace artwork
