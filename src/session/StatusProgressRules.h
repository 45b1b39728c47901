#pragma once

#include "session/MainFrameState.h"
#include "ui/Rgb.h"

#include <optional>
#include <string_view>

// The rules of the status-bar progress that do not need the window: the bar's colour by the text
// of the operation, its range, its place in the pane and the pacing of the busy cursors.
namespace statusprogress {

using Rgb = ui::Rgb;

inline constexpr int kBusyCursorCount = 12;
inline constexpr int kMaxBarWidth = 200;
inline constexpr int kGapAfterText = 8;
// The bar holds at most this many steps.
inline constexpr int kMaxRange = 65535;

// The bar colour for exactly this text; empty for any other text (the control's own colour).
std::optional<Rgb> BarColour(std::string_view text);

// The bar's range for count steps: "Listing File Details..." is capped at rowsPerPage (Config15).
// Never more than the bar can hold, never negative.
int BarRange(std::string_view text, int count, int rowsPerPage);

// Left edge and width of the bar in a pane from paneLeft to paneRight after a text textWidth
// pixels wide; the width is 0 when the text leaves no room.
struct BarSpan {
    int left = 0;
    int width = 0;
};
BarSpan BarPlacement(int paneLeft, int paneRight, int textWidth);

// Arms the cursor pacing for count steps: one cursor change every twelfth of the work.
void BeginCursorPacing(MainFrameState& state, int count);
// One step; gives the index of the busy cursor to show when the pacing says so. After the twelfth
// change the last cursor stays.
std::optional<int> StepCursorPacing(MainFrameState& state);

} // namespace statusprogress
