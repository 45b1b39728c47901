/*
 * Searches for several names at once with a table of jumps, in the manner of the Wu-Manber
 * algorithm. The constructor folds the names and derives the table and the end pairs from the
 * first shortest_ bytes of each; foundIn then only reads them, so one searcher serves many
 * searches.
 */
#include "filecontents/select/NameSetSearcher.h"

#include "platform/AsciiCase.h"

#include <algorithm>

namespace filecontents {

// Folding both bytes gives "Ab" and "aB" the same key, 0x6162. A key always fits the 65536 entries
// of shift_.
uint16_t NameSetSearcher::PairKey(unsigned char first, unsigned char second) {
    return static_cast<uint16_t>(platform::AsciiLower(first) << 8 | platform::AsciiLower(second));
}

NameSetSearcher::NameSetSearcher(const std::vector<std::string_view>& names) {
    shortest_ = names.empty() ? 0 : names.front().size();
    for (const std::string_view name : names) {
        std::string folded(name);
        std::transform(folded.begin(), folded.end(), folded.begin(), [](char c) {
            return char(platform::AsciiLower(static_cast<unsigned char>(c)));
        });
        names_.push_back(std::move(folded));
        shortest_ = std::min(shortest_, name.size());
        longest_ = std::max(longest_, name.size());
    }
    // Only the first shortest_ bytes of each name decide the moves, so that no name is jumped
    // over; a window ending in a pair found in none of them moves a whole window less one byte.
    shift_.assign(1 << 16, static_cast<uint16_t>(shortest_ - 1));
    for (const std::string& name : names_) {
        for (size_t second = 1; second < shortest_; ++second) {
            uint16_t& shift = shift_[PairKey(name[second - 1], name[second])];
            // For "abcd" and "xyz" the window is 3 bytes: "ab" moves it by 1, "bc" by 0, an
            // unknown pair by 2. The smallest move wins where a pair occurs twice.
            shift = std::min(shift, static_cast<uint16_t>(shortest_ - 1 - second));
        }
        endKeys_.push_back(PairKey(name[shortest_ - 2], name[shortest_ - 1]));
    }
}

bool NameSetSearcher::foundIn(std::string_view haystack) const {
    const size_t m = shortest_;
    // With no names shortest_ is 0, and m - 1 below would wrap.
    if (names_.empty() || haystack.size() < m)
        return false;
    const auto* data = reinterpret_cast<const unsigned char*>(haystack.data());
    for (size_t end = m - 1; end < haystack.size();) {
        const uint16_t key = PairKey(data[end - 1], data[end]);
        if (const uint16_t shift = shift_[key]; shift != 0) {
            end += shift;
            continue;
        }
        const size_t start = end + 1 - m;
        for (size_t i = 0; i < names_.size(); ++i) {
            const std::string& name = names_[i];
            // The window covers only m bytes, so a longer name must first be shown to fit before
            // it is compared whole.
            if (endKeys_[i] == key && start + name.size() <= haystack.size() &&
                platform::EqualIgnoringAsciiCase(haystack.substr(start, name.size()), name))
                return true;
        }
        // The pair's move is 0 here, so without this step the loop would stand still.
        ++end;
    }
    return false;
}

} // namespace filecontents
