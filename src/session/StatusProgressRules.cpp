/*
 * Turns an operation's text and step count into what the status bar draws. Colour, range and
 * placement depend on their arguments alone, while the cursor pacing keeps its counters in
 * MainFrameState, so BeginCursorPacing must run before an operation's first StepCursorPacing.
 */
#include "session/StatusProgressRules.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace statusprogress {

std::optional<Rgb> BarColour(std::string_view text) {
    static constexpr std::pair<std::string_view, Rgb> kColours[] = {
        {"Removing Files...", {255, 0, 0}},
        {"Listing File Details...", {0, 255, 0}},
        {"Listing Report Details...", {0, 255, 0}},
        {"Analysing Log File...", {0, 255, 255}},
        {"Analysing File [Hex details]...", {255, 0, 255}},
        {"Analysing File [Text details]...", {255, 0, 255}},
        {"Analysing Backup File [Hex details]...", {255, 0, 255}},
        {"Analysing Backup File [Text details]...", {255, 0, 255}},
        {"Applying Password Change To All Relevant Files ...", {255, 119, 0}},
        {"Checking Application File Integrity...", {255, 255, 0}},
        {"Checking Help File Integrity...", {255, 255, 0}},
        {"Restoring File...", {146, 0, 146}},
        {"Initiating File Restoration...", {0, 140, 0}},
        {"Initiating File Analysis [Text details]...", {170, 0, 247}},
    };
    // The match is exact, dots and spaces included, so a reworded status text loses its colour.
    for (const auto& [name, colour] : kColours)
        if (name == text)
            return colour;
    return std::nullopt;
}

int BarRange(std::string_view text, int count, int rowsPerPage) {
    if (text == "Listing File Details..." && count >= rowsPerPage)
        count = rowsPerPage;
    return std::clamp(count, 0, kMaxRange);
}

BarSpan BarPlacement(int paneLeft, int paneRight, int textWidth) {
    // Pane 100 to 400 with text 90 wide: left is 198, and the 202 pixels remaining are cut to 200.
    const int left = paneLeft + textWidth + kGapAfterText;
    return {left, std::clamp(paneRight - left, 0, kMaxBarWidth)};
}

void BeginCursorPacing(MainFrameState& state, int count) {
    // Integer division: 30 steps give a change every 2 steps, the twelfth at step 24. Below 12
    // steps this is 0, which the counter, raised before it is compared, never equals, so no cursor
    // is shown.
    state.m_stepsPerCursor = count / kBusyCursorCount;
    state.m_progressStepCount = 0;
    state.m_busyCursorIndex = 0;
}

std::optional<int> StepCursorPacing(MainFrameState& state) {
    ++state.m_progressStepCount;
    if (state.m_progressStepCount != state.m_stepsPerCursor)
        return std::nullopt;
    const int shown = std::min(state.m_busyCursorIndex, kBusyCursorCount - 1);
    ++state.m_busyCursorIndex;
    state.m_progressStepCount = 0;
    return shown;
}

} // namespace statusprogress
