// Draws the program's pictures, icons and cursors into resources/ and writes resources/icons.qrc,
// which names each file by the resource number the program asks for.
//
//   g++ -std=c++20 -fPIC DrawPictures.cpp $(pkg-config --cflags --libs Qt6Gui) -o draw-pictures
//   QT_QPA_PLATFORM=offscreen ./draw-pictures <resources folder>
//
// Everything is drawn with QPainter from simple shapes, so the pictures can be redrawn at will.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>
#include <QtMath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// A restrained palette: a deep blue for the program, teal for checking, and signal colours.
const QColor kInk(0x24, 0x33, 0x47);
const QColor kBlue(0x1f, 0x5f, 0xa8);
const QColor kSky(0x4a, 0x90, 0xd9);
const QColor kTeal(0x17, 0x9c, 0x8c);
const QColor kGreen(0x2e, 0x9e, 0x44);
const QColor kRed(0xd1, 0x3f, 0x4b);
const QColor kAmber(0xf0, 0xa2, 0x02);
const QColor kPaper(0xfb, 0xfc, 0xfe);
const QColor kGrey(0x8a, 0x94, 0xa3);

// Set once by main from the command line before the first Save, and read from then on both by Save
// and for the place of icons.qrc, so drawing anything earlier would write to paths starting at the
// root.
QString gRoot;
// Both parts are relative: the alias is the name the resource gets under the prefix "/", the file
// is its path below gRoot. Since icons.qrc is itself written into gRoot, the resource compiler
// finds the files from there.
struct QrcEntry {
    QString alias;
    QString file;
};
// Filled in drawing order by Save, and directly by main where a second number shares a picture
// already drawn. It must be complete before main writes icons.qrc, its one reader.
std::vector<QrcEntry> gEntries;

