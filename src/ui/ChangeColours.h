#pragma once

#include "ui/Rgb.h"

#include <optional>

// The one scheme of colours a change is drawn in: the counts of the check windows and the rows of
// the report views. Each kind's report codec says which of them its codes take.
namespace ui {

namespace colours {
inline constexpr Rgb kBlue{0, 0, 255};
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kDarkRed{180, 0, 0};
inline constexpr Rgb kViolet{200, 0, 255};
inline constexpr Rgb kDarkGreen{0, 180, 0};
inline constexpr Rgb kGreen{0, 240, 0};
// Streams added: on a row of the report a shade darker than in the check window's count.
inline constexpr Rgb kRowGreen{0, 220, 0};
// The ground of a row that stands out from the others.
inline constexpr Rgb kLightGrey{245, 245, 245};
} // namespace colours

// How a report view draws the row of one kind of change: the mark the row keeps as its data, and
// its text and ground colours, none meaning the list's own (black on white, or white on black in
// the inverted scheme).
struct ReportRowStyle {
    int mark = 0;
    std::optional<Rgb> text;
    std::optional<Rgb> background;
};

// A row in the list's own colours; in its own text colour on the list's ground, or on light grey.
constexpr ReportRowStyle PlainRow(int mark) {
    return {.mark = mark, .text = std::nullopt, .background = std::nullopt};
}
constexpr ReportRowStyle RowOnList(int mark, Rgb text) {
    return {.mark = mark, .text = text, .background = std::nullopt};
}
constexpr ReportRowStyle RowOnGrey(int mark, Rgb text) {
    return {.mark = mark, .text = text, .background = colours::kLightGrey};
}

// The row of a line of a report that pairs each line as recorded with the line as the check found
// it: a recorded line in the list's own colours, a found one in red on light grey.
constexpr ReportRowStyle PairedLineRow(bool found) {
    return found ? RowOnGrey(0, colours::kRed) : PlainRow(1);
}

} // namespace ui
