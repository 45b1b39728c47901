/*
 * Runs two byte searchers over random haystacks and compares them with answers built on
 * std::search. ByteSearcher must return the same first position with and without case folding,
 * while NameSetSearcher must only say whether one of its names occurs, case folded. The generators
 * have fixed seeds, so a failing round comes back on the next run.
 */
#include "filecontents/select/ByteSearcher.h"
#include "filecontents/select/NameSetSearcher.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using platform::AsciiLower;

bool SameFolded(char a, char b) {
    return AsciiLower(static_cast<unsigned char>(a)) == AsciiLower(static_cast<unsigned char>(b));
}

// The reference answer. An iterator at the end becomes npos, so both results compare as plain
// offsets.
size_t NaiveFind(std::string_view haystack, std::string_view pattern, bool fold) {
    const auto at =
        fold ? std::search(haystack.begin(), haystack.end(), pattern.begin(), pattern.end(),
                           SameFolded)
             : std::search(haystack.begin(), haystack.end(), pattern.begin(), pattern.end());
    return at == haystack.end() ? std::string_view::npos : size_t(at - haystack.begin());
}

std::string RandomBytes(std::mt19937& random, std::string_view alphabet, size_t length) {
    std::string bytes;
    for (size_t i = 0; i < length; ++i)
        bytes += alphabet[random() % alphabet.size()];
    return bytes;
}

TEST(ByteSearcherTest, FindsTheFirstOccurrenceAsAPlainSearchDoes) {
    std::mt19937 random(9);
    // The length is passed in full. '@', '[', '`' and '{' are the neighbours of the ASCII letter
    // ranges, and 0xC1 and 0xE1 differ by 0x20 just as a letter's two cases do, so folding by a
    // careless bit trick would show here.
    const std::string alphabet("aAbBzZ@[`{ \xC1\xE1", 13);
    for (int round = 0; round < 4000; ++round) {
        const std::string pattern = RandomBytes(random, alphabet, 1 + random() % 8);
        const std::string haystack = RandomBytes(random, alphabet, random() % 200);
        for (const bool fold : {false, true}) {
            ASSERT_EQ(filecontents::ByteSearcher(pattern, fold).find(haystack),
                      NaiveFind(haystack, pattern, fold))
                << "\"" << pattern << "\" in \"" << haystack << "\", fold " << fold;
        }
    }
}

TEST(NameSetSearcherTest, FindsAnyNameAsSearchingForEachDoes) {
    const std::vector<std::string_view> names{"wininet.dll", "WS2THK.DLL", "libssl.so",
                                              "gethostbyname", "getaddrinfo"};
    const filecontents::NameSetSearcher searcher(names);
    std::mt19937 random(5);
    const std::string alphabet = "wWiInNeEtT.dDlLsSoOgGhHaAbBrR2_ \x01\xE9";
    for (int round = 0; round < 4000; ++round) {
        std::string haystack = RandomBytes(random, alphabet, random() % 80);
        // Often a whole name, or a name with one byte changed, somewhere inside.
        if (random() % 2 != 0) {
            std::string name(names[random() % names.size()]);
            // Flipping 0x20 changes a letter's case, which must still match, but turns '.' into
            // 0x0E, which must not. The expected answer is therefore worked out from the finished
            // haystack.
            if (random() % 3 == 0)
                name[random() % name.size()] ^= 0x20;
            if (random() % 3 == 0)
                name[random() % name.size()] = 'q';
            // The + 1 allows insertion at the very end and keeps the divisor above zero for an
            // empty haystack.
            haystack.insert(random() % (haystack.size() + 1), name);
        }
        const bool expected = std::any_of(names.begin(), names.end(), [&](std::string_view name) {
            return NaiveFind(haystack, name, true) != std::string_view::npos;
        });
        ASSERT_EQ(searcher.foundIn(haystack), expected) << "\"" << haystack << "\"";
    }
}

} // namespace
