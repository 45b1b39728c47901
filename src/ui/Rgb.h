#pragma once

namespace ui {

// A colour as plain red, green and blue values from 0 to 255: what an engine names and a window
// draws.
struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const Rgb&) const = default;
};

} // namespace ui
