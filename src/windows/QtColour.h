#pragma once

#include "ui/Rgb.h"

#include <QColor>

// A colour an engine names, as the windows draw it.
constexpr QColor QtColour(ui::Rgb rgb) {
    return QColor(rgb.red, rgb.green, rgb.blue);
}
