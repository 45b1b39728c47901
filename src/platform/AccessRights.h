#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The rights an access mask holds, in the words every permissions list and log shows, and the
// stored entry "account,domain,mask" they are read from.
namespace platform {

struct AccessRight {
    std::string_view word;
    uint32_t bits; // the right holds when every one of these bits is set
};

// The one table of rights words, in the order they are written: twelve single rights, then
// "Full Control" and "Execute", which hold on top of the single rights they are made of.
const std::array<AccessRight, 14>& AccessRightNames();

// The bits of the right with this word; nothing for a word the table does not hold.
std::optional<uint32_t> AccessRightBits(std::string_view word);

// One stored entry, its names still escaped as the record keeps them.
struct AccessEntryParts {
    std::string_view account;
    std::string_view domain;
    uint32_t mask = 0;
};

// Splits "account,domain,mask": the names escaped (a "," in a name is %2C, so an entry has
// exactly two commas) and the mask an unsigned decimal number. Nothing when the entry is not so.
std::optional<AccessEntryParts> SplitAccessEntry(std::string_view entry);

} // namespace platform
