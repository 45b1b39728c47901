/*
 * Turns a picture number into an icon: three ranges of twelve numbers become cylinders painted in
 * red, green or blue, and the rest take standard icons from the application's style. Each call
 * builds or fetches the icon anew, and a QApplication must exist first.
 */
#include "windows/ListPictures.h"

#include "windows/PictureNumbers.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace {

constexpr int kSize = 16;

// A cylinder standing on the bottom of a 16-pixel picture; level 0 is the flattest of twelve.
QIcon Cylinder(const QColor& colour, int level) {
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const int height = 3 + level; // 3 .. 14 pixels of body
    // The bottom edge stays at y = 14 for every level, so only the top moves: level 0 starts at
    // 11, level 11 at 0.
    const QRectF body(3, kSize - 2 - height, 10, height);
    QLinearGradient shade(body.topLeft(), body.topRight());
    shade.setColorAt(0, colour.lighter(150));
    shade.setColorAt(0.5, colour);
    shade.setColorAt(1, colour.darker(170));
    painter.setPen(colour.darker(200));
    painter.setBrush(shade);
    // The side starts 1.5 pixels down, at the middle of the 3-pixel ellipse drawn afterwards as
    // the lid, which covers the rectangle's top edge.
    painter.drawRect(body.adjusted(0, 1.5, 0, 0));
    painter.setBrush(colour.lighter(170));
    painter.drawEllipse(QRectF(body.left(), body.top(), body.width(), 3));
    return QIcon(pixmap);
}

QIcon Standard(QStyle::StandardPixmap which) {
    return QApplication::style()->standardIcon(which);
}

} // namespace

QIcon ListPicture(int position) {
    using namespace images;
    // Red runs backwards: position 4 gives level 11, the tallest, and 15 gives level 0.
    if (position >= 4 && position <= 15)
        return Cylinder(QColor(200, 30, 30), 15 - position);
    // Green and blue grow with the position: 25 gives level 0 and 36 gives level 11.
    if (position >= 25 && position <= 36)
        return Cylinder(QColor(30, 150, 50), position - 25);
    if (position >= 37 && position <= 48)
        return Cylinder(QColor(40, 70, 200), position - 37);
    switch (position) {
    case kFolder:
    case kFolderInverted:
    case kHeaderFolder:
        return Standard(QStyle::SP_DirIcon);
    case kRootFolder:
        return Standard(QStyle::SP_DriveHDIcon);
    case kWarning:
    case kWarningInverted:
        return Standard(QStyle::SP_MessageBoxWarning);
    default:
        return Standard(QStyle::SP_FileIcon);
    }
}