// A new QImage holds uninitialised memory, so the fill is what makes the parts no glyph touches
// transparent instead of noise.
QImage Blank(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Writes one PNG below gRoot and records its alias for icons.qrc in the same step, so a picture
// drawn through here needs no separate registration.
void Save(const QImage& image, const QString& file, const QString& alias) {
    const QString path = gRoot + "/" + file;
    // QImage::save does not create folders, so the parent path is made first; mkpath also succeeds
    // when the folder is already there, which lets a run repeat over an earlier one.
    QDir().mkpath(QFileInfo(path).path());
    if (!image.save(path, "PNG"))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    gEntries.push_back({alias, file});
}

using Painter = std::function<void(QPainter&, const QRectF&)>;

// Calls the painter afresh at the final pixel size instead of scaling one master picture. Glyphs
// therefore take all their coordinates as fractions of the side, and stroke widths can be held at
// a visible minimum at 16 pixels.
QImage Render(int w, int h, const Painter& paint) {
    QImage image = Blank(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paint(p, QRectF(0, 0, w, h));
    return image;
}

// ---- Glyphs, drawn into a square of side s at the origin -----------------------------------

QPen Stroke(const QColor& colour, qreal s, qreal weight = 1.0) {
    // Width grows with the side but never falls below one pixel. With weight 0.8, a side of 16
    // gives 0.8, raised to 1.0, while a side of 32 gives 1.6. Without the floor, thin outlines
    // would fade in the small toolbar faces.
    QPen pen(colour, qMax(1.0, s / 16.0 * weight));
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// Builds the side wall as one closed path and lays a lighter ellipse on top as the lid. The height
// h includes half an ellipse at either end, so the straight walls run only from top + e/2 to top +
// h - e/2, where the arcs meet them.
void Cylinder(QPainter& p, qreal s, const QColor& colour) {
    const qreal x = s * 0.18, w = s * 0.64, top = s * 0.14, h = s * 0.72, e = s * 0.16;
    QPainterPath body;
    body.moveTo(x, top + e / 2);
    body.lineTo(x, top + h - e / 2);
    // Path arcs take degrees, counter-clockwise when positive: from 180, the left end, through the
    // lowest point to the right end. The other arc sweeps -180 from the right end, along the front
    // edge of the lid, and ends where the path began, so no closing line is needed.
    body.arcTo(QRectF(x, top + h - e, w, e), 180, 180);
    body.lineTo(x + w, top + e / 2);
    body.arcTo(QRectF(x, top, w, e), 0, -180);
    QLinearGradient fill(x, 0, x + w, 0);
    fill.setColorAt(0, colour.lighter(140));
    fill.setColorAt(0.5, colour);
    fill.setColorAt(1, colour.darker(130));
    p.setPen(Stroke(colour.darker(160), s, 0.8));
    p.setBrush(fill);
    p.drawPath(body);
    p.setBrush(colour.lighter(165));
    p.drawEllipse(QRectF(x, top, w, e));
    // The bands are open arcs; with a brush still set, drawPath would fill the area between each
    // arc and its chord.
    p.setBrush(Qt::NoBrush);
    for (qreal band : {0.38, 0.62}) {
        QPainterPath line;
        // Puts the path at the arc's left end first. An arcTo on an empty path would draw a line
        // from the origin to that point.
        line.arcMoveTo(QRectF(x, top + h * band - e / 2, w, e), 180);
        line.arcTo(QRectF(x, top + h * band - e / 2, w, e), 180, 180);
        p.drawPath(line);
    }
}

// The page rectangle is given as fractions of s, but the fold is a fixed 0.16 of s whatever the
// page's size, so the smaller pages in a stack keep the same corner. It leaves the pen in the edge
// colour and the brush in the fold's grey.
void Document(QPainter& p, qreal s, const QColor& edge, qreal x = 0.2, qreal y = 0.1,
              qreal w = 0.56, qreal h = 0.78) {
    const QRectF r(s * x, s * y, s * w, s * h);
    const qreal fold = s * 0.16;
    QPainterPath page;
    page.moveTo(r.left(), r.top());
    page.lineTo(r.right() - fold, r.top());
    page.lineTo(r.right(), r.top() + fold);
    page.lineTo(r.right(), r.bottom());
    page.lineTo(r.left(), r.bottom());
    page.closeSubpath();
    p.setPen(Stroke(edge, s, 0.9));
    p.setBrush(kPaper);
    p.drawPath(page);
    p.setBrush(QColor(0xdd, 0xe5, 0xef));
    // Left open on purpose of its shape: filling closes it by itself, while the stroke skips the
    // diagonal, which the page outline has already drawn.
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    p.drawPath(corner);
}

void TextLines(QPainter& p, qreal s, qreal x, qreal y, qreal w, int lines, const QColor& c) {
    p.setPen(Stroke(c, s, 0.9));
    for (int i = 0; i < lines; ++i)
        p.drawLine(QPointF(s * x, s * (y + i * 0.12)),
                   QPointF(s * (x + w - (i % 2) * 0.08), s * (y + i * 0.12)));
}

// The back with its tab goes down first and the front covers its lower part. When open, the front
// is a slanted flap reaching out to 0.98 of the side instead of a rounded panel, so the two states
// differ in outline even at 16 pixels.
void Folder(QPainter& p, qreal s, const QColor& colour, bool open = false) {
    QPainterPath back;
    back.moveTo(s * 0.1, s * 0.25);
    back.lineTo(s * 0.38, s * 0.25);
    back.lineTo(s * 0.46, s * 0.34);
    back.lineTo(s * 0.9, s * 0.34);
    back.lineTo(s * 0.9, s * 0.82);
    back.lineTo(s * 0.1, s * 0.82);
    back.closeSubpath();
    p.setPen(Stroke(colour.darker(150), s, 0.8));
    p.setBrush(colour.darker(110));
    p.drawPath(back);
    QPainterPath front;
    if (open) {
        front.moveTo(s * 0.2, s * 0.45);
        front.lineTo(s * 0.98, s * 0.45);
        front.lineTo(s * 0.86, s * 0.82);
        front.lineTo(s * 0.1, s * 0.82);
    } else {
        front.addRoundedRect(QRectF(s * 0.1, s * 0.4, s * 0.8, s * 0.42), s * 0.04, s * 0.04);
    }
    QLinearGradient fill(0, s * 0.4, 0, s * 0.82);
    fill.setColorAt(0, colour.lighter(130));
    fill.setColorAt(1, colour);
    p.setBrush(fill);
    p.drawPath(front);
}

// Centre and radius are fractions of s, which lets the same clock serve as a whole face, as the
// shrunken partner of a mark, or on a screen. The hands are sized from the radius, but the pens
// from s, so a small clock has relatively heavier lines.
void Clock(QPainter& p, qreal s, const QColor& rim, qreal cx = 0.5, qreal cy = 0.5,
           qreal r = 0.38) {
    const QPointF c(s * cx, s * cy);
    p.setPen(Stroke(rim.darker(140), s, 1.0));
    QRadialGradient face(c, s * r);
    face.setColorAt(0, Qt::white);
    face.setColorAt(1, QColor(0xe6, 0xee, 0xf7));
    p.setBrush(face);
    p.drawEllipse(c, s * r, s * r);
    p.setPen(Stroke(kInk, s, 1.1));
    p.drawLine(c, c + QPointF(0, -s * r * 0.7));
    p.drawLine(c, c + QPointF(s * r * 0.5, s * r * 0.1));
}

// Marks a face as adding or removing. It must be drawn after the glyph, since it covers the lower
// right corner: centre 0.74 plus radius 0.24 ends at 0.98 of the side, just inside the picture.
// The horizontal bar serves both signs, and only plus gets the upright one.
void Badge(QPainter& p, qreal s, bool plus) {
    const QColor colour = plus ? kGreen : kRed;
    const QPointF c(s * 0.74, s * 0.74);
    const qreal r = s * 0.24;
    p.setPen(Stroke(colour.darker(140), s, 0.7));
    p.setBrush(colour);
    p.drawEllipse(c, r, r);
    p.setPen(Stroke(Qt::white, s, 1.6));
    p.drawLine(c - QPointF(r * 0.55, 0), c + QPointF(r * 0.55, 0));
    if (plus)
        p.drawLine(c - QPointF(0, r * 0.55), c + QPointF(0, r * 0.55));
}

// Walks once round the circle in sixteen equal sectors, alternating between the full radius and
// 0.78 of it. Here r stays a fraction until it is multiplied by s with the direction vector.
void Gear(QPainter& p, qreal s, const QColor& colour, qreal cx = 0.5, qreal cy = 0.5,
          qreal r = 0.36) {
    const QPointF c(s * cx, s * cy);
    QPainterPath gear;
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        // Each sector is 180/8 = 22.5 degrees wide: sector 0 runs from 0 to 22.5 at the full
        // radius, sector 1 from 22.5 to 45 at 0.78 of it. The line from one sector's end to the
        // next one's start, at the same angle but another radius, is the flank of a tooth.
        const qreal a0 = (i * M_PI) / teeth;
        const qreal a1 = ((i + 1) * M_PI) / teeth;
        const qreal rr = (i % 2 == 0) ? r : r * 0.78;
        const QPointF p0 = c + QPointF(qCos(a0) * rr, qSin(a0) * rr) * s;
        const QPointF p1 = c + QPointF(qCos(a1) * rr, qSin(a1) * rr) * s;
        if (i == 0)
            gear.moveTo(p0);
        else
            gear.lineTo(p0);
        gear.lineTo(p1);
    }
    // The last sector ends at 360 degrees on the smaller radius and the first began at 0 on the
    // larger, so the closing line is the one flank still open.
    gear.closeSubpath();
    gear.addEllipse(c, s * r * 0.32, s * r * 0.32);
    // With odd-even filling the circle inside the outline becomes a real hole, through which
    // whatever lies behind the gear shows.
    gear.setFillRule(Qt::OddEvenFill);
    p.setPen(Stroke(colour.darker(150), s, 0.7));
    p.setBrush(colour);
    p.drawPath(gear);
}

void Key(QPainter& p, qreal s, const QColor& colour) {
    p.setPen(Stroke(colour.darker(150), s, 0.8));
    p.setBrush(colour);
    p.drawEllipse(QPointF(s * 0.3, s * 0.5), s * 0.18, s * 0.18);
    p.drawRect(QRectF(s * 0.44, s * 0.45, s * 0.46, s * 0.1));
    p.drawRect(QRectF(s * 0.72, s * 0.55, s * 0.07, s * 0.14));
    p.drawRect(QRectF(s * 0.82, s * 0.55, s * 0.07, s * 0.1));
    // The hole is painted white, not cut out, so it stays white on any background, unlike the
    // gear's.
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(s * 0.26, s * 0.5), s * 0.06, s * 0.06);
}

// Draws the lock in a smaller square inside the glyph's: ox and oy are the offset as fractions of
// the full side, k the scale. The offset is applied before the scale, so it is not itself shrunk.
// Pen widths shrink with k, and restore gives the caller its own transform, pen and brush back.
void Padlock(QPainter& p, qreal s, const QColor& colour, qreal ox = 0, qreal oy = 0, qreal k = 1) {
    p.save();
    p.translate(s * ox, s * oy);
    p.scale(k, k);
    p.setPen(Stroke(kInk, s, 1.6));
    p.setBrush(Qt::NoBrush);
    // QPainter::drawArc counts in sixteenths of a degree, unlike the path arcs, which take whole
    // degrees. This is the upper half of the shackle's ellipse; the two short lines carry it down
    // into the body.
    p.drawArc(QRectF(s * 0.32, s * 0.16, s * 0.36, s * 0.4), 0, 180 * 16);
    p.drawLine(QPointF(s * 0.32, s * 0.36), QPointF(s * 0.32, s * 0.46));
    p.drawLine(QPointF(s * 0.68, s * 0.36), QPointF(s * 0.68, s * 0.46));
    p.setPen(Stroke(colour.darker(150), s, 0.8));
    QLinearGradient fill(0, s * 0.44, 0, s * 0.88);
    fill.setColorAt(0, colour.lighter(130));
    fill.setColorAt(1, colour);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(s * 0.22, s * 0.44, s * 0.56, s * 0.44), s * 0.06, s * 0.06);
    p.setBrush(kInk);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(s * 0.5, s * 0.62), s * 0.05, s * 0.05);
    p.restore();
}

// Four curves run clockwise from the top centre and come back to it. The left half repeats the
// right half's x values mirrored about 0.5, such as 0.86 and 0.14, or 0.74 and 0.26, so a change
// to one side needs its counterpart.
void Shield(QPainter& p, qreal s, const QColor& colour) {
    QPainterPath shield;
    shield.moveTo(s * 0.5, s * 0.08);
    shield.cubicTo(s * 0.68, s * 0.16, s * 0.8, s * 0.16, s * 0.86, s * 0.16);
    shield.cubicTo(s * 0.86, s * 0.56, s * 0.74, s * 0.78, s * 0.5, s * 0.93);
    shield.cubicTo(s * 0.26, s * 0.78, s * 0.14, s * 0.56, s * 0.14, s * 0.16);
    shield.cubicTo(s * 0.2, s * 0.16, s * 0.32, s * 0.16, s * 0.5, s * 0.08);
    QLinearGradient fill(0, 0, s, s);
    fill.setColorAt(0, colour.lighter(140));
    fill.setColorAt(1, colour.darker(120));
    p.setPen(Stroke(colour.darker(170), s, 0.9));
    p.setBrush(fill);
    p.drawPath(shield);
}

