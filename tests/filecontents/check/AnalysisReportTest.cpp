/*
 * Tests two views of file contents: the row-by-row comparison of a file with its backed-up copy,
 * and the parser and row maker for check reports. The analysis tests back a file up through
 * CheckFixture, change it on disk and then compare the marks and offsets of its rows with values
 * worked out by hand. The report tests build text with FormatFileChkLine, damage it in one place
 * and see whether ParseFileChkReport still accepts it. RowsOf and MarksOf turn a whole file or
 * analysis into a vector, so that a test can compare it in one step.
 */
#include "CheckFixture.h"
#include "filecontents/check/FileAnalysis.h"
#include "filecontents/check/FileChkReport.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

using namespace checktest;
using namespace filecontents;
using namespace testsupport;

namespace {

// Every row is fetched before dir goes out of scope and takes the file with it.
std::vector<AnalysisRow> RowsOf(AnalysisForm form, const std::string& bytes) {
    TempDir dir;
    const std::string path = dir.file("rows");
    WriteFile(path, bytes);
    AnalysisRowReader reader(platform::OpenRegularForRead(path), path, form);
    std::vector<AnalysisRow> rows;
    for (uint64_t i = 0; i < reader.rowCount(); ++i)
        rows.push_back(reader.row(i));
    return rows;
}

// The count is that of the file as it is now, so rows that only the backup has get no mark here.
std::vector<RowMark> MarksOf(FileAnalysis& analysis) {
    std::vector<RowMark> marks;
    for (uint64_t i = 0; i < analysis.nowRowCount(); ++i)
        marks.push_back(analysis.mark(i));
    return marks;
}

} // namespace

// A file of n bytes has n / width + 1 rows, with a width of 128 for text and 32 for hex. Thus 128
// text bytes give two rows, the second one empty, while 130 bytes also give two, the second
// holding 2 bytes. Even an empty file has one row.
TEST(FileAnalysis, RowsOfExactlyARowWidthEndWithAnEmptyRow) {
    struct Case {
        AnalysisForm form;
        size_t length;
        std::vector<std::string> offsets;
    };
    // Text offsets are decimal and hex offsets are hexadecimal: 70 bytes in hex form start rows at
    // 0, 32 and 64, written 0, 20 and 40.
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
    // Each byte becomes two digits and a space, the last one included. The line feed and 0x7F are
    // not printable and show as dots, while 0x7E, just below 0x7F, is still shown as itself.
    const AnalysisRow row = MakeAnalysisRow(AnalysisForm::Hex, 0, std::string("A\n\x7F~", 4));
    EXPECT_EQ(row.hex, "41 0A 7F 7E ");
    EXPECT_EQ(row.ascii, "A..~");
}

