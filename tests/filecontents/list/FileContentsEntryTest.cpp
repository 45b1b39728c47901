/*
 * Tests the stored line of one file entry and the set of paths read from such lines. SampleEntry
 * feeds the line tests, which fix the exact text FormatEntryLine writes and then check that
 * ParseEntryLine gives the same values back or refuses a damaged line. The attribute tests cover
 * the step before and after storage: AttributeCode reduces an attribute word to one byte, and
 * AttributeText turns that byte into letters. The ListedPaths tests check lookups by whole,
 * unescaped path, both after loading a database text and after inserting paths directly.
 */
#include "filecontents/list/FileContentsEntry.h"

#include "platform/RecordText.h"
#include "support/FixtureTree.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using filecontents::FileContentsEntry;

namespace {

const std::string kSep(1, '\x7F');

TEST(AttributeCodeTest, MapsEveryRowOfTheTable) {
    struct Case {
        uint32_t word;
        uint8_t code;
    };
    // With 0x800 the code is 0x64, with 0x4000 it is 0x6C, and to either is added 1 for bit 0x01,
    // 2 for 0x02 and 4 for 0x20. Bit 0x2000 changes nothing. So 0x2823 gives 0x64 + 1 + 2 + 4 =
    // 0x6B. Without those two bits the code is the low byte, or 8 when that is zero.
    const Case cases[] = {
        {0x0, 0x08},
        {0x1, 0x01},
        {0x20, 0x20},
        {0x21, 0x21},
        {0x80, 0x80},
        {0x10, 0x10},
        {0x100, 0x08},
        {0x2000, 0x08},
        {0x2001, 0x01},
        {0x800, 0x64},
        {0x2800, 0x64},
        {0x801, 0x65},
        {0x802, 0x66},
        {0x803, 0x67},
        {0x820, 0x68},
        {0x821, 0x69},
        {0x822, 0x6A},
        {0x2823, 0x6B},
        {0x4000, 0x6C},
        {0x6000, 0x6C},
        {0x4001, 0x6D},
        {0x4002, 0x6E},
        {0x4003, 0x6F},
        {0x4020, 0x70},
        {0x4021, 0x71},
        {0x4022, 0x72},
        {0x6023, 0x73},
        // Any other attribute beside compression or encryption: the low byte, 8 for zero.
        {0x804, 0x04},
        {0x880, 0x80},
        {0x4800, 0x08},
        {0x4100, 0x08},
        {0x1a4, 0xa4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filecontents::AttributeCode(c.word), c.code) << std::hex << c.word;
}

TEST(AttributeCodeTest, AttributeTextsFollowTheStoredCode) {
    EXPECT_EQ(filecontents::AttributeText(0x01), "R");
    EXPECT_EQ(filecontents::AttributeText(0x23), "A+H+R");
    // The order of the letters is not fixed: adding S to A+H+R also moves R forward, so the text
    // cannot be built by putting S in front of the shorter one.
    EXPECT_EQ(filecontents::AttributeText(0x27), "S+R+A+H");
    EXPECT_EQ(filecontents::AttributeText(0x6B), "C+A+H+R");
    EXPECT_EQ(filecontents::AttributeText(0x73), "E+A+H+R");
    // Codes 0x80 and 0x08 have no letter and give an empty text.
    EXPECT_EQ(filecontents::AttributeText(0x80), "");
    EXPECT_EQ(filecontents::AttributeText(0x08), "");
}

FileContentsEntry SampleEntry() {
    FileContentsEntry entry;
    entry.path = "/data/report.txt";
    entry.digest = "0123456789abcdef0123456789abcdef";
    entry.size = 1234;
    entry.attributeCode = 0x20;
    entry.modified = platform::FileTime::FromHalves(0x01d7a3b2, 0x9c4e8000); // low half negative
    entry.created = platform::FileTime{};
    return entry;
}

// Eight fields, each closed by a separator, the last one included. The size is padded with spaces
// to 12 characters and the attribute code is one raw byte. Each time is written as two signed
// decimal halves, high first: 0x9c4e8000 is 2622390272 unsigned, and less 4294967296 that is
// -1672577024.
TEST(EntryLineTest, WritesTheFieldsInTheirStoredForm) {
    const std::string expected = "/data/report.txt" + kSep + "0123456789abcdef0123456789abcdef" +
                                 kSep + "        1234" + kSep + "\x20" + kSep + "30909362" + kSep +
                                 "-1672577024" + kSep + "0" + kSep + "0" + kSep;
    EXPECT_EQ(filecontents::FormatEntryLine(SampleEntry()), expected);
}

TEST(EntryLineTest, SizesBeyondFourGigabytesKeepAllTheirDigits) {
    FileContentsEntry entry = SampleEntry();
    entry.size = 5ULL << 30;
    const std::string line = filecontents::FormatEntryLine(entry);
    // The number has 10 digits, so two spaces fill the field to 12; a size held in 32 bits would
    // lose the upper part.
    EXPECT_EQ(platform::FieldAt(line, 2), "  5368709120");
    const auto parsed = filecontents::ParseEntryLine(line);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->size, 5ULL << 30);
}

// A line end left on the line must not leak into a field or make the line unreadable.
TEST(EntryLineTest, ReadsBackWhatWasWrittenWithEitherLineEnd) {
    const FileContentsEntry entry = SampleEntry();
    for (const std::string end : {"", "\r\n", "\n"}) {
        const auto parsed =
            filecontents::ParseEntryLine(filecontents::FormatEntryLine(entry) + end);
        ASSERT_TRUE(parsed) << end.size();
        EXPECT_EQ(parsed->path, entry.path);
        EXPECT_EQ(parsed->digest, entry.digest);
        EXPECT_EQ(parsed->size, entry.size);
        EXPECT_EQ(parsed->attributeCode, entry.attributeCode);
        EXPECT_EQ(parsed->modified, entry.modified);
        EXPECT_EQ(parsed->created, entry.created);
    }
}

TEST(EntryLineTest, NamesThatLookLikeSeparatorsStayInsideTheirField) {
    FileContentsEntry entry = SampleEntry();
    // The path holds the separator byte, a line break and a percent sign, each of which would
    // break the line or its decoding if stored raw.
    entry.path = "/data/a\x7F"
                 "b\r\nc%41.txt";
    entry.attributeCode = 0x7F - 1; // any raw byte is read by position
    const std::string line = filecontents::FormatEntryLine(entry);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    // The percent sign is escaped too, so a name that really contains %41 is stored as %2541 and
    // comes back as %41 instead of turning into the letter A.
    EXPECT_EQ(platform::FieldAt(line, 0), "/data/a%7Fb%0D%0Ac%2541.txt");
    const auto parsed = filecontents::ParseEntryLine(line);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->path, entry.path);
    EXPECT_EQ(filecontents::EntryLinePath(line), entry.path);
}

