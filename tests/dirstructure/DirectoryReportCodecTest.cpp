/*
 * Writes a list of changes as one report text, parses that text and compares the result with the
 * list. Writer and parser are tested against each other, so the stored form itself is not pinned
 * here.
 */
#include "dirstructure/DirectoryChange.h"

#include "platform/RecordText.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using dirstructure::DirectoryChangeCode;
using dirstructure::DirectoryChangeRecord;

// Whatever the check writes, the view reads back as the same change: every code, with subjects
// whose bytes the writer must escape, a stream's and a long one.
TEST(DirectoryReportCodec, EveryChangeTheWriterWritesReadsBackTheSame) {
    // 457 bytes in all: 6 + 250 + 1 + 200.
    const std::string longPath = "/data/" + std::string(250, 'd') + "/" + std::string(200, 'f');
    // An unescaped "%41" would read back as "A", a raw line feed would break the line, and a raw
    // \x7F would pass for the end of a field.
    const std::vector<DirectoryChangeRecord> changes = {
        {"/home/ann/notes.txt", DirectoryChangeCode::FileAdded},
        {"/home/ann/line\nbreak%41.txt", DirectoryChangeCode::FileRemoved},
        {"/home/ann/tab\there\r", DirectoryChangeCode::FileMovedToBin},
        {"/home/ann/new", DirectoryChangeCode::FolderAdded},
        {"/home/ann/del\x7F", DirectoryChangeCode::FolderRemoved},
        {"/home/ann/binned", DirectoryChangeCode::FolderMovedToBin},
        {"/home/ann/notes.txt:user.origin", DirectoryChangeCode::StreamAdded},
        {"/srv:user.tag\n", DirectoryChangeCode::StreamRemoved},
        {"/tmp/brief", DirectoryChangeCode::FileCreatedThenBinned},
        {longPath, DirectoryChangeCode::FolderCreatedThenBinned},
    };
    std::string report;
    for (const DirectoryChangeRecord& change : changes)
        report += dirstructure::DirectoryReportLine(change);

    const auto lines = dirstructure::ParseDirChkReport(report);
    ASSERT_TRUE(lines.whole()) << platform::EscapeRecordText(report);
    std::vector<DirectoryChangeRecord> read;
    for (const dirstructure::DirChkLine& line : lines.lines) {
        // Compares addresses: a parsed line must point at the very entry ReportCodeOf returns, not
        // at an equal copy.
        EXPECT_EQ(line.code, &dirstructure::ReportCodeOf(line.code->code));
        read.push_back(line.change());
    }
    EXPECT_EQ(read, changes);
}

} // namespace