TEST(FileAnalysis, RowsOfLongerShorterAndUnbackedFilesAreMarked) {
    CheckFixture f;
    const std::string file = f.tree + "/data.bin", unlisted = f.tree + "/other";
    // 100 bytes make 100 / 32 + 1 = 4 backup rows, the last of them holding 4 bytes.
    const std::string original = RandomBytes(100, 5);
    WriteFile(file, original);
    WriteFile(unlisted, "abc");
    f.makeDatabase({file}, crypto::DigestAlgorithm::Md5);

    // Longer: the first 32-byte row differs, the rows beyond the copy compare with empty text.
    std::string now = original;
    // An exclusive or with a value other than zero is sure to change the byte, whatever the random
    // data holds. With 40 more bytes the file has 140, which makes five rows: row 3 shares its
    // first 4 bytes with the copy and then runs on, and row 4 has nothing to compare with.
    now[3] ^= 0x55;
    now += std::string(40, 'z');
    WriteFile(file, now);
    FileAnalysis listing =
        AnalyseFile({f.database, file, AnalysisForm::Hex}, {f.key, crypto::IndexIv(), f.prompter});
    ASSERT_TRUE(listing.backedUp());
    EXPECT_EQ(listing.backupRowCount(), 4u);
    EXPECT_EQ(MarksOf(listing),
              (std::vector<RowMark>{RowMark::Different, RowMark::Equal, RowMark::Equal,
                                    RowMark::Different, RowMark::Different}));

    // Shorter: the backup keeps its extra rows; the last row of the file now differs.
    WriteFile(file, original.substr(0, 64));
    // 64 bytes fill two rows exactly, so row 2 is the empty closing row, while the copy's row 2
    // holds bytes 64 to 95. Hence three marks against four backup rows.
    listing =
        AnalyseFile({f.database, file, AnalysisForm::Hex}, {f.key, crypto::IndexIv(), f.prompter});
    EXPECT_EQ(listing.backupRowCount(), 4u);
    EXPECT_EQ(MarksOf(listing),
              (std::vector<RowMark>{RowMark::Equal, RowMark::Equal, RowMark::Different}));

    listing = AnalyseFile({f.database, unlisted, AnalysisForm::Text},
                          {f.key, crypto::IndexIv(), f.prompter});
    EXPECT_FALSE(listing.backedUp());
    EXPECT_EQ(MarksOf(listing), (std::vector<RowMark>{RowMark::NotBackedUp}));
    // The temporary copy does not stay in the backup folder: only the stored files are there.
    for (const auto& entry : std::filesystem::directory_iterator(f.backupFolder)) {
        // The loop refuses a name outside this set but does not demand that each of them is
        // present.
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "Database Index" || name == "Database Index Copy" ||
                    name == "Backup Index 1" || name == "Backup File 1" || name == "Backup Seal 1")
            << name;
    }
}

// A file of 100,000,000 bytes, backed up, then changed in its last byte: the analysis opens it
// without reading it into memory, and the rows at both ends are right. Run in a child process,
// whose peak resident size starts from what it holds when it is made.
TEST(FileAnalysis, AHugeFileIsListedFromBothEndsInBoundedMemory) {
    // A multiple of both row widths, 3,125,000 hex rows or 781,250 text rows, so both forms end
    // with an empty row.
    constexpr uint64_t kSize = 100'000'000;
    CheckFixture f;
    const std::string file = f.tree + "/huge.bin";
    {
        const platform::UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
        ASSERT_TRUE(fd);
        ASSERT_EQ(::ftruncate(fd.get(), kSize), 0); // sparse but for its two ends
        ASSERT_EQ(::pwrite(fd.get(), "head", 4, 0), 4);
        ASSERT_EQ(::pwrite(fd.get(), "tail", 4, kSize - 4), 4);
    }
    // The descriptor above is closed by its block before the file is digested and backed up.
    f.makeDatabase({file}, crypto::DigestAlgorithm::Md5);
    {
        // Opened without O_TRUNC, so that only the last byte changes and "tail" becomes "taiX".
        const platform::UniqueFd fd(::open(file.c_str(), O_WRONLY));
        ASSERT_EQ(::pwrite(fd.get(), "X", 1, kSize - 1), 1);
    }
    const auto peakKb = [] {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    };
    // The last full hex row is number 3,124,999 and starts at 99,999,968, which is 5F5E0E0; the
    // last full text row is number 781,249 and starts at 99,999,872. The growth limit of 64 * 1024
    // KB is below the file's own size of about 97,656 KB, so holding the whole file in memory
    // would fail. The child leaves through _Exit, which runs no destructors or exit handlers, so
    // it does not tidy up files the parent still uses.
    EXPECT_EXIT(
        {
            const long before = peakKb();
            FileAnalysis hex = AnalyseFile({f.database, file, AnalysisForm::Hex},
                                           {f.key, crypto::IndexIv(), f.prompter});
            const uint64_t last = kSize / 32 - 1; // the last full row; an empty one follows
            const bool right =
                hex.nowRowCount() == kSize / 32 + 1 && hex.backupRowCount() == kSize / 32 + 1 &&
                hex.nowRow(0).hex.starts_with("68 65 61 64 00 ") &&
                hex.nowRow(last).offset == "5F5E0E0" && hex.nowRow(last).ascii.ends_with("taiX") &&
                hex.backupRow(last).ascii.ends_with("tail") && hex.mark(0) == RowMark::Equal &&
                hex.mark(last) == RowMark::Different && hex.mark(last + 1) == RowMark::Equal &&
                hex.nowRow(last + 1).offset == "5F5E100" && hex.nowRow(last + 1).ascii.empty();
            FileAnalysis text = AnalyseFile({f.database, file, AnalysisForm::Text},
                                            {f.key, crypto::IndexIv(), f.prompter});
            const bool textRight = text.nowRowCount() == kSize / 128 + 1 &&
                                   text.nowRow(kSize / 128 - 1).offset == "99999872" &&
                                   text.mark(kSize / 128 - 1) == RowMark::Different;
            const long grownKb = peakKb() - before;
            std::fprintf(stderr, "rows %s, text rows %s, cache %zu bytes, grew %ld KB\n",
                         right ? "right" : "WRONG", textRight ? "right" : "WRONG",
                         hex.cachedBytes(), grownKb);
            std::_Exit(right && textRight && hex.cachedBytes() <= (8 << 20) && grownKb < 64 * 1024
                           ? 0
                           : 1);
        },
        ::testing::ExitedWithCode(0), "rows right");
}

