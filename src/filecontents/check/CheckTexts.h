#pragma once

#include "platform/FileTime.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The texts a check of a file-contents database shows beside the recorded and current values. The
// details dialog marks a row by comparing two of these texts, so both sides are always formatted
// by the same function.
namespace filecontents {

// A long path on three one-line statics: characters 0-91, 92-183 and the rest.
using NameLines = std::array<std::string, 3>;
NameLines SplitNameLines(std::string_view path);
std::string JoinNameLines(const NameLines& lines);

using platform::FileTimeText;
using platform::LocalTimeText;

// "1040 Bytes. " and, above 1024 bytes, " [1.02 KB]." (MB, GB likewise); bounds are strict.
std::string SizeText(double value);

// The attribute text of a file's current attribute word ("Read only, Hidden.", "Compressed", ...)
// and of a recorded attribute code; empty for values the table does not name.
std::string_view AttributesNowText(uint32_t attributeWord);
std::string_view AttributesAddedText(uint8_t code);

// Whether a recorded attribute code says read-only. The compressed (0x64..0x6B) and encrypted
// (0x6C..0x73) codes carry read-only in their offset, every other code in bit 0.
bool CodeIsReadOnly(uint8_t code);

// The progress window's current-file text: paths over 120 characters become their first three
// characters, "~..." and their last 113.
std::string ProgressPathText(std::string_view path);

// "Database last checked:   " + time, or "Database unchecked until now.".
std::string LastCheckedText(const platform::FileTime* lastChecked);

} // namespace filecontents
