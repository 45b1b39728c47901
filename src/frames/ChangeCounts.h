#pragma once

#include "ui/Progress.h"

#include <cstdint>
#include <string>

namespace frames {

// The counts a check of a list kind shows: new, removed and changed entries. A kind's change has
// a `code` whose enumeration names the three.
struct ChangeCounts {
    uint32_t added = 0;
    uint32_t removed = 0;
    uint32_t changed = 0;

    template <class Change> void count(const Change& change) {
        using Code = decltype(change.code);
        switch (change.code) {
        case Code::Changed:
            ++changed;
            return;
        case Code::Removed:
            ++removed;
            return;
        case Code::Added:
            ++added;
            return;
        }
    }
    // Shows the three in their lines of a window: ids names them as `added`, `removed` and
    // `changed`.
    template <class Ids> void showIn(ui::Progress& window, const Ids& ids) const {
        window.setText(ids.added, std::to_string(added));
        window.setText(ids.removed, std::to_string(removed));
        window.setText(ids.changed, std::to_string(changed));
    }
    bool operator==(const ChangeCounts&) const = default;
};

} // namespace frames
