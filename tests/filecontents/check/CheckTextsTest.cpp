/*
 * Pins the exact wording and cut-off points of the texts built for a check, and the sound picked
 * for a change. Each test passes literal values and compares the results, with no fixture or state
 * shared between tests, so a change of even one blank in a text fails here.
 */
#include "filecontents/check/CheckTexts.h"

#include "ui/SoundPlayer.h"

#include <gtest/gtest.h>

using namespace filecontents;

TEST(CheckTexts, PathsSplitOverThreeLinesAt92And184) {
    const std::string p92(92, 'a'), p93 = p92 + "b", p185 = std::string(184, 'c') + "d";
    EXPECT_EQ(SplitNameLines(p92), (NameLines{p92, "", ""}));
    EXPECT_EQ(SplitNameLines(p93), (NameLines{p92, "b", ""}));
    EXPECT_EQ(SplitNameLines(p185)[2], "d");
    const std::string p300(300, 'e');
    // The third line takes whatever is left, with no limit of its own: 300 - 184 = 116.
    EXPECT_EQ(SplitNameLines(p300)[2].size(), 116u);
    EXPECT_EQ(JoinNameLines(SplitNameLines(p300)), p300);
}

TEST(CheckTexts, SizesTimesAndProgressTexts) {
    EXPECT_EQ(SizeText(1024), "1024 Bytes. ");
    // Exactly 1024 still reads as bytes alone; 1536 / 1024 gives the 1.50.
    EXPECT_EQ(SizeText(1536), "1536 Bytes.  [1.50 KB].");
    EXPECT_EQ(SizeText(3 * 1048576.0), "3145728 Bytes.  [3.00 MB].");
    EXPECT_EQ(FileTimeText(platform::FileTime{0}), "Indeterminate");
    EXPECT_NE(FileTimeText(platform::FileTimeFromUnix(1700000000, 0)), "Indeterminate");
    // One character over the limit: the first 3 and last 113 stay and "~..." replaces the five x,
    // giving 3 + 4 + 113 = 120.
    const std::string p121 = "abc" + std::string(5, 'x') + std::string(113, 'z');
    EXPECT_EQ(ProgressPathText(p121), "abc~..." + std::string(113, 'z'));
    EXPECT_EQ(ProgressPathText(std::string(120, 'q')), std::string(120, 'q'));
}

TEST(CheckTexts, AttributeTextsAndTheReadOnlyCode) {
    EXPECT_EQ(AttributesNowText(0x3), "Read only, Hidden.");
    // 0x2801 is 0x2000 + 0x800 + 0x1; the 0x2000 bit adds no text, and Compressed comes before
    // Read only.
    EXPECT_EQ(AttributesNowText(0x2801), "Compressed, Read only.");
    EXPECT_EQ(AttributesNowText(0x80), "");
    // The stored code is one byte with its own encoding, not the attribute mask read above.
    EXPECT_EQ(AttributesAddedText(0x6F), "Encrypted, Read only, Hidden.");
    EXPECT_EQ(AttributesAddedText(8), "");
    // Neighbours such as 0x64 and 0x65 differ only in the read-only answer.
    for (const auto& [code, readOnly] : std::vector<std::pair<uint8_t, bool>>{{0x01, true},
                                                                              {0x21, true},
                                                                              {0x80, false},
                                                                              {8, false},
                                                                              {0x64, false},
                                                                              {0x65, true},
                                                                              {0x69, true},
                                                                              {0x6C, false},
                                                                              {0x71, true},
                                                                              {0x72, false}})
        EXPECT_EQ(CodeIsReadOnly(code), readOnly) << int(code);
}

TEST(CheckTexts, ChangeSounds) {
    EXPECT_EQ(ui::ChangeSoundFor(0, "x")->name, "clm");
    EXPECT_EQ(ui::ChangeSoundFor(1, "x")->name, "zaaz");
    // Only here does the second argument count, as the file to play.
    EXPECT_EQ(ui::ChangeSoundFor(4, "/s.wav"),
              (ui::SoundRequest{ui::SoundRequest::Source::File, "/s.wav"}));
    EXPECT_FALSE(ui::ChangeSoundFor(3, "x"));
}
