/*
 * Paints one picture over the whole widget without keeping its proportions; the layout holds the
 * width at the size hint's 70 while the height may grow.
 */
#include "windows/BannerStrip.h"

#include "windows/Pictures.h"

#include <QPainter>

namespace {
constexpr int kBannerPicture = 519;
}

BannerStrip::BannerStrip(QWidget* parent) : QWidget(parent) {
    setObjectName("banner1120");
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setMinimumWidth(sizeHint().width());
}

void BannerStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), Picture(kBannerPicture));
}