// The factor k thins or thickens the stroke only; the mark keeps its size. The shift is in picture
// units, so callers multiply it by s themselves.
void Tick(QPainter& p, qreal s, const QColor& colour, qreal k = 1.0, QPointF at = {0, 0}) {
    p.setPen(Stroke(colour, s, 2.2 * k));
    p.setBrush(Qt::NoBrush);
    QPainterPath tick;
    tick.moveTo(at + QPointF(s * 0.3, s * 0.52));
    tick.lineTo(at + QPointF(s * 0.44, s * 0.66));
    tick.lineTo(at + QPointF(s * 0.72, s * 0.36));
    p.drawPath(tick);
}

// The handle goes first so that the lens rim covers its round inner end. The lens is partly
// transparent, so a glyph drawn before it still shows through.
void Magnifier(QPainter& p, qreal s, const QColor& colour) {
    p.setPen(Stroke(kInk, s, 2.0));
    p.drawLine(QPointF(s * 0.66, s * 0.66), QPointF(s * 0.9, s * 0.9));
    p.setPen(Stroke(colour.darker(150), s, 1.2));
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QPointF(s * 0.5, s * 0.5), s * 0.22, s * 0.22);
}

// Relies on painting order: the body hides the lower edge of the feeding sheet, and the printed
// sheet then lies over the body, from 0.6 down past the body's end at 0.7.
void Printer(QPainter& p, qreal s) {
    p.setPen(Stroke(kInk, s, 0.8));
    p.setBrush(kPaper);
    p.drawRect(QRectF(s * 0.28, s * 0.1, s * 0.44, s * 0.3));
    QLinearGradient body(0, s * 0.35, 0, s * 0.72);
    body.setColorAt(0, QColor(0xb8, 0xc4, 0xd2));
    body.setColorAt(1, QColor(0x7a, 0x88, 0x9a));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(s * 0.12, s * 0.36, s * 0.76, s * 0.34), s * 0.05, s * 0.05);
    p.setBrush(kPaper);
    p.drawRect(QRectF(s * 0.28, s * 0.6, s * 0.44, s * 0.3));
    TextLines(p, s, 0.34, 0.7, 0.3, 2, kGrey);
    // TextLines has left its grey pen set, which would otherwise ring the small lamp.
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawEllipse(QPointF(s * 0.78, s * 0.46), s * 0.035, s * 0.035);
}

void Trash(QPainter& p, qreal s) {
    p.setPen(Stroke(kInk, s, 0.8));
    QLinearGradient body(s * 0.22, 0, s * 0.78, 0);
    body.setColorAt(0, QColor(0xc9, 0xd3, 0xde));
    body.setColorAt(1, QColor(0x8d, 0x9a, 0xab));
    p.setBrush(body);
    QPainterPath can;
    can.moveTo(s * 0.24, s * 0.3);
    can.lineTo(s * 0.76, s * 0.3);
    can.lineTo(s * 0.7, s * 0.9);
    can.lineTo(s * 0.3, s * 0.9);
    can.closeSubpath();
    p.drawPath(can);
    p.drawRoundedRect(QRectF(s * 0.16, s * 0.2, s * 0.68, s * 0.1), s * 0.03, s * 0.03);
    p.drawRect(QRectF(s * 0.4, s * 0.12, s * 0.2, s * 0.08));
    p.setPen(Stroke(kInk.lighter(150), s, 0.7));
    // The ribs use a lighter ink and are drawn last, over the can's gradient.
    for (qreal x : {0.4, 0.5, 0.6})
        p.drawLine(QPointF(s * x, s * 0.38), QPointF(s * x, s * 0.82));
}

void Calendar(QPainter& p, qreal s) {
    p.setPen(Stroke(kInk, s, 0.8));
    p.setBrush(kPaper);
    p.drawRoundedRect(QRectF(s * 0.12, s * 0.18, s * 0.76, s * 0.7), s * 0.06, s * 0.06);
    p.setBrush(kRed);
    p.drawRoundedRect(QRectF(s * 0.12, s * 0.18, s * 0.76, s * 0.18), s * 0.06, s * 0.06);
    p.setPen(Qt::NoPen);
    p.setBrush(kSky);
    // Cells start at 0.2 and 0.44 and step by 0.16 and 0.14, so the last one ends at 0.78 across
    // and 0.80 down, inside the sheet's edge at 0.88. Another column or row would run to 0.94 and
    // so needs smaller steps.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            p.drawRect(QRectF(s * (0.2 + col * 0.16), s * (0.44 + row * 0.14), s * 0.1, s * 0.08));
}

void Floppy(QPainter& p, qreal s) {
    p.setPen(Stroke(kInk, s, 0.8));
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(s * 0.14, s * 0.14, s * 0.72, s * 0.72), s * 0.06, s * 0.06);
    p.setBrush(kPaper);
    p.drawRect(QRectF(s * 0.26, s * 0.14, s * 0.48, s * 0.26));
    p.setBrush(QColor(0xdd, 0xe5, 0xef));
    p.drawRect(QRectF(s * 0.24, s * 0.52, s * 0.52, s * 0.34));
    p.setBrush(kInk);
    p.drawRect(QRectF(s * 0.56, s * 0.18, s * 0.1, s * 0.18));
}

void Monitor(QPainter& p, qreal s, const QColor& screen) {
    p.setPen(Stroke(kInk, s, 0.8));
    p.setBrush(QColor(0x4a, 0x55, 0x66));
    p.drawRoundedRect(QRectF(s * 0.1, s * 0.14, s * 0.8, s * 0.56), s * 0.05, s * 0.05);
    QLinearGradient glass(0, s * 0.18, 0, s * 0.64);
    glass.setColorAt(0, screen.lighter(150));
    glass.setColorAt(1, screen);
    p.setBrush(glass);
    p.drawRect(QRectF(s * 0.16, s * 0.2, s * 0.68, s * 0.44));
    p.setBrush(QColor(0x8d, 0x9a, 0xab));
    p.drawRect(QRectF(s * 0.42, s * 0.7, s * 0.16, s * 0.1));
    p.drawRoundedRect(QRectF(s * 0.28, s * 0.8, s * 0.44, s * 0.07), s * 0.03, s * 0.03);
}

// Takes the same corner and radius as Badge, so a face can carry one or the other but not both.
void PlayMark(QPainter& p, qreal s, bool play) {
    const QPointF c(s * 0.74, s * 0.74);
    const qreal r = s * 0.24;
    p.setPen(Stroke((play ? kGreen : kRed).darker(140), s, 0.7));
    p.setBrush(play ? kGreen : kRed);
    p.drawEllipse(c, r, r);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    if (play) {
        QPolygonF triangle;
        // The triangle reaches further right (0.55 of r) than left (0.35), which brings its centre
        // of gravity to 0.05 of r from the disc's centre; equal reaches would make it look pushed
        // to the left.
        triangle << c + QPointF(-r * 0.35, -r * 0.5) << c + QPointF(r * 0.55, 0)
                 << c + QPointF(-r * 0.35, r * 0.5);
        p.drawPolygon(triangle);
    } else {
        p.drawRect(QRectF(c.x() - r * 0.4, c.y() - r * 0.4, r * 0.8, r * 0.8));
    }
}

