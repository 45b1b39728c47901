#pragma once

#include <QPixmap>
#include <QRect>

class QPainter;

// The pictures of the start-up screen and the about box, drawn here rather than shipped.
namespace artwork {

// The program's emblem: a shield with a check mark, size by size pixels.
QPixmap Emblem(int size);

// The password screen's background: night-blue field, the emblem, the program's name and the
// prompt above the entry field (whose top-left corner is entryTopLeft).
void PaintPasswordBackdrop(QPainter& painter, const QRect& area, const QPoint& entryTopLeft);

// The strip down the right edge that every dialog of the program shows.
void PaintSideStrip(QPainter& painter, const QRect& area);

} // namespace artwork
