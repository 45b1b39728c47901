/*
 * Turns the values of a listed file into display texts, with no state beyond one constant table.
 * Both attribute lookups read that table, one by the file's current word and one by the recorded
 * code, so equal attributes give the same string and can be compared as text. The other functions
 * cut long paths to fit their fields and word sizes and times.
 */
#include "filecontents/check/CheckTexts.h"

#include "platform/Numbers.h"
#include "ui/ByteUnits.h"

namespace filecontents {

namespace {

constexpr size_t kNameLineWidth = 92;
constexpr size_t kProgressPathLimit = 120;

struct AttributeName {
    uint32_t word;
    // Equal to the word up to 0x27. Compressed and encrypted words do not fit in a byte, so they
    // are numbered on from 0x64 and 0x6C.
    uint8_t code;
    std::string_view text;
};

// The words of compressed (0x2800) and encrypted (0x6000) files that are also not indexed give
// the same texts as 0x800 and 0x4000; AttributesNowText drops that bit first.
constexpr std::array<AttributeName, 31> kAttributeNames{{
    {0x1, 0x1, "Read only."},
    {0x2, 0x2, "Hidden."},
    {0x3, 0x3, "Read only, Hidden."},
    {0x4, 0x4, "System."},
    {0x5, 0x5, "System, Read only."},
    {0x6, 0x6, "System, Hidden."},
    {0x7, 0x7, "System, Hidden, Read only."},
    {0x20, 0x20, "Archive."},
    {0x21, 0x21, "Read only, Archive."},
    {0x22, 0x22, "Archive, Hidden."},
    {0x23, 0x23, "Archive, Hidden, Read only."},
    {0x24, 0x24, "System, Archive."},
    {0x25, 0x25, "System, Read only, Archive."},
    {0x26, 0x26, "System, Hidden, Archive."},
    {0x27, 0x27, "System, Read only, Archive, Hidden."},
    {0x800, 0x64, "Compressed"},
    {0x801, 0x65, "Compressed, Read only."},
    {0x802, 0x66, "Compressed, Hidden."},
    {0x803, 0x67, "Compressed, Read only, Hidden."},
    {0x820, 0x68, "Compressed, Archive."},
    {0x821, 0x69, "Compressed, Read only, Archive."},
    {0x822, 0x6A, "Compressed, Archive, Hidden."},
    {0x823, 0x6B, "Compressed, Archive, Hidden, Read only."},
    {0x4000, 0x6C, "Encrypted"},
    {0x4001, 0x6D, "Encrypted, Read only."},
    {0x4002, 0x6E, "Encrypted, Hidden."},
    {0x4003, 0x6F, "Encrypted, Read only, Hidden."},
    {0x4020, 0x70, "Encrypted, Archive."},
    {0x4021, 0x71, "Encrypted, Read only, Archive."},
    {0x4022, 0x72, "Encrypted, Archive, Hidden."},
    {0x4023, 0x73, "Encrypted, Archive, Hidden, Read only."},
}};

constexpr uint32_t kNotIndexed = 0x2000;

} // namespace

// The size tests are needed because substr throws when its start lies past the end. A path of 200
// gives lines of 92, 92 and 16; the last line has no limit, so joining returns the whole path.
NameLines SplitNameLines(std::string_view path) {
    NameLines lines;
    lines[0] = std::string(path.substr(0, kNameLineWidth));
    if (path.size() > kNameLineWidth)
        lines[1] = std::string(path.substr(kNameLineWidth, kNameLineWidth));
    if (path.size() > 2 * kNameLineWidth)
        lines[2] = std::string(path.substr(2 * kNameLineWidth));
    return lines;
}

std::string JoinNameLines(const NameLines& lines) {
    return lines[0] + lines[1] + lines[2];
}

std::string SizeText(double value) {
    std::string text = platform::FormatWholeBytes(value) + " Bytes. ";
    const std::string bracket = ui::SizeBracket(value);
    if (!bracket.empty())
        text += bracket + ".";
    return text;
}

std::string_view AttributesNowText(uint32_t attributeWord) {
    // 0x2820 becomes 0x820 and gives "Compressed, Archive.". Words up to 0x100 cannot hold the
    // bit. The match is exact, so a word with one further bit set gives an empty text.
    const uint32_t word = attributeWord > 0x100 ? attributeWord & ~kNotIndexed : attributeWord;
    for (const AttributeName& name : kAttributeNames) {
        if (name.word == word)
            return name.text;
    }
    return {};
}

std::string_view AttributesAddedText(uint8_t code) {
    for (const AttributeName& name : kAttributeNames) {
        if (name.code == code)
            return name.text;
    }
    return {};
}

// Both ranges start at an even code, so 0x69 (offset 5) is read-only and 0x6A (offset 6) is not.
bool CodeIsReadOnly(uint8_t code) {
    if (code >= 0x64 && code <= 0x6B)
        return ((code - 0x64) & 1) != 0;
    if (code >= 0x6C && code <= 0x73)
        return ((code - 0x6C) & 1) != 0;
    return (code & 1) != 0;
}

std::string ProgressPathText(std::string_view path) {
    if (path.size() <= kProgressPathLimit)
        return std::string(path);
    // The early return keeps size() - 113 from wrapping below zero. The result is 3 + 4 + 113 =
    // 120 long, exactly the limit.
    return std::string(path.substr(0, 3)) + "~..." + std::string(path.substr(path.size() - 113));
}

std::string LastCheckedText(const platform::FileTime* lastChecked) {
    if (!lastChecked)
        return "Database unchecked until now.";
    return "Database last checked:   " + LocalTimeText(*lastChecked);
}

} // namespace filecontents
