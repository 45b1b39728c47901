// The stored side of a registry check: the index of the stored paths, cut into paths a block at a
// time, finds what reading the lines one by one finds.

#include "registry/StoredRecordLines.h"

#include "platform/SafeFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <map>

namespace {

using platform::kIoBlockSize;
const std::string kDel(1, platform::kFieldSeparator);

// Lines that fall on every kind of block edge: a path across one, a line that begins at one, a
// line whose LF ends one; lines without a DEL, CR LF ends, a path stored twice, lines that are no
// record, and a last line without an end.
std::string StoredText() {
    std::string text = "HKEY_A\\one" + kDel + "REG_SZ" + kDel + "x\r\n" + "no record\n";
    const auto fillTo = [&text](uint64_t offset) {
        const std::string head =
            "HKEY_A\\fill" + std::to_string(text.size()) + kDel + "REG_SZ" + kDel;
        text += head + std::string(offset - text.size() - head.size() - 1, 'f') + "\n";
    };
    fillTo(kIoBlockSize - 4);
    text += "HKEY_A\\across the edge" + kDel + "REG_DWORD" + kDel + "0x1\n";
    fillTo(2 * kIoBlockSize);
    text += "HKEY_A\\at the edge\r\n"; // no DEL: the line is the path
    text += "HKEY_A\\one" + kDel + "REG_SZ" + kDel + "again\n";
    fillTo(3 * kIoBlockSize + 7);
    text += "\n" + std::string(kIoBlockSize + 100, 'z') + "\n"; // no record, across a block
    text += "HKEY_A\\" + std::string(3000, 'p') + kDel + "REG_SZ" + kDel + "\n";
    text += "HKEY_A\\last";
    return text;
}

// Every record line's path and where its last line starts, from a line on, read one by one;
// records gets how many record lines there are.
std::map<std::string, uint64_t> LastStarts(const crypto::PlainCopy& copy, uint64_t from,
                                           int64_t* records = nullptr) {
    std::map<std::string, uint64_t> last;
    registry::RecordLines lines(copy, from);
    std::string_view line;
    uint64_t start = 0;
    int64_t count = 0;
    while (lines.next(line, start)) {
        last[std::string(registry::SplitStored(line).path)] = start;
        ++count;
    }
    if (records)
        *records = count;
    return last;
}

crypto::PlainCopy CopyOf(const testsupport::TempDir& dir, const std::string& text) {
    crypto::PlainCopy copy = crypto::PlainCopy::Create(dir.file("copy"), text.size());
    copy.append(text);
    return copy;
}

// Counted a block at a time as the lines are read one by one: lines that begin at a block's start,
// right after one and inside one, and lines that span blocks.
TEST(StoredRecordPaths, CountsTheRecordLinesAsReadingLineByLineDoes) {
    const std::string edges = "H first\r\n" + std::string(kIoBlockSize - 10, 'x') + "\n" +
                              "H at the edge\n" + std::string(kIoBlockSize - 15, 'y') + "\nH" +
                              " after it\n\nHH\n" + std::string(2 * kIoBlockSize, 'H') +
                              "\nno\nH without end";
    for (const std::string& text : {StoredText(), edges, std::string("H\nx\nH"), std::string()}) {
        SCOPED_TRACE(text.size());
        testsupport::TempDir dir;
        const crypto::PlainCopy copy = CopyOf(dir, text);
        int64_t records = 0;
        LastStarts(copy, 0, &records);
        EXPECT_EQ(registry::StoredRecordPaths(copy).count(), records);
    }
}

TEST(StoredPathIndex, FindsWhatReadingLineByLineFinds) {
    testsupport::TempDir dir;
    const std::string text = StoredText();
    const crypto::PlainCopy copy = CopyOf(dir, text);
    const std::map<std::string, uint64_t> all = LastStarts(copy, 0);
    const registry::StoredRecordPaths paths(copy);
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all.at("HKEY_A\\across the edge"), kIoBlockSize - 4);
    EXPECT_EQ(all.at("HKEY_A\\at the edge"), 2 * kIoBlockSize);
    EXPECT_TRUE(all.contains("HKEY_A\\last"));
    EXPECT_GT(all.at("HKEY_A\\one"), 2 * kIoBlockSize);

    // From the start, and from a line on: a path only before that line is not found.
    for (const uint64_t from : {uint64_t{0}, all.at("HKEY_A\\across the edge")}) {
        SCOPED_TRACE(from);
        const registry::StoredPathIndex index(copy, paths, from);
        const std::map<std::string, uint64_t> expected = LastStarts(copy, from);
        for (const auto& [path, start] : all) {
            SCOPED_TRACE(path.substr(0, 40));
            const bool indexed = expected.contains(path);
            EXPECT_EQ(index.foundAfter(path, 0), indexed && start > 0);
            EXPECT_EQ(index.foundAfter(path, start - 1), indexed);
            EXPECT_FALSE(index.foundAfter(path, start));
        }
        EXPECT_FALSE(index.foundAfter("HKEY_A\\none", 0));
        EXPECT_FALSE(index.foundAfter("HKEY_A\\on", 0)); // a path's start is not the path
    }
}

// The index is in parts, one for each worker; a small database has few paths for each, and some
// of a thousand databases of 32 paths have a part with many more than its share: each still finds
// every path it holds and none it does not.
TEST(StoredPathIndex, APartWithMoreThanItsShareStillFindsItsPaths) {
    testsupport::TempDir dir;
    for (int set = 0; set < 1000; ++set) {
        const auto pathOf = [set](int i) {
            return "HKEY_A\\" + std::to_string(set) + "\\" + std::to_string(i);
        };
        std::string text;
        for (int i = 0; i < 32; ++i)
            text += pathOf(i) + kDel + "x\n";
        const crypto::PlainCopy copy = CopyOf(dir, text);
        const registry::StoredPathIndex index(copy, registry::StoredRecordPaths(copy), 0);
        for (int i = 1; i < 48; ++i)
            ASSERT_EQ(index.foundAfter(pathOf(i), 0), i < 32) << pathOf(i);
    }
}

} // namespace
