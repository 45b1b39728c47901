#include "filecontents/select/AttributeMatch.h"

#include "filecontents/list/FileContentsEntry.h"

#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using filecontents::AttributeChoice;
using filecontents::FileMatchesAttributes;

namespace {

// Boxes by short names: R A H S for the plain boxes, with "+" for their plus boxes, C and E for
// compressed and encrypted (with "+" too), "any"; "" for no box.
AttributeChoice Boxes(const std::string& names) {
    AttributeChoice c;
    std::istringstream words(names);
    std::string name;
    while (words >> name) {
        bool* box = name == "R"     ? &c.readOnly
                    : name == "A"   ? &c.archive
                    : name == "H"   ? &c.hidden
                    : name == "S"   ? &c.system
                    : name == "R+"  ? &c.readOnlyPlus
                    : name == "A+"  ? &c.archivePlus
                    : name == "H+"  ? &c.hiddenPlus
                    : name == "S+"  ? &c.systemPlus
                    : name == "any" ? &c.any
                    : name == "C"   ? &c.compressed
                    : name == "C+"  ? &c.compressedPlus
                    : name == "E"   ? &c.encrypted
                    : name == "E+"  ? &c.encryptedPlus
                                    : nullptr;
        if (!box)
            ADD_FAILURE() << "no box " << name;
        else
            *box = true;
    }
    return c;
}

std::set<uint32_t> Range(uint32_t first, uint32_t last) {
    std::set<uint32_t> values;
    for (uint32_t v = first; v <= last; ++v)
        values.insert(v);
    return values;
}

std::set<uint32_t> Union(std::initializer_list<std::set<uint32_t>> sets) {
    std::set<uint32_t> all;
    for (const auto& s : sets)
        all.insert(s.begin(), s.end());
    return all;
}

// Words a file can carry: every mix of the basic attributes alone and beside compression,
// encryption, both and not-indexed, and the attributes no box names.
std::vector<uint32_t> SampleWords() {
    std::vector<uint32_t> words;
    for (uint32_t state : {0x0u, 0x800u, 0x2800u, 0x4000u, 0x6000u, 0x4800u, 0x2000u, 0x100u})
        for (uint32_t basic = 0; basic <= 0x27; ++basic)
            words.push_back(state | basic);
    for (uint32_t other : {0x80u, 0x81u, 0x880u, 0x2080u, 0x200u, 0x410u, 0x1000u, 0x1a4u})
        words.push_back(other);
    return words;
}

// What each box lets through when it is the only one ticked, as attribute words (the add) and
// as stored codes (the removal reads a listed entry's code).
struct SingleBox {
    std::string boxes;
    std::set<uint32_t> words;
    std::set<uint32_t> codes;
};

TEST(FileMatchesAttributesTest, EachBoxAloneLetsThroughItsOwnValues) {
    const std::set<uint32_t> everyCode = Range(0, 0xFF);
    const SingleBox table[] = {
        {"R", {0x01}, {0x01}},
        {"H", {0x02}, {0x02}},
        {"S", {0x04}, {0x04}},
        {"A", {0x20}, {0x20}},
        {"R+",
         {0x01, 0x03, 0x05, 0x07, 0x21, 0x23, 0x25, 0x27},
         {0x01, 0x03, 0x05, 0x07, 0x21, 0x23, 0x25, 0x27}},
        {"H+",
         {0x02, 0x03, 0x06, 0x07, 0x22, 0x23, 0x26, 0x27},
         {0x02, 0x03, 0x06, 0x07, 0x22, 0x23, 0x26, 0x27}},
        {"S+",
         {0x04, 0x05, 0x06, 0x07, 0x24, 0x25, 0x26, 0x27},
         {0x04, 0x05, 0x06, 0x07, 0x24, 0x25, 0x26, 0x27}},
        {"A+", Range(0x20, 0x27), Range(0x20, 0x27)},
        {"C", {0x800, 0x2800}, {0x64}},
        {"E", {0x4000, 0x6000}, {0x6C}},
        {"C+",
         Union({Range(0x800, 0x803), Range(0x820, 0x823), Range(0x2800, 0x2803),
                Range(0x2820, 0x2823)}),
         Range(0x64, 0x6B)},
        {"E+",
         Union({Range(0x4000, 0x4003), Range(0x4020, 0x4023), Range(0x6000, 0x6003),
                Range(0x6020, 0x6023)}),
         Range(0x6C, 0x73)},
        {"", {0x80}, Union({{0x08}, Range(0x80, 0xFF)})},
    };
    for (const SingleBox& row : table) {
        const AttributeChoice choice = Boxes(row.boxes);
        for (uint32_t word : SampleWords()) {
            EXPECT_EQ(FileMatchesAttributes(word, choice), row.words.count(word) != 0)
                << "boxes \"" << row.boxes << "\" word 0x" << std::hex << word;
        }
        for (uint32_t code : everyCode) {
            EXPECT_EQ(FileMatchesAttributes(
                          filecontents::AttributeWordOfCode(static_cast<uint8_t>(code)), choice),
                      row.codes.count(code) != 0)
                << "boxes \"" << row.boxes << "\" code 0x" << std::hex << code;
        }
    }
    for (uint32_t word : SampleWords())
        EXPECT_TRUE(FileMatchesAttributes(word, Boxes("any"))) << std::hex << word;
    for (uint32_t code : everyCode)
        EXPECT_TRUE(FileMatchesAttributes(
            filecontents::AttributeWordOfCode(static_cast<uint8_t>(code)), Boxes("any")));
}

// Boxes ticked together, run through the file's word and through the code an add stores for it.
// The code keeps a word's low byte only, so where it drops what kept a file out (not-indexed
// beside a plain attribute, system beside compression, a bit no box names), the listed entry
// answers as its code reads.
struct Case {
    std::string boxes;
    uint32_t word;
    bool matches;
    int storedMatches = -1; // -1: as the word
};

TEST(FileMatchesAttributesTest, BoxesTickedTogetherPassTheUnionOfTheirRules) {
    const Case table[] = {
        // A read-only archive file needs both plain boxes, or a plus box of either.
        {"R A", 0x21, true},
        {"R+", 0x21, true},
        {"A+", 0x21, true},
        {"any", 0x21, true},
        {"R", 0x21, false},
        {"R H", 0x03, true},
        {"R H", 0x23, false},
        // System beside archive needs both boxes; system alone is enough for a system file.
        {"S A", 0x24, true},
        {"S", 0x24, false},
        {"S", 0x04, true},
        {"S A", 0x04, true},
        // A file with no attributes.
        {"", 0x80, true},
        {"R", 0x80, false},
        {"", 0x20, false},
        // Not-indexed is ignored beside compression or encryption only.
        {"R", 0x2001, false, 1},
        {"R+", 0x2001, false, 1},
        {"", 0x2000, false, 1},
        {"any", 0x2000, true},
        {"C", 0x2800, true},
        // The plain boxes widen compressed and encrypted, and pass plain files of their own.
        {"C", 0x802, false},
        {"C H", 0x802, true},
        {"C+", 0x802, true},
        {"C R A", 0x821, true},
        {"C R A", 0x2820, true},
        {"C R A", 0x21, true},
        {"C R A", 0x822, false},
        {"C R", 0x2801, true},
        {"E H A", 0x6022, true},
        {"E H A", 0x22, true},
        {"E H A", 0x4001, false},
        {"E+", 0x6023, true},
        {"C+", 0x823, true},
        // System never goes with compression or encryption, nor compression with encryption.
        {"C+", 0x804, false},
        {"C S", 0x804, false, 1},
        {"S+", 0x804, false, 1},
        {"E S", 0x4004, false, 1},
        {"E+ S+", 0x4024, false, 1},
        {"C+ E+", 0x4800, false},
        {"E+", 0x6800, false},
        // Compressed is no plain attribute: the plain boxes alone do not pass it.
        {"R A H S", 0x800, false},
        {"R+", 0x801, false},
        {"R+ A+ H+ S+", 0x6023, false},
        // Temporary, reparse point, a folder's bit: only "any".
        {"A", 0x120, false, 1},
        {"A+", 0x120, false, 1},
        {"", 0x100, false, 1},
        {"any", 0x100, true},
        {"R A H S R+ A+ H+ S+ C C+ E E+", 0x410, false},
        {"any", 0x410, true},
        // A plain box and its plus box together.
        {"R R+", 0x07, true},
        {"R R+", 0x800, false},
    };
    for (const Case& c : table) {
        const AttributeChoice choice = Boxes(c.boxes);
        EXPECT_EQ(FileMatchesAttributes(c.word, choice), c.matches)
            << "boxes \"" << c.boxes << "\" word 0x" << std::hex << c.word;
        const uint8_t code = filecontents::AttributeCode(c.word);
        const bool stored = c.storedMatches < 0 ? c.matches : c.storedMatches == 1;
        EXPECT_EQ(FileMatchesAttributes(filecontents::AttributeWordOfCode(code), choice), stored)
            << "boxes \"" << c.boxes << "\" code 0x" << std::hex << int(code);
    }
}

TEST(AttributeWordOfCodeTest, GivesBackTheWordOfEveryCodeAnAddStores) {
    // Every word whose code keeps it whole comes back as it was.
    for (uint32_t state : {0x0u, 0x800u, 0x4000u}) {
        for (uint32_t basic = 0; basic <= 0x27; ++basic) {
            const uint32_t word = state | basic;
            const bool besideState = state != 0 && (basic & ~0x23u) == 0;
            const bool plain = state == 0 && basic != 0 && (basic & ~0x27u) == 0;
            if (besideState || plain) {
                EXPECT_EQ(filecontents::AttributeWordOfCode(filecontents::AttributeCode(word)),
                          word)
                    << std::hex << word;
            }
        }
    }
    EXPECT_EQ(filecontents::AttributeWordOfCode(filecontents::AttributeCode(0x80)), 0x80u);
    EXPECT_EQ(filecontents::AttributeWordOfCode(filecontents::AttributeCode(0x2823)), 0x823u);
    EXPECT_EQ(filecontents::AttributeWordOfCode(0x08), 0x80u);
    EXPECT_EQ(filecontents::AttributeWordOfCode(0xA4), 0x80u);
    EXPECT_EQ(filecontents::AttributeWordOfCode(0x10), 0x10u);
    EXPECT_EQ(filecontents::AttributeWordOfCode(0x74), 0x74u);
}

} // namespace
