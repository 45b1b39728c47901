#pragma once

#include "platform/AsciiCase.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace filecontents {

// Finds one byte string in memory, exactly or with the ASCII letters compared without regard to
// their case (no other byte is folded). Made once for a search and used for every block of every
// file, from any thread.
class ByteSearcher {
public:
    ByteSearcher(std::string pattern, bool foldCase);

    // The offset of the first occurrence that lies wholly inside haystack, or npos.
    size_t find(std::string_view haystack) const;

    const std::string& pattern() const { return pattern_; }
    // True when the bytes at data (at least pattern().size() of them) are the pattern.
    bool matchesAt(const char* data) const;

private:
    size_t findFolded(std::string_view haystack) const;

    std::string pattern_;
    bool fold_;
    // How far a window may move on, by its last byte (folded): the distance from that byte's last
    // place in the pattern, its final byte left out, to the pattern's end.
    std::array<uint32_t, 256> skip_{};
};

} // namespace filecontents