TEST(FileChkReport, AReportIsJudgedByItsStructure) {
    // The attributes 0x21 are the bits 0x01 and 0x20, shown below as R+A. The zero time is the
    // created one, which a row shows as Indeterminate and flags as such.
    FileChkLine recorded{"/gone/away.txt",
                         std::string(32, 'a'),
                         1048577,
                         0x21,
                         platform::FileTimeFromUnix(1700000000, 0),
                         platform::FileTime{0},
                         false};
    // This copies current as false too, so the true expected for the second parsed line has to
    // come from the parser and not from the value formatted here.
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
    EXPECT_EQ(row.created, "Indeterminate");
    EXPECT_TRUE(row.createdIndeterminate);
    EXPECT_FALSE(row.modifiedIndeterminate);
    EXPECT_EQ(row.size.substr(0, 7), "1048577");

    // Empty text is a valid report without lines, which differs from the missing value that stands
    // for a refused report.
    EXPECT_TRUE(ParseFileChkReport("")->empty());
    EXPECT_FALSE(ParseFileChkReport("not a report\r\n"));
    EXPECT_FALSE(ParseFileChkReport(FormatFileChkLine(recorded) + "extra\r\n"));
    // Cut where a line ends: every line reads, yet the last pair lacks the values found.
    EXPECT_FALSE(ParseFileChkReport(text + FormatFileChkLine(recorded) + "\r\n"));
    // A path field that is not an escaped absolute path is damage, however the rest reads.
    const std::string line = FormatFileChkLine(recorded);
    for (const std::string& path :
         {std::string("gone/away.txt"), std::string("/gone/a\x01y"), std::string("/gone/100%")})
        EXPECT_FALSE(ParseFileChkReport(path + line.substr(line.find('\x7F')) + "\r\n")) << path;
    // A digest reads only as a digester writes it: lower-case hexadecimal of a digest's length.
    const auto readsWithDigest = [&recorded, &found](const std::string& digest) {
        FileChkLine line = recorded;
        line.digest = digest;
        return ParseFileChkReport(FormatFileChkLine(line) + "\r\n" + FormatFileChkLine(found) +
                                  "\r\n")
            .has_value();
    };
    // The hexadecimal lengths of MD5, SHA-1, SHA-256 and SHA-512, at two characters a byte.
    for (const size_t length : {32, 40, 64, 128})
        EXPECT_TRUE(readsWithDigest(std::string(length, 'f'))) << length;
    // The last case ends in a byte above 0x7F, which is negative where char is signed, so the
    // parser must still turn it down as no hexadecimal digit.
    for (const std::string& digest :
         {std::string(), std::string(32, 'A'), std::string(31, 'a'), std::string(33, 'a'),
          std::string(31, 'a') + "g", std::string(31, 'a') + "\xE1"})
        EXPECT_FALSE(readsWithDigest(digest)) << digest;
}
