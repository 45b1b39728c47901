/*
 * Pins how byte counts turn into KB, MB and GB texts, first the unit text under each edge rule,
 * then the progress texts that put such a unit in brackets behind a plain count.
 */
#include "ui/ByteUnits.h"

#include <gtest/gtest.h>

namespace {

using ui::UnitEdges;

// Each edge rule on and beside the three bounds, with its decimals and gap.
TEST(ByteUnits, UnitsByEdgeRule) {
    // An empty text means that no unit applies. From includes the bound itself, AboveKilo leaves
    // out 1024 but takes 1048576, and Between leaves out all three bounds. GB is the largest unit,
    // so 1.5 * 2^40 bytes read 1536.00 GB.
    struct Case {
        double bytes;
        int decimals;
        UnitEdges edges;
        const char* gap;
        std::string text;
    } cases[] = {
        {1023, 2, UnitEdges::From, " ", ""},
        {1024, 2, UnitEdges::From, " ", "1.00 KB"},
        {1024, 2, UnitEdges::AboveKilo, " ", ""},
        {1024, 2, UnitEdges::Between, " ", ""},
        {1536, 2, UnitEdges::Between, " ", "1.50 KB"},
        {1048576, 1, UnitEdges::AboveKilo, " ", "1.0 MB"},
        {1048576, 2, UnitEdges::Between, " ", ""},
        {1048577, 2, UnitEdges::Between, " ", "1.00 MB"},
        {1073741824, 2, UnitEdges::Between, " ", ""},
        {1073741824, 2, UnitEdges::From, " ", "1.00 GB"},
        {5.0 * 1073741824, 2, UnitEdges::AboveKilo, " ", "5.00 GB"},
        {2048, 1, UnitEdges::Between, "", "2.0KB"},
        {1.5 * (1ull << 40), 2, UnitEdges::From, " ", "1536.00 GB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::ByteUnitText(c.bytes, c.decimals, c.edges, c.gap), c.text) << c.bytes;
}

// A count exactly on a bound gets no bracket, a negative remainder reads as 0, and 64000 / 1024
// gives 62.50 KB.
TEST(ByteUnits, ProgressTexts) {
    EXPECT_EQ(ui::SizeBracket(1024), "");
    EXPECT_EQ(ui::SizeBracket(1536), " [1.50 KB]");
    EXPECT_EQ(ui::DataRemainingText(-5, " bytes."), "0 bytes.");
    EXPECT_EQ(ui::DataRemainingText(64000, " bytes."), "64000 bytes. [62.50 KB]");
    EXPECT_EQ(ui::DataRemainingText(3221225472.0, " Bytes."), "3221225472 Bytes. [3.00 GB]");
    EXPECT_EQ(ui::SearchTotalText(1048576), "1048576 Bytes");
    EXPECT_EQ(ui::SearchTotalText(1049000), "1049000 Bytes [1.00 MB]");
}

} // namespace
