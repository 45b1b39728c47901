/*
 * Checks how a file is split into rows and compared with its backup, and how a check report is
 * read back and shown. RowsOf feeds bytes from memory to ListAnalysisRows, so row widths are
 * tested without files, while the AnalyseFile test needs a database and backup made before the
 * file changes. The report test writes lines with FormatFileChkLine and passes them to
 * ParseFileChkReport and MakeFileChkRow, so the writing and reading sides have to agree.
 */
#include "CheckFixture.h"
#include "filecontents/check/FileAnalysis.h"
#include "filecontents/check/FileChkReport.h"

#include <filesystem>

using namespace checktest;
using namespace filecontents;
using namespace testsupport;

namespace {

std::vector<AnalysisRow> RowsOf(AnalysisForm form, const std::string& bytes) {
    size_t at = 0;
    return ListAnalysisRows(form,
                            [&](char* buffer, size_t size) {
                                // Returns what is asked for or what is left, and 0 once all bytes
                                // are given, as a read at the end of a file does. at lives outside
                                // the lambda and carries the place from call to call.
                                const size_t n = std::min(size, bytes.size() - at);
                                std::copy_n(bytes.data() + at, n, buffer);
                                at += n;
                                return n;
                            },
                            {});
}

} // namespace

TEST(FileAnalysis, RowsOfExactlyARowWidthEndWithAnEmptyRow) {
    struct Case {
        AnalysisForm form;
        size_t length;
        std::vector<std::string> offsets;
    };
    // Text rows hold 128 bytes with decimal offsets, hex rows 32 bytes with hex offsets. So 70
    // bytes give hex rows at 0, 20 and 40, the last with 70 - 64 = 6 bytes.
    const std::vector<Case> cases = {
        {AnalysisForm::Text, 0, {"0"}},
        {AnalysisForm::Text, 128, {"0", "128"}},
        {AnalysisForm::Text, 130, {"0", "128"}},
        {AnalysisForm::Hex, 32, {"0", "20"}},
        {AnalysisForm::Hex, 70, {"0", "20", "40"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> offsets;
        for (const AnalysisRow& row : RowsOf(c.form, std::string(c.length, 'x')))
            offsets.push_back(row.offset);
        EXPECT_EQ(offsets, c.offsets) << c.length;
    }
    const AnalysisRow row = MakeAnalysisRow(AnalysisForm::Hex, 0, std::string("A\n\x7F~", 4));
    EXPECT_EQ(row.hex, "41 0A 7F 7E ");
    EXPECT_EQ(row.ascii, "A..~");
}

TEST(FileAnalysis, RowsOfLongerShorterAndUnbackedFilesAreMarked) {
    CheckFixture f;
    const std::string file = f.tree + "/data.bin", unlisted = f.tree + "/other";
    // Four hex rows, of 32, 32, 32 and 4 bytes.
    const std::string original = RandomBytes(100, 5);
    WriteFile(file, original);
    WriteFile(unlisted, "abc");
    // Must come before the writes below, so that the backup holds original.
    f.makeDatabase({file}, crypto::DigestAlgorithm::Md5);

    // Longer: the first 32-byte row differs, the rows beyond the copy compare with empty text.
    std::string now = original;
    now[3] ^= 0x55;
    // Now 140 bytes, five rows. The fourth had 4 bytes in the copy and has 28 more here, so it
    // differs too.
    now += std::string(40, 'z');
    WriteFile(file, now);
    AnalysisListing listing = AnalyseFile({f.database, file, AnalysisForm::Hex}, f.key,
                                          crypto::IndexIv(), f.prompter, {});
    ASSERT_TRUE(listing.backedUp);
    EXPECT_EQ(listing.backupRows.size(), 4u);
    EXPECT_EQ(listing.marks,
              (std::vector<RowMark>{RowMark::Different, RowMark::Equal, RowMark::Equal,
                                    RowMark::Different, RowMark::Different}));

    // Shorter: the backup keeps its extra rows; the last row of the file now differs.
    WriteFile(file, original.substr(0, 64));
    listing = AnalyseFile({f.database, file, AnalysisForm::Hex}, f.key, crypto::IndexIv(),
                          f.prompter, {});
    EXPECT_EQ(listing.backupRows.size(), 4u);
    // 64 bytes make two full rows and an empty third, which is held against a full row of the
    // copy. Marks follow the file's rows, so there are three for four backup rows.
    EXPECT_EQ(listing.marks,
              (std::vector<RowMark>{RowMark::Equal, RowMark::Equal, RowMark::Different}));

    listing = AnalyseFile({f.database, unlisted, AnalysisForm::Text}, f.key, crypto::IndexIv(),
                          f.prompter, {});
    EXPECT_FALSE(listing.backedUp);
    EXPECT_EQ(listing.marks, (std::vector<RowMark>{RowMark::NotBackedUp}));
    // The temporary copy does not stay in the backup folder.
    const auto entries = std::distance(std::filesystem::directory_iterator(f.backupFolder),
                                       std::filesystem::directory_iterator());
    EXPECT_EQ(entries, 3); // the Database Index, Backup Index 1 and Backup File 1
}

TEST(FileChkReport, AReportIsJudgedByItsStructure) {
    FileChkLine recorded{"/gone/away.txt",
                         std::string(32, 'a'),
                         1048577,
                         0x21,
                         platform::FileTimeFromUnix(1700000000, 0),
                         platform::FileTime{0},
                         false};
    // Both lines are written with current as false, yet the second is read back as true: the
    // parser works it out itself.
    FileChkLine found = recorded;
    found.digest = std::string(32, 'b');
    const std::string text =
        FormatFileChkLine(recorded) + "\r\n" + FormatFileChkLine(found) + "\r\n";
    const auto lines = ParseFileChkReport(text);
    ASSERT_TRUE(lines); // the files need not exist
    ASSERT_EQ(lines->size(), 2u);
    EXPECT_FALSE((*lines)[0].current);
    EXPECT_TRUE((*lines)[1].current);
    const FileChkRow row = MakeFileChkRow((*lines)[1], false);
    EXPECT_EQ(row.fileName, "away.txt");
    EXPECT_EQ(row.attributes, "R+A");
    // The created time was FileTime{0}, which is shown as a word and not as a date.
    EXPECT_EQ(row.created, "Indeterminate");
    EXPECT_TRUE(row.createdIndeterminate);
    EXPECT_FALSE(row.modifiedIndeterminate);
    EXPECT_EQ(row.size.substr(0, 7), "1048577");

    // An empty report is valid and gives an empty list, unlike the refusals below, which give no
    // list at all.
    EXPECT_TRUE(ParseFileChkReport("")->empty());
    EXPECT_FALSE(ParseFileChkReport("not a report\r\n"));
    EXPECT_FALSE(ParseFileChkReport(FormatFileChkLine(recorded) + "extra\r\n"));
}