void Clipboard(QPainter& p, qreal s) {
    p.setPen(Stroke(kInk, s, 0.8));
    p.setBrush(QColor(0xc6, 0x93, 0x5a));
    p.drawRoundedRect(QRectF(s * 0.16, s * 0.14, s * 0.6, s * 0.76), s * 0.06, s * 0.06);
    p.setBrush(kPaper);
    p.drawRect(QRectF(s * 0.24, s * 0.24, s * 0.44, s * 0.58));
    p.setBrush(kGrey);
    p.drawRoundedRect(QRectF(s * 0.32, s * 0.1, s * 0.28, s * 0.1), s * 0.03, s * 0.03);
    TextLines(p, s, 0.3, 0.38, 0.32, 3, kGrey);
}

void Bolt(QPainter& p, qreal s) {
    QPolygonF bolt;
    bolt << QPointF(s * 0.56, s * 0.06) << QPointF(s * 0.22, s * 0.54)
         << QPointF(s * 0.46, s * 0.54) << QPointF(s * 0.38, s * 0.94) << QPointF(s * 0.78, s * 0.4)
         << QPointF(s * 0.52, s * 0.4) << QPointF(s * 0.62, s * 0.06);
    p.setPen(Stroke(kAmber.darker(150), s, 0.8));
    p.setBrush(kAmber);
    p.drawPolygon(bolt);
}

// What a criterion looks like, shared by the Add and Remove toolbars.
enum class Criterion {
    All,
    One,
    Location,
    Size,
    Time,
    Type,
    Attributes,
    Contents,
    Abilities,
    Combination,
    Paste
};

// Draws only the picture of the criterion, leaving the add or remove badge to the caller, so both
// toolbars show the same shape. A new enumerator needs a case here, since an unhandled one draws
// nothing.
void CriterionGlyph(QPainter& p, qreal s, Criterion c) {
    switch (c) {
    case Criterion::All:
        // Three pages from back to front, each 0.12 further right and 0.10 lower; the front one
        // ends at 0.84 and 0.88 of the side. Drawn in the other order, the rear pages would hide
        // the front one.
        Document(p, s, kInk, 0.1, 0.04, 0.5, 0.64);
        Document(p, s, kInk, 0.22, 0.14, 0.5, 0.64);
        Document(p, s, kInk, 0.34, 0.24, 0.5, 0.64);
        break;
    case Criterion::One:
        Document(p, s, kInk);
        TextLines(p, s, 0.3, 0.36, 0.34, 3, kSky);
        break;
    case Criterion::Location:
        Folder(p, s, kAmber);
        break;
    case Criterion::Size: {
        p.setPen(Stroke(kInk, s, 0.8));
        p.setBrush(QColor(0xf3, 0xd3, 0x6b));
        p.drawRect(QRectF(s * 0.06, s * 0.36, s * 0.88, s * 0.26));
        // A ruler of eight divisions: its width of 0.88 divided by 8 gives the step of 0.11. The
        // seven marks fall at 0.17 to 0.83, the odd ones short and the even ones longer; both ends
        // need none, as the outline stands there.
        for (int i = 1; i < 8; ++i)
            p.drawLine(QPointF(s * (0.06 + i * 0.11), s * 0.36),
                       QPointF(s * (0.06 + i * 0.11), s * (i % 2 ? 0.46 : 0.52)));
        break;
    }
    case Criterion::Time:
        Clock(p, s, kSky);
        break;
    case Criterion::Type:
        Document(p, s, kInk);
        p.setPen(Qt::NoPen);
        p.setBrush(kTeal);
        p.drawRoundedRect(QRectF(s * 0.14, s * 0.48, s * 0.5, s * 0.22), s * 0.04, s * 0.04);
        break;
    case Criterion::Attributes: {
        p.setPen(Stroke(kInk, s, 1.2));
        p.drawLine(QPointF(s * 0.22, s * 0.1), QPointF(s * 0.22, s * 0.92));
        QPolygonF flag;
        flag << QPointF(s * 0.24, s * 0.12) << QPointF(s * 0.82, s * 0.24)
             << QPointF(s * 0.24, s * 0.48);
        p.setPen(Stroke(kRed.darker(140), s, 0.7));
        p.setBrush(kRed);
        p.drawPolygon(flag);
        break;
    }
    case Criterion::Contents:
        Document(p, s, kInk);
        TextLines(p, s, 0.28, 0.3, 0.38, 5, kInk.lighter(160));
        break;
    case Criterion::Abilities:
        Bolt(p, s);
        break;
    case Criterion::Combination:
        Folder(p, s, kAmber);
        Clock(p, s, kSky, 0.36, 0.4, 0.24);
        break;
    case Criterion::Paste:
        Clipboard(p, s);
        break;
    }
}

// ---- Toolbar faces --------------------------------------------------------------------------

struct Face {
    // The resource number of the 16-pixel picture; the number of the 32-pixel one is kept
    // separately because the two follow no common rule, as in 318 and 349 against 521 and 520.
    int smallId;
    int largeId;
    // Becomes the stem of both file names, as in create-16.png and create-32.png, so it must be
    // unique among the faces or one picture would overwrite another.
    std::string name;
    Painter draw;
};

// Adapts a function that draws into a square of a given side to the rectangle form Render calls.
// Only the width is passed on, so it suits square pictures. The function is copied into the
// result, which can therefore outlive the argument.
Painter Glyph(std::function<void(QPainter&, qreal)> f) {
    return [f](QPainter& p, const QRectF& r) { f(p, r.width()); };
}

// Returns descriptions only; nothing is painted until main renders each face at both sizes. The
// fixed commands are listed by hand, the add and remove faces are put together from parallel
// tables.
std::vector<Face> Faces() {
    std::vector<Face> faces = {
        {318, 349, "create", Glyph([](QPainter& p, qreal s) {
             Cylinder(p, s, kSky);
             Badge(p, s, true);
         })},
        {319, 350, "open", Glyph([](QPainter& p, qreal s) { Folder(p, s, kAmber, true); })},
        {321, 351, "close", Glyph([](QPainter& p, qreal s) {
             Cylinder(p, s, kSky);
             // Offset 0.38 plus scale 0.62 makes 1, so the small lock's square ends exactly at the
             // lower right corner. On a 32-pixel face it starts at 12.16 and is 19.84 wide.
             Padlock(p, s, kAmber, 0.38, 0.38, 0.62);
         })},
        {521, 520, "delete", Glyph([](QPainter& p, qreal s) { Trash(p, s); })},
        {380, 374, "print", Glyph([](QPainter& p, qreal s) { Printer(p, s); })},
        {381, 375, "check", Glyph([](QPainter& p, qreal s) {
             Cylinder(p, s, kSky);
             Magnifier(p, s, kTeal);
         })},
        {382, 376, "start", Glyph([](QPainter& p, qreal s) {
             // Shrunk and moved up and left, the clock spans 0.08 to 0.76 of the side, leaving
             // room for the mark in the corner.
             Clock(p, s, kSky, 0.42, 0.42, 0.34);
             PlayMark(p, s, true);
         })},
        {383, 377, "stop", Glyph([](QPainter& p, qreal s) {
             Clock(p, s, kSky, 0.42, 0.42, 0.34);
             PlayMark(p, s, false);
         })},
        {384, 378, "schedule", Glyph([](QPainter& p, qreal s) { Calendar(p, s); })},
        {472, 468, "background", Glyph([](QPainter& p, qreal s) {
             Monitor(p, s, kBlue);
             Clock(p, s, kSky, 0.5, 0.42, 0.17);
         })},
        {470, 467, "password", Glyph([](QPainter& p, qreal s) { Key(p, s, kAmber); })},
        {471, 469, "log", Glyph([](QPainter& p, qreal s) {
             Document(p, s, kInk);
             TextLines(p, s, 0.28, 0.3, 0.38, 5, kTeal);
         })},
        {523, 522, "configuration",
         Glyph([](QPainter& p, qreal s) { Gear(p, s, QColor(0x8d, 0x9a, 0xab)); })},
        {657, 656, "save-report", Glyph([](QPainter& p, qreal s) { Floppy(p, s); })},
    };
    // Pairs of small and large number, matched by position with criteria and names below.
    // Inserting a criterion means inserting at the same place in every table and adjusting the
    // loop bounds, or the pictures end up under the wrong numbers.
    const std::pair<int, int> addIds[] = {{591, 590}, {323, 353}, {324, 354}, {325, 355},
                                          {326, 356}, {327, 357}, {328, 358}, {329, 359},
                                          {330, 360}, {406, 403}, {385, 379}};
    // One pair fewer than for adding, as there is no removing by paste. This is why Paste has to
    // stay last in the shared tables: the remove loop simply stops before it.
    const std::pair<int, int> removeIds[] = {{335, 361}, {336, 362}, {337, 363}, {338, 364},
                                             {339, 365}, {340, 366}, {341, 367}, {342, 368},
                                             {343, 369}, {407, 404}};
    const Criterion criteria[] = {Criterion::All,         Criterion::One,      Criterion::Location,
                                  Criterion::Size,        Criterion::Time,     Criterion::Type,
                                  Criterion::Attributes,  Criterion::Contents, Criterion::Abilities,
                                  Criterion::Combination, Criterion::Paste};
    const char* names[] = {"all",        "one",      "location",  "size",        "time", "type",
                           "attributes", "contents", "abilities", "combination", "paste"};
    for (int i = 0; i < 11; ++i) {
        // Taken by value into the lambda, because the glyph is drawn after this function has
        // returned and its tables are gone.
        const Criterion c = criteria[i];
        faces.push_back({addIds[i].first, addIds[i].second, std::string("add-") + names[i],
                         Glyph([c](QPainter& p, qreal s) {
                             CriterionGlyph(p, s, c);
                             if (c != Criterion::Paste)
                                 Badge(p, s, true);
                         })});
    }
    for (int i = 0; i < 10; ++i) {
        const Criterion c = criteria[i];
        faces.push_back({removeIds[i].first, removeIds[i].second, std::string("remove-") + names[i],
                         Glyph([c](QPainter& p, qreal s) {
                             CriterionGlyph(p, s, c);
                             Badge(p, s, false);
                         })});
    }
    return faces;
}

