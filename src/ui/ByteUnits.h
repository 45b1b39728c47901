#pragma once

#include <string>
#include <string_view>

// Sizes in the units people read: KB, MB and GB of 1,024, 1,048,576 and 1,073,741,824 bytes.
namespace ui {

// Which sizes on a unit's bound take that unit.
enum class UnitEdges {
    Between,   // none: exactly 1,024, 1,048,576 or 1,073,741,824 bytes shows no unit at all
    AboveKilo, // the bounds of MB and GB, not that of KB: 1,024 bytes shows no unit
    From,      // every bound: 1,024 bytes is "1.00 KB"
};

// The size in the largest unit the edges give it, with `decimals` digits and `gap` between number
// and unit ("1.50 KB", "3.0MB"); empty below 1,024 bytes and on a bound the edges leave out.
std::string ByteUnitText(double bytes, int decimals, UnitEdges edges, std::string_view gap = " ");

// ByteUnitText in brackets after a blank: " [1.50 KB]" (by default strictly inside a band, with two
// decimals); empty when there is no unit.
std::string SizeBracket(double bytes, int decimals = 2, UnitEdges edges = UnitEdges::Between,
                        std::string_view gap = " ");

// The remaining data of a progress window: the whole bytes, the unit word and the bracket; nothing
// below one byte reads as 0.
std::string DataRemainingText(double bytes, std::string_view unitWord);

// The total-size text of the "Searching..." window: the whole bytes, " Bytes" and the bracket.
std::string SearchTotalText(double bytes);

} // namespace ui
