#pragma once

#include <optional>
#include <string_view>
#include <vector>

// How a kind's window shows that its run has ended: "Complete." in the fields that say so, the
// phase line emptied and the completion mark set. The frames write it, from the controls the kind
// names, at the end of every creation, check, component and window pass.
namespace ui {

class Progress;

inline constexpr std::string_view kCompleteText = "Complete.";

struct Completion {
    std::vector<int> fields; // each says "Complete.", in this order
    int emptiedId = 0;       // the phase line, emptied; 0 for none
    // The mark that shows the tick: 0 the window's own, another id a section's; none for a window
    // that keeps no mark.
    std::optional<int> markId = std::nullopt;
};

void ShowCompletion(Progress& window, const Completion& completion);

} // namespace ui