// ---- Mode buttons ---------------------------------------------------------------------------

void ModeTile(QPainter& p, const QRectF& r, bool current,
              const std::function<void(QPainter&, qreal)>& glyph) {
    // The inset keeps the whole outline inside the picture: at most 1.2 wide, it reaches only 0.6
    // beyond the path, and the round corners are not cut off.
    const QRectF tile = r.adjusted(1.5, 1.5, -1.5, -1.5);
    if (current) {
        QLinearGradient fill(0, 0, 0, r.height());
        fill.setColorAt(0, kSky);
        fill.setColorAt(1, kBlue);
        p.setPen(QPen(kBlue.darker(140), 1.2));
        p.setBrush(fill);
    } else {
        QLinearGradient fill(0, 0, 0, r.height());
        fill.setColorAt(0, QColor(0xfb, 0xfc, 0xfe));
        fill.setColorAt(1, QColor(0xe4, 0xea, 0xf2));
        p.setPen(QPen(QColor(0xb4, 0xc0, 0xcf), 1.0));
        p.setBrush(fill);
    }
    p.drawRoundedRect(tile, 7, 7);
    // Glyphs draw from the origin, so the origin is moved to centre a square of 0.72 of the tile.
    // For a 48-pixel tile that is a side of 34.56 with a margin of 6.72 all round.
    const qreal inner = r.width() * 0.72;
    p.save();
    p.translate((r.width() - inner) / 2, (r.height() - inner) / 2);
    glyph(p, inner);
    p.restore();
}

// ---- Info bars ------------------------------------------------------------------------------

void LabelStrip(QPainter& p, const QRectF& r) {
    QLinearGradient fill(0, 0, 0, r.height());
    fill.setColorAt(0, QColor(0xf7, 0xf9, 0xfc));
    fill.setColorAt(1, QColor(0xdc, 0xe3, 0xec));
    p.setPen(QPen(QColor(0xa9, 0xb5, 0xc4), 1));
    p.setBrush(fill);
    // Half a pixel inwards puts the centre of the one-pixel pen on pixel centres, so the straight
    // edges fill one row or column sharply instead of smearing over two.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

void Gauge(QPainter& p, const QRectF& r, int level, const QColor& colour) {
    // Nine pictures from empty (level 0) to full (level 8); the two lowest lit levels warn in red.
    p.fillRect(r, QColor(0x1b, 0x22, 0x2c));
    const int bars = 8;
    // Three pixels are kept free at either side. On the 32-pixel gauge each bar gets 26/8 = 3.25
    // pixels, of which 2.25 are painted and one stays as the gap.
    const qreal w = (r.width() - 6) / bars;
    for (int i = 0; i < bars; ++i) {
        // Heights rise evenly so that the tallest bar just fits: at a picture height of 24, the
        // first is 4 + 15/8 = 5.875 and the eighth 4 + 15 = 19, its top 2 pixels below the edge.
        const qreal h = 4 + (r.height() - 9) * (i + 1) / bars;
        const QRectF bar(3 + i * w, r.height() - 3 - h, w - 1, h);
        const bool lit = i < level;
        QColor c = lit ? colour : QColor(0x3a, 0x44, 0x52);
        // The test is on the level, not on the bar, so at level 1 or 2 all lit bars turn red,
        // while from level 3 on even the lowest two take the normal colour. At level 0 nothing is
        // lit and nothing is red.
        if (lit && level <= 2)
            c = kRed;
        p.fillRect(bar, c);
    }
}

// The pressed look comes from a darker start to the gradient and from moving arrow and text down
// by one pixel together; the frame stays put, so swapping the pictures does not make the button
// jump.
void PageButton(QPainter& p, const QRectF& r, bool previous, bool pressed) {
    QLinearGradient fill(0, 0, 0, r.height());
    fill.setColorAt(0, pressed ? QColor(0xc8, 0xd3, 0xe1) : QColor(0xfb, 0xfc, 0xfe));
    fill.setColorAt(1, pressed ? QColor(0xe4, 0xea, 0xf2) : QColor(0xd6, 0xdf, 0xea));
    p.setPen(QPen(QColor(0x9a, 0xa8, 0xb9), 1));
    p.setBrush(fill);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    const qreal cy = r.height() / 2 + (pressed ? 1 : 0);
    QPolygonF arrow;
    if (previous)
        arrow << QPointF(8, cy) << QPointF(16, cy - 6) << QPointF(16, cy + 6);
    else
        arrow << QPointF(r.width() - 8, cy) << QPointF(r.width() - 16, cy - 6)
              << QPointF(r.width() - 16, cy + 6);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawPolygon(arrow);
    QFont font("DejaVu Sans", 8);
    p.setFont(font);
    p.setPen(kInk);
    // The arrow takes the 8 to 16 pixels nearest its own edge, so the text is centred in what
    // remains: on a 64-pixel button from 18 to 62 for the previous page, and from 2 to 46 for the
    // next.
    const QRectF text = previous ? r.adjusted(18, 0, -2, 0) : r.adjusted(2, 0, -18, 0);
    p.drawText(text.translated(0, pressed ? 1 : 0), Qt::AlignCenter, previous ? "Prev" : "Next");
}

// ---- Window and status icons ------------------------------------------------------------------

void AppIcon(QPainter& p, qreal s, qreal sweep) {
    Shield(p, s, kBlue);
    // A scanning arc that turns as the icon animates.
    const QRectF ring(s * 0.3, s * 0.26, s * 0.4, s * 0.4);
    // A faint full ring marks the track on which the amber arc runs, so the arc's place reads as
    // movement from frame to frame.
    p.setPen(QPen(QColor(255, 255, 255, 90), qMax(1.0, s / 16)));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ring);
    p.setPen(QPen(kAmber, qMax(1.5, s / 10), Qt::SolidLine, Qt::RoundCap));
    // Angles are in sixteenths of a degree, counter-clockwise from three o'clock, so the minus
    // sign makes the arc turn clockwise as sweep grows. A sweep of 40 starts it at -640, which is
    // 40 degrees below the right-hand end, and it always covers 110 degrees back from there.
    p.drawArc(ring, int(-sweep * 16), 110 * 16);
    // Moved up by 0.04 of the side so that the tick, whose own middle lies at 0.51, sits on the
    // ring's centre at 0.46.
    Tick(p, s, Qt::white, 0.8, QPointF(0, -s * 0.04));
}

