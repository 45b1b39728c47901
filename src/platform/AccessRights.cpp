/*
 * Holds the table of rights words and reads stored entries back into parts. AccessRightBits
 * matches a word exactly, case included. SplitAccessEntry returns views into the entry it was
 * given, so that text must outlive them.
 */
#include "platform/AccessRights.h"

#include "platform/RecordText.h"

#include <charconv>

namespace platform {

const std::array<AccessRight, 14>& AccessRightNames() {
    // Full Control is more than the twelve single rights together: they add up to 0x701FF, and it
    // also needs 0x80000. Execute is 0x20000, 0x80, 0x20, 0x8 and 0x1.
    static constexpr std::array<AccessRight, 14> kRights = {{
        {"List Folder", 0x1},
        {"Create Files", 0x2},
        {"Create Folders", 0x4},
        {"Read", 0x8},
        {"Write", 0x10},
        {"Traverse Folder", 0x20},
        {"Delete Subfolders/Files", 0x40},
        {"Read Attributes", 0x80},
        {"Change Attributes", 0x100},
        {"Read Permissions", 0x20000},
        {"Change Permissions", 0x40000},
        {"Delete", 0x10000},
        {"Full Control", 0xF01FF},
        {"Execute", 0x200A9},
    }};
    return kRights;
}

std::optional<uint32_t> AccessRightBits(std::string_view word) {
    for (const AccessRight& right : AccessRightNames())
        if (right.word == word)
            return right.bits;
    return std::nullopt;
}

std::optional<AccessEntryParts> SplitAccessEntry(std::string_view entry) {
    const size_t first = entry.find(',');
    if (first == std::string_view::npos)
        return std::nullopt;
    const size_t second = entry.find(',', first + 1);
    if (second == std::string_view::npos || entry.find(',', second + 1) != std::string_view::npos)
        return std::nullopt;
    AccessEntryParts parts;
    parts.account = entry.substr(0, first);
    // For "root,Owner,131209" the commas are at 4 and 10, so the domain is the 5 characters from
    // 5.
    parts.domain = entry.substr(first + 1, second - first - 1);
    const std::string_view mask = entry.substr(second + 1);
    // from_chars stops at the first non-digit, so the end is compared as well: "12x" is refused,
    // as are "-1" and 4294967296, which overflows.
    const auto [end, error] = std::from_chars(mask.data(), mask.data() + mask.size(), parts.mask);
    if (mask.empty() || error != std::errc() || end != mask.data() + mask.size() ||
        !IsEscapedRecordText(parts.account) || !IsEscapedRecordText(parts.domain))
        return std::nullopt;
    return parts;
}

} // namespace platform
