#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace filecontents {

// Finds whether any of a few names lies in memory, the ASCII letters compared without regard to
// their case, in one pass over the bytes however many names there are. The window moves on by
// the pair of bytes at its end, so bytes that occur in no name are mostly jumped over.
class NameSetSearcher {
public:
    // Every name has at least two bytes.
    explicit NameSetSearcher(const std::vector<std::string_view>& names);

    // True when one of the names lies wholly inside haystack.
    bool foundIn(std::string_view haystack) const;

    size_t longest() const { return longest_; }

private:
    static uint16_t PairKey(unsigned char first, unsigned char second);

    std::vector<std::string> names_; // folded to small letters
    std::vector<uint16_t> endKeys_;  // the pair that ends each name's first shortest_ bytes
    size_t shortest_ = 0;
    size_t longest_ = 0;
    // How far the window may move on when it ends in a pair, by the pair's key.
    std::vector<uint16_t> shift_;
};

} // namespace filecontents