// A yellow warning triangle with an exclamation mark.
void WarningIcon(QPainter& p, qreal s) {
    QPainterPath triangle;
    triangle.moveTo(s * 0.5, s * 0.06);
    triangle.lineTo(s * 0.95, s * 0.9);
    triangle.lineTo(s * 0.05, s * 0.9);
    triangle.closeSubpath();
    p.setPen(QPen(kAmber.darker(150), qMax(1.0, s / 16), Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    p.setBrush(QColor(0xf7, 0xd0, 0x2c));
    p.drawPath(triangle);
    p.setPen(QPen(kInk, qMax(1.6, s / 9), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.5, s * 0.36), QPointF(s * 0.5, s * 0.6));
    // A point takes its size and shape from the pen, so the wide round-capped pen set for the
    // stroke above makes this the dot.
    p.drawPoint(QPointF(s * 0.5, s * 0.76));
}

// kind 0 a green tick, 1 a red cross, 2 a grey clock, 3 a blue tick.
void StatusIcon(QPainter& p, qreal s, int kind) {
    // Any kind other than 0, 1 or 3 falls through to grey here and to the clock hands below, so a
    // new kind needs a branch in both places.
    const QColor colour = kind == 0 ? kGreen : kind == 1 ? kRed : kind == 3 ? kBlue : kGrey;
    QRadialGradient fill(QPointF(s * 0.4, s * 0.35), s * 0.6);
    fill.setColorAt(0, colour.lighter(140));
    fill.setColorAt(1, colour);
    p.setPen(QPen(colour.darker(150), qMax(1.0, s / 16)));
    p.setBrush(fill);
    p.drawEllipse(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88));
    p.setPen(QPen(Qt::white, qMax(1.6, s / 8), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (kind == 0 || kind == 3) {
        QPainterPath tick;
        tick.moveTo(s * 0.28, s * 0.52);
        tick.lineTo(s * 0.44, s * 0.68);
        tick.lineTo(s * 0.72, s * 0.34);
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    } else if (kind == 1) {
        p.drawLine(QPointF(s * 0.33, s * 0.33), QPointF(s * 0.67, s * 0.67));
        p.drawLine(QPointF(s * 0.67, s * 0.33), QPointF(s * 0.33, s * 0.67));
    } else {
        p.drawLine(QPointF(s * 0.5, s * 0.5), QPointF(s * 0.5, s * 0.26));
        p.drawLine(QPointF(s * 0.5, s * 0.5), QPointF(s * 0.68, s * 0.58));
    }
}

// A bold green tick on its own: a creation or component that is complete.
void CompleteIcon(QPainter& p, qreal s) {
    QPainterPath tick;
    tick.moveTo(s * 0.16, s * 0.54);
    tick.lineTo(s * 0.4, s * 0.78);
    tick.lineTo(s * 0.86, s * 0.22);
    p.setBrush(Qt::NoBrush);
    // The same path is stroked twice, wide and dark, then narrower and light, so that the dark
    // rest forms an outline. At 16 pixels the widths are about 3.6 and 2.3; the second must stay
    // below the first for the edge to show.
    p.setPen(QPen(kGreen.darker(160), qMax(2.4, s / 4.5), Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    p.drawPath(tick);
    p.setPen(QPen(kGreen.lighter(115), qMax(1.6, s / 7), Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    p.drawPath(tick);
}

// A service: a large cog driving a small teal one, the mode button's glyph at icon sizes.
void ServicesIcon(QPainter& p, qreal s) {
    // The large gear is drawn first, so the small one overlaps it in front where the two meet.
    Gear(p, s, QColor(0x8d, 0x9a, 0xab), 0.4, 0.4, 0.38);
    Gear(p, s, kTeal, 0.72, 0.72, 0.26);
}

// ---- The idle view's picture ------------------------------------------------------------------

void IdlePicture(QPainter& p, const QRectF& r) {
    QLinearGradient sky(0, 0, 0, r.height());
    sky.setColorAt(0, QColor(0x16, 0x2a, 0x45));
    sky.setColorAt(1, QColor(0x0b, 0x16, 0x25));
    p.fillRect(r, sky);
    // A quiet grid, as of records laid out in rows.
    p.setPen(QPen(QColor(255, 255, 255, 14), 1));
    // The grid is drawn before the glow, which therefore tints the lines near the emblem as well
    // as the background.
    for (int x = 0; x < r.width(); x += 40)
        p.drawLine(x, 0, x, int(r.height()));
    for (int y = 0; y < r.height(); y += 40)
        p.drawLine(0, y, int(r.width()), y);
    // Soft light behind the emblem.
    const QPointF centre(r.width() / 2, r.height() * 0.44);
    // Beyond its radius the gradient keeps its last colour, which is fully transparent, so filling
    // the whole picture with it leaves the corners unchanged and shows no edge.
    QRadialGradient glow(centre, r.height() * 0.55);
    glow.setColorAt(0, QColor(0x4a, 0x90, 0xd9, 90));
    glow.setColorAt(1, QColor(0x4a, 0x90, 0xd9, 0));
    p.fillRect(r, glow);
    // All sizes derive from the height. At 1600 by 1000 the emblem is 340 wide, centred at (800,
    // 440) and so drawn from (630, 270); the title's box then runs from 637.2 to 727.2, and the
    // smaller line follows directly down to 777.2.
    const qreal s = r.height() * 0.34;
    p.save();
    p.translate(centre.x() - s / 2, centre.y() - s / 2);
    AppIcon(p, s, 40);
    p.restore();
    QFont title("DejaVu Sans", int(r.height() * 0.05), QFont::Bold);
    title.setLetterSpacing(QFont::PercentageSpacing, 106);
    p.setFont(title);
    p.setPen(QColor(0xe8, 0xef, 0xf8));
    p.drawText(QRectF(0, centre.y() + s * 0.58, r.width(), r.height() * 0.09), Qt::AlignCenter,
               "Darirudizi");
    QFont line("DejaVu Sans", int(r.height() * 0.018));
    p.setFont(line);
    p.setPen(QColor(0x9f, 0xb4, 0xcc));
    p.drawText(QRectF(0, centre.y() + s * 0.58 + r.height() * 0.09, r.width(), r.height() * 0.05),
               Qt::AlignCenter,
               "Integrity checking for files, folders, permissions, settings and services");
}

void DialogStrip(QPainter& p, const QRectF& r) {
    QLinearGradient fill(0, 0, 0, r.height());
    fill.setColorAt(0, QColor(0x1f, 0x5f, 0xa8));
    fill.setColorAt(1, QColor(0x0b, 0x16, 0x25));
    p.fillRect(r, fill);
    p.save();
    // Sized by the width, since the strip is tall and narrow: at 140 by 480 the emblem is 98 wide
    // with 21 on either side, and starts 38.4 from the top.
    const qreal s = r.width() * 0.7;
    p.translate((r.width() - s) / 2, r.height() * 0.08);
    AppIcon(p, s, 40);
    p.restore();
}

void BusyCursor(QPainter& p, qreal s, int frame) {
    const QPointF c(s / 2, s / 2);
    for (int i = 0; i < 12; ++i) {
        // Twelve dots 30 degrees apart, with dot 0 at the top. As y grows downwards, a growing
        // angle goes clockwise on the screen, and so does the bright dot from one frame to the
        // next.
        const qreal angle = (i * 30 - 90) * M_PI / 180;
        // How many steps the dot lies behind the bright one; adding 12 keeps the remainder from
        // going negative. In frame 0, dot 0 has age 0 and full opacity, dot 11 age 1 and 237, and
        // dot 1 age 11 and 57, so the tail never vanishes wholly.
        const int age = (frame - i + 12) % 12;
        QColor colour = kBlue;
        colour.setAlpha(255 - age * 18);
        p.setPen(QPen(QColor(255, 255, 255, 220), 1));
        p.setBrush(colour);
        p.drawEllipse(c + QPointF(qCos(angle), qSin(angle)) * s * 0.34, s * 0.07, s * 0.07);
    }
}

} // namespace

// Draws every picture first and writes icons.qrc last, from what the saves have gathered. It
// returns 2 without a folder argument and 1 when icons.qrc cannot be opened.
int main(int argc, char** argv) {
    // Has to exist before anything is painted, because drawing text needs the font database it
    // sets up. It also takes the options Qt knows out of argv, so the count is tested after it.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: draw-pictures <resources folder>\n");
        return 2;
    }
    gRoot = QString::fromLocal8Bit(argv[1]);

    for (const Face& face : Faces()) {
        const QString name = QString::fromStdString(face.name);
        Save(Render(16, 16, face.draw), "pictures/toolbar/" + name + "-16.png",
             QString("pictures/%1.png").arg(face.smallId));
        Save(Render(32, 32, face.draw), "pictures/toolbar/" + name + "-32.png",
             QString("pictures/%1.png").arg(face.largeId));
    }
    // The one picture whose alias is a name and not a number: a chip with three pins above and
    // three below, at 0.3, 0.5 and 0.7 of the side.
    Save(Render(16, 16, Glyph([](QPainter& p, qreal s) {
                    p.setPen(Stroke(kInk, s, 0.8));
                    p.setBrush(kTeal);
                    p.drawRect(QRectF(s * 0.2, s * 0.2, s * 0.6, s * 0.6));
                    for (int i = 0; i < 3; ++i) {
                        const qreal x = s * (0.3 + i * 0.2);
                        p.drawLine(QPointF(x, s * 0.06), QPointF(x, s * 0.2));
                        p.drawLine(QPointF(x, s * 0.8), QPointF(x, s * 0.94));
                    }
                })),
         "pictures/infobar/memory-button.png", "pictures/memory-button.png");

    struct ModeFace {
        const char* name;
        // Number of the tile for the mode in use; plain is the number for the same glyph on the
        // pale tile. Both are listed, as neither follows from the other: 603 goes with 609, but
        // 641 with 642.
        int selected;
        int plain;
        std::function<void(QPainter&, qreal)> glyph;
    };
    const ModeFace modes[] = {
        {"file-contents", 603, 609,
         [](QPainter& p, qreal s) {
             Document(p, s, kInk);
             TextLines(p, s, 0.28, 0.3, 0.38, 3, kSky);
             Tick(p, s, kGreen, 0.9, QPointF(s * 0.1, s * 0.16));
         }},
        {"directory-structure", 604, 608,
         [](QPainter& p, qreal s) {
             // The tree's lines come first, so the folders cover their starts. The branches end at
             // 0.44, where the left edge of the small folders lies: 0.4 plus 0.42 times 0.1 is
             // 0.442.
             p.setPen(Stroke(kInk, s, 1.0));
             p.drawLine(QPointF(s * 0.22, s * 0.3), QPointF(s * 0.22, s * 0.78));
             p.drawLine(QPointF(s * 0.22, s * 0.52), QPointF(s * 0.44, s * 0.52));
             p.drawLine(QPointF(s * 0.22, s * 0.78), QPointF(s * 0.44, s * 0.78));
             p.save();
             p.scale(0.42, 0.42);
             Folder(p, s, kAmber);
             p.restore();
             p.save();
             p.translate(s * 0.4, s * 0.34);
             p.scale(0.42, 0.42);
             Folder(p, s, kAmber);
             p.restore();
             p.save();
             p.translate(s * 0.4, s * 0.6);
             p.scale(0.42, 0.42);
             Folder(p, s, kAmber);
             p.restore();
         }},
        {"permissions", 641, 642, [](QPainter& p, qreal s) { Padlock(p, s, kAmber); }},
        {"registry", 643, 644,
         [](QPainter& p, qreal s) {
             p.setPen(Stroke(kInk, s, 0.7));
             // Colours for a three by three grid, read row by row: i % 3 gives the column and i /
             // 3 the row, so cell 5 is the last of the second row.
             const QColor cells[] = {kSky, kTeal, kAmber, kRed, kSky, kTeal, kGreen, kSky, kAmber};
             for (int i = 0; i < 9; ++i) {
                 p.setBrush(cells[i]);
                 p.drawRoundedRect(QRectF(s * (0.1 + (i % 3) * 0.28), s * (0.1 + (i / 3) * 0.28),
                                          s * 0.24, s * 0.24),
                                   s * 0.04, s * 0.04);
             }
         }},
        {"services", 654, 655,
         [](QPainter& p, qreal s) {
             Gear(p, s, QColor(0x8d, 0x9a, 0xab), 0.38, 0.4, 0.3);
             Gear(p, s, kTeal, 0.7, 0.7, 0.22);
         }},
        {"complete-system", 645, 646,
         [](QPainter& p, qreal s) {
             Monitor(p, s, kBlue);
             Tick(p, s, Qt::white, 0.9, QPointF(0, -s * 0.08));
         }},
    };
    for (const ModeFace& mode : modes) {
        const QString name = QString::fromUtf8(mode.name);
        auto glyph = mode.glyph;
        Save(Render(48, 48, [glyph](QPainter& p, const QRectF& r) { ModeTile(p, r, true, glyph); }),
             "pictures/modes/" + name + "-current.png",
             QString("pictures/%1.png").arg(mode.selected));
        Save(
            Render(48, 48, [glyph](QPainter& p, const QRectF& r) { ModeTile(p, r, false, glyph); }),
            "pictures/modes/" + name + ".png", QString("pictures/%1.png").arg(mode.plain));
    }

    // Info-bar strips and gauges.
    const struct {
        // Number and exact pixel size of each label strip. The size is fixed here because the
        // strip has a one-pixel frame and rounded corners, which stretching would blur.
        int id, w, h;
        const char* name;
    } strips[] = {{307, 84, 22, "countdown-label"},
                  {309, 160, 20, "memory-label"},
                  {411, 245, 22, "disk-label"},
                  {314, 225, 24, "database-label"},
                  {313, 200, 22, "page-label"}};
    for (const auto& strip : strips)
        Save(Render(strip.w, strip.h, LabelStrip),
             QString("pictures/infobar/%1.png").arg(strip.name),
             QString("pictures/%1.png").arg(strip.id));
    // Indexed by level, since the numbers do not rise with it: the empty gauge is 219, level 1 is
    // 227, level 2 is 221 and the full one 220. Computing the number from the level would mix up
    // the first two and the last.
    const int memoryIds[9] = {219, 227, 221, 222, 223, 224, 225, 226, 220};
    // The same arrangement for the disk gauge, here with the full picture, 230, numbered below all
    // the others.
    const int diskIds[9] = {238, 231, 232, 233, 234, 235, 236, 237, 230};
    for (int level = 0; level < 9; ++level) {
        Save(Render(32, 24, [level](QPainter& p, const QRectF& r) { Gauge(p, r, level, kTeal); }),
             QString("pictures/infobar/memory-gauge-%1.png").arg(level),
             QString("pictures/%1.png").arg(memoryIds[level]));
        Save(Render(32, 24, [level](QPainter& p, const QRectF& r) { Gauge(p, r, level, kAmber); }),
             QString("pictures/infobar/disk-gauge-%1.png").arg(level),
             QString("pictures/%1.png").arg(diskIds[level]));
    }
    // Thirty-five heights under the numbers 474 to 508. On the 24-pixel picture the column grows
    // from 18/35, about half a pixel, to the full 18.
    for (int index = 1; index <= 35; ++index) {
        Save(Render(18, 24,
                    [index](QPainter& p, const QRectF& r) {
                        // A column that rises with the database's total size.
                        const qreal h = (r.height() - 6) * index / 35.0;
                        // The gradient spans the whole picture, not the column, so a low column
                        // stays teal and only a high one reaches the lighter blue.
                        QLinearGradient fill(0, r.height(), 0, 0);
                        fill.setColorAt(0, kTeal);
                        fill.setColorAt(1, kSky);
                        p.fillRect(QRectF(3, r.height() - 3 - h, r.width() - 9, h), fill);
                    }),
             QString("pictures/infobar/size-%1.png").arg(index),
             QString("pictures/%1.png").arg(473 + index));
    }
    // Aliases 514 to 517. A fifth picture would take 518, which the idle view uses, and only the
    // later of the two would stay in icons.qrc.
    for (int index = 1; index <= 4; ++index) {
        Save(Render(18, 24,
                    [index](QPainter& p, const QRectF&) {
                        // One more sheet for each tenfold number of files.
                        for (int i = 0; i < index; ++i) {
                            // Each sheet lies 2 pixels further right and 3 higher, in front of the
                            // one before. The fourth covers 8 to 17 across and starts at 3, which
                            // still fits the 18 by 24 picture.
                            const QRectF sheet(2 + i * 2, 12 - i * 3, 9, 9);
                            p.setPen(QPen(kInk, 1));
                            p.setBrush(kPaper);
                            p.drawRect(sheet);
                        }
                    }),
             QString("pictures/infobar/count-%1.png").arg(index),
             QString("pictures/%1.png").arg(513 + index));
    }
    Save(Render(64, 24, [](QPainter& p, const QRectF& r) { PageButton(p, r, true, false); }),
         "pictures/infobar/page-previous.png", "pictures/201.png");
    Save(Render(64, 24, [](QPainter& p, const QRectF& r) { PageButton(p, r, false, false); }),
         "pictures/infobar/page-next.png", "pictures/272.png");
    Save(Render(64, 24, [](QPainter& p, const QRectF& r) { PageButton(p, r, true, true); }),
         "pictures/infobar/page-previous-pressed.png", "pictures/273.png");
    Save(Render(64, 24, [](QPainter& p, const QRectF& r) { PageButton(p, r, false, true); }),
         "pictures/infobar/page-next-pressed.png", "pictures/275.png");
    // Numbers 274 and 276 show the unpressed buttons again. Only the entry is added, so two
    // aliases lead to one file and nothing is drawn twice.
    gEntries.push_back({"pictures/274.png", "pictures/infobar/page-previous.png"});
    gEntries.push_back({"pictures/276.png", "pictures/infobar/page-next.png"});

    Save(Render(1600, 1000, IdlePicture), "pictures/idle-view.png", "pictures/518.png");
    Save(Render(140, 480, DialogStrip), "pictures/dialog-strip.png", "pictures/519.png");

    // Icons at three sizes: the animated window icon (412..422) and the status results.
    for (int size : {16, 32, 48}) {
        // Each frame turns the arc by 360/11, about 32.7 degrees. A twelfth frame would equal the
        // first, so the eleven run round without a pause, under the numbers 412 to 422 with the
        // size appended.
        for (int frame = 0; frame < 11; ++frame)
            Save(Render(size, size,
                        [frame](QPainter& p, const QRectF& r) {
                            AppIcon(p, r.width(), frame * 360.0 / 11);
                        }),
                 QString("icons/window/frame-%1-%2.png").arg(frame).arg(size),
                 QString("icons/%1-%2.png").arg(412 + frame).arg(size));
        // The kind selects the drawing in StatusIcon, the id goes into the alias. These aliases
        // start with icons/ and carry a size, so 473 here cannot clash with numbers used under
        // pictures/.
        const struct {
            int id, kind;
            const char* name;
        } results[] = {{316, 0, "unchanged"}, {473, 1, "changed"}, {575, 2, "not-run"},
                       {390, 3, "granted"}};
        for (const auto& result : results)
            Save(Render(size, size,
                        [kind = result.kind](QPainter& p, const QRectF& r) {
                            StatusIcon(p, r.width(), kind);
                        }),
                 QString("icons/status/%1-%2.png").arg(result.name).arg(size),
                 QString("icons/%1-%2.png").arg(result.id).arg(size));
        // The permission lists' cross is the changed file's.
        gEntries.push_back({QString("icons/391-%1.png").arg(size),
                            QString("icons/status/changed-%1.png").arg(size)});
        Save(Render(size, size,
                    [](QPainter& p, const QRectF& r) { CompleteIcon(p, r.width()); }),
             QString("icons/status/complete-%1.png").arg(size),
             QString("icons/370-%1.png").arg(size));
        Save(Render(size, size,
                    [](QPainter& p, const QRectF& r) { WarningIcon(p, r.width()); }),
             QString("icons/status/warning-%1.png").arg(size),
             QString("icons/402-%1.png").arg(size));
        Save(Render(size, size,
                    [](QPainter& p, const QRectF& r) { ServicesIcon(p, r.width()); }),
             QString("icons/kinds/services-%1.png").arg(size),
             QString("icons/660-%1.png").arg(size));
    }

    // Indexed by frame, because the numbers are not in the order of the animation: frame 0 is 290,
    // frame 1 is 280 and frame 11 is 282.
    const int cursorIds[12] = {290, 280, 283, 284, 285, 286, 287, 288, 289, 279, 281, 282};
    for (int frame = 0; frame < 12; ++frame)
        Save(Render(32, 32,
                    [frame](QPainter& p, const QRectF& r) { BusyCursor(p, r.width(), frame); }),
             QString("cursors/busy-%1.png").arg(frame),
             QString("cursors/%1.png").arg(cursorIds[frame]));

    QFile qrc(gRoot + "/icons.qrc");
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    QTextStream out(&qrc);
    out << "<!-- Written by tools/DrawPictures.cpp: each file under the number the program asks "
           "for. -->\n";
    out << "<RCC>\n  <qresource prefix=\"/\">\n";
    // Sorting by alias makes the written list independent of the order of drawing, so reordering
    // code above does not change the file. It also keeps one entry per alias, the last one
    // recorded.
    std::map<QString, QString> sorted;
    for (const auto& entry : gEntries)
        sorted[entry.alias] = entry.file;
    // Written without escaping, which holds because the aliases and file names made above consist
    // of letters, digits, hyphens, dots and slashes. A name with an ampersand or an angle bracket
    // would break the XML.
    for (const auto& [alias, file] : sorted)
        out << "    <file alias=\"" << alias << "\">" << file << "</file>\n";
    out << "  </qresource>\n</RCC>\n";
    return 0;
}
