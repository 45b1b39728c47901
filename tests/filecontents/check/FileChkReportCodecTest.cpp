/*
 * Round trip of the check report's text. Two changes go through the writer's format into one
 * string, the parser reads the whole string back, and each line it yields is compared with values
 * built by hand. A change gives two lines, the recorded side and then the side found now, so two
 * changes give four. One change carries a full entry and the other none, which covers both sources
 * of the recorded side.
 */
#include "database/FileContentsEntry.h"
#include "filecontents/check/FileChkReport.h"
#include "filecontents/check/FileContentsChecker.h"
#include "platform/RecordText.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using filecontents::FileChkLine;
using filecontents::FileContentsChange;

// Compares field by field, so a failure names the field that differs.
void ExpectLine(const FileChkLine& line, const FileChkLine& expected) {
    EXPECT_EQ(line.path, expected.path);
    EXPECT_EQ(line.digest, expected.digest);
    EXPECT_EQ(line.size, expected.size);
    EXPECT_EQ(line.attributeCode, expected.attributeCode);
    EXPECT_EQ(line.modified, expected.modified);
    EXPECT_EQ(line.created, expected.created);
    EXPECT_EQ(line.current, expected.current);
}

// Whatever the check writes, the view reads back as the same change: the entry as recorded, or
// only its digest and size when its line did not read, then the file as found, whatever bytes its
// path holds.
TEST(FileChkReportCodec, EveryChangeTheWriterWritesReadsBackTheSame) {
    const platform::FileTime then = platform::FileTimeFromUnix(1700000000, 0);
    const platform::FileTime now = platform::FileTimeFromUnix(1800000000, 500);

    FileContentsChange changed;
    // Both the line break and the literal "%41" must come back unchanged: the parser may neither
    // split the path at the break nor turn "%41" into "A".
    changed.path = "/home/ann/line\nbreak%41.txt";
    changed.recordedDigest = std::string(32, 'a');
    changed.entry = database::FileContentsEntry{changed.path, changed.recordedDigest, 4096, 0x21,
                                                then,         platform::FileTime{0}};
    changed.now.hex = std::string(32, 'b');
    // Above the 32-bit limit of 4294967295; a size cut to 32 bits would read back as 705032704.
    changed.now.facts.size = 5000000000;
    changed.now.facts.attributes = platform::attr::kNormal;
    changed.now.facts.lastWrite = now;
    changed.now.facts.creation = then;

    FileContentsChange unread;
    unread.path = "/srv/tab\there";
    unread.recordedDigest = std::string(40, 'c');
    // With no entry set, the recorded line takes its size from here.
    unread.recordedSize = 12;
    unread.now.hex = std::string(40, 'd');
    unread.now.facts.size = 13;

    const std::vector<FileContentsChange> changes = {changed, unread};
    const frames::ReportFormat<FileContentsChange> format = filecontents::FileChkReportFormat();
    std::string report;
    for (const FileContentsChange& change : changes)
        report += format.change(change);

    const auto lines = filecontents::ParseFileChkReport(report);
    ASSERT_TRUE(lines) << platform::EscapeRecordText(report);
    ASSERT_EQ(lines->size(), 4u);
    ExpectLine((*lines)[0], {changed.path, changed.recordedDigest, 4096, 0x21, then,
                             platform::FileTime{0}, false});
    ExpectLine((*lines)[1], {changed.path, changed.now.hex, 5000000000,
                             database::AttributeCode(platform::attr::kNormal), now, then, true});
    // Without an entry there are no recorded attributes or times, so the line reads back with code
    // 8 and zero times.
    ExpectLine((*lines)[2], {unread.path, unread.recordedDigest, 12, 8, platform::FileTime{0},
                             platform::FileTime{0}, false});
    ExpectLine((*lines)[3],
               {unread.path, unread.now.hex, 13, database::AttributeCode(platform::attr::kNormal),
                platform::FileTime{0}, platform::FileTime{0}, true});
}

} // namespace
