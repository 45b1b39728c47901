/*
 * Turns byte counts into size text: ByteUnitText picks the unit, SizeBracket wraps its result, and
 * the two window texts put that bracket after the byte count.
 */
#include "ui/ByteUnits.h"

#include "platform/Numbers.h"

namespace ui {

namespace {

constexpr double kKilo = 1024.0;
constexpr double kMega = 1048576.0;
constexpr double kGiga = 1073741824.0;

struct Unit {
    double size;
    std::string_view name;
};
// Largest first, as ByteUnitText takes the first unit that fits; with KB first, 3 MB would read as
// 3072 KB.
constexpr Unit kUnits[] = {{kGiga, "GB"}, {kMega, "MB"}, {kKilo, "KB"}};

bool TakesUnit(double bytes, const Unit& unit, UnitEdges edges) {
    const bool boundIncluded =
        edges == UnitEdges::From || (edges == UnitEdges::AboveKilo && unit.size != kKilo);
    return boundIncluded ? bytes >= unit.size : bytes > unit.size;
}

} // namespace

std::string ByteUnitText(double bytes, int decimals, UnitEdges edges, std::string_view gap) {
    // The strict test alone isn't enough: 1,048,576 bytes would fail MB, then pass KB as 1024 KB.
    if (edges == UnitEdges::Between && (bytes == kKilo || bytes == kMega || bytes == kGiga))
        return {};
    for (const Unit& unit : kUnits) {
        if (TakesUnit(bytes, unit, edges))
            return platform::FormatFixed(bytes / unit.size, decimals) + std::string(gap) +
                   std::string(unit.name);
    }
    return {};
}

std::string SizeBracket(double bytes, int decimals, UnitEdges edges, std::string_view gap) {
    const std::string text = ByteUnitText(bytes, decimals, edges, gap);
    return text.empty() ? text : " [" + text + "]";
}

std::string DataRemainingText(double bytes, std::string_view unitWord) {
    // Negative sizes become 0 too, and 0 gets no bracket.
    const double left = bytes < 1.0 ? 0.0 : bytes;
    return platform::FormatWholeBytes(left) + std::string(unitWord) + SizeBracket(left);
}

std::string SearchTotalText(double bytes) {
    // The one decimal gives CutAtLastDot a dot to cut at.
    return platform::CutAtLastDot(platform::FormatFixed(bytes, 1)) + " Bytes" + SizeBracket(bytes);
}

} // namespace ui