TEST(EntryLineTest, RefusesLinesCutShortOrWithUnreadableNumbers) {
    const std::string line = filecontents::FormatEntryLine(SampleEntry());
    // Only the eighth separator is missing here. The last field's digit is still there, but
    // without its separator the line counts as cut short.
    EXPECT_FALSE(filecontents::ParseEntryLine(line.substr(0, line.size() - 1)));
    EXPECT_FALSE(filecontents::ParseEntryLine("/data/x" + kSep + "abc" + kSep));
    std::string badTime = line;
    // The damage sits in the middle of the modified time's high half, so a reader that stops at
    // the first non-digit would accept 3090; the whole field has to be a number.
    badTime.replace(badTime.find("30909362"), 8, "3090x362");
    EXPECT_FALSE(filecontents::ParseEntryLine(badTime));
    // Anything after the eighth separator is not read.
    EXPECT_TRUE(filecontents::ParseEntryLine(line + "trailing"));
}

TEST(ListedPathsTest, MatchesTheExactPathOnly) {
    testsupport::TempDir dir;
    FileContentsEntry entry = SampleEntry();
    std::string contents;
    // A name with "%" or a line break is stored escaped and compared as it is.
    for (const char* path :
         {"/data/report.txt", "/data/Other.bin", "/data/100%.txt", "/data/a\nb"}) {
        entry.path = path;
        contents += filecontents::FormatEntryLine(entry) + "\r\n";
    }
    entry.path = "/data/new";
    contents += filecontents::FormatEntryLine(entry) + "\n"; // rewritten files end lines in LF
    crypto::PlainCopy copy = crypto::PlainCopy::Create(dir.file("db.094313510m"), contents.size());
    copy.append(contents);

    const auto listed = filecontents::ListedPaths::Load(copy);
    EXPECT_EQ(listed.size(), 5u);
    EXPECT_TRUE(listed.contains("/data/report.txt"));
    EXPECT_TRUE(listed.contains("/data/new"));
    EXPECT_TRUE(listed.contains("/data/100%.txt"));
    EXPECT_TRUE(listed.contains("/data/a\nb"));
    // The stored form of a name is not itself a listed path; lookups take the name as the file
    // system has it.
    EXPECT_FALSE(listed.contains("/data/100%25.txt"));
    EXPECT_FALSE(listed.contains("/data/REPORT.TXT"));
    EXPECT_FALSE(listed.contains("/data/report.txtxy")); // two characters longer
    // A path that is only the beginning of a listed one does not match, and neither does one that
    // differs only in case.
    EXPECT_FALSE(listed.contains("/data/report"));
    EXPECT_FALSE(listed.contains("/data/other.bin"));
}

TEST(ListedPathsTest, KeepsEveryPathItIsGivenWhateverItsLengthAndAfterAMove) {
    // Enough paths to fill several of the blocks the bytes are kept in, one longer than a block,
    // an empty one and a path given twice.
    std::vector<std::string> paths;
    // The number at the end makes each of these paths distinct, while the 97 folder names give
    // many of them a common beginning.
    for (int i = 0; i < 20000; ++i)
        paths.push_back("/tree/folder" + std::to_string(i % 97) + "/file" + std::to_string(i));
    paths.push_back("/long/" + std::string(300 * 1024, 'x'));
    paths.push_back("");
    filecontents::ListedPaths listed;
    for (const std::string& path : paths)
        listed.insert(path);
    listed.insert(std::string(paths[5]));
    // The repeated path adds nothing to the size.
    EXPECT_EQ(listed.size(), paths.size());

    // Lookups after the move show that the stored bytes are still reachable from the new owner.
    const filecontents::ListedPaths moved = std::move(listed);
    for (const std::string& path : paths)
        EXPECT_TRUE(moved.contains(path)) << path.substr(0, 40);
    // Both are one character or more short of a stored path: the first is the start of
    // /tree/folder0/file0, the second lacks the last x of the long one.
    EXPECT_FALSE(moved.contains("/tree/folder0/file"));
    EXPECT_FALSE(moved.contains("/long/" + std::string(300 * 1024 - 1, 'x')));
}

} // namespace
