/*
 * Looks for one pattern in a block of bytes, by a method settled at construction. An exact search
 * goes to the C library's memmem; a folded one slides a window along the block and jumps by a
 * table indexed with the window's last byte. Searching only reads what the constructor set.
 */
#include "filecontents/select/ByteSearcher.h"

#include <algorithm>
#include <cstring>

namespace filecontents {

using platform::AsciiLower;
using platform::AsciiUpper;
using platform::EqualIgnoringAsciiCase;
using platform::IsAsciiLetter;

namespace {

bool HasAsciiLetter(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return IsAsciiLetter(static_cast<unsigned char>(c)); });
}

// The first place of either byte; two library scans beat a loop over the bytes.
size_t FindEitherByte(std::string_view haystack, unsigned char a, unsigned char b) {
    const auto* first = static_cast<const char*>(std::memchr(haystack.data(), a, haystack.size()));
    const size_t searched = first ? size_t(first - haystack.data()) : haystack.size();
    // Only the bytes before the first hit are scanned, so a hit here is the earlier one: for 'a'
    // and 'A' in "xxAa" the first scan gives 3 and this one 2.
    const auto* second = static_cast<const char*>(std::memchr(haystack.data(), b, searched));
    if (second)
        return size_t(second - haystack.data());
    return first ? searched : std::string_view::npos;
}

} // namespace

// Without letters folding changes nothing, so memmem can serve. The test reads pattern_ because
// the argument is already moved from; pattern_ must stay declared before fold_.
ByteSearcher::ByteSearcher(std::string pattern, bool foldCase)
    : pattern_(std::move(pattern)), fold_(foldCase && HasAsciiLetter(pattern_)) {
    const size_t n = pattern_.size();
    skip_.fill(static_cast<uint32_t>(std::max<size_t>(n, 1)));
    // Only the folded search moves by the table; the exact one is the C library's.
    for (size_t i = 0; i + 1 < n; ++i) {
        const auto byte = static_cast<unsigned char>(pattern_[i]);
        // Later places overwrite earlier ones: "abcb" gives a 3, b 2, c 1 and other bytes 4.
        // Counting the final b would store 0 and stall the search. With both cases filled,
        // findFolded can index by the raw byte.
        skip_[AsciiLower(byte)] = skip_[AsciiUpper(byte)] = static_cast<uint32_t>(n - 1 - i);
    }
}

bool ByteSearcher::matchesAt(const char* data) const {
    if (!fold_)
        return std::memcmp(data, pattern_.data(), pattern_.size()) == 0;
    return EqualIgnoringAsciiCase(std::string_view(data, pattern_.size()), pattern_);
}

size_t ByteSearcher::find(std::string_view haystack) const {
    // An empty pattern must end here, since findFolded reads the byte at n - 1.
    if (pattern_.empty() || haystack.size() < pattern_.size())
        return std::string_view::npos;
    if (fold_)
        return findFolded(haystack);
    const void* hit = ::memmem(haystack.data(), haystack.size(), pattern_.data(), pattern_.size());
    return hit ? size_t(static_cast<const char*>(hit) - haystack.data()) : std::string_view::npos;
}

size_t ByteSearcher::findFolded(std::string_view haystack) const {
    const size_t n = pattern_.size();
    const auto last = static_cast<unsigned char>(pattern_[n - 1]);
    if (n == 1)
        return FindEitherByte(haystack, AsciiLower(last), AsciiUpper(last));
    const unsigned char lastFolded = AsciiLower(last);
    const char* data = haystack.data();
    // For "abcb" in "xxBCAbcB", C moves the window by 1, A by 3, and the window at 4 matches.
    for (size_t at = 0; at + n <= haystack.size();) {
        const auto end = static_cast<unsigned char>(data[at + n - 1]);
        if (AsciiLower(end) == lastFolded && matchesAt(data + at))
            return at;
        at += skip_[end];
    }
    return std::string_view::npos;
}

} // namespace filecontents
