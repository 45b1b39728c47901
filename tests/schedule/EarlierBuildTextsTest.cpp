// Stored texts as an earlier build wrote them (tests/schedule/earlier-build): the checking
// schedule, the kept and the session log and a directory-structure report, each naming a
// database or a file whose name holds bytes that are no UTF-8, which that build wrote raw (only
// the control bytes and "%" escaped). A Database Index of that build names files the test makes,
// so it is written at the test's start, by that build's rule. The files are that build's output,
// under the fixture installation's key; DARIRUDIZI_WRITE_EARLIER_BUILD (set only to make them anew,
// on purpose) writes them by that build's rule before they are read.
#include "schedule/EarlierBuildTexts.h"

#include "crypto/DatabaseIndex.h"
#include "crypto/EarlierBuildMark.h"
#include "crypto/EncryptedFile.h"
#include "crypto/PasswordProof.h"
#include "crypto/PreparedCommit.h"
#include "crypto/StorePaths.h"
#include "dirstructure/DirectoryChange.h"
#include "platform/FileFacts.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"
#include "schedule/LogFiles.h"
#include "schedule/LogLayout.h"
#include "schedule/StoredFilesInUse.h"
#include "session/KindReport.h"
#include "session/PasswordCheck.h"
#include "session/SavedReports.h"
#include "store/CheckingSchedule.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/LoggedPassRun.h"
#include "ui/DamagedFile.h"

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tuple>

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// A name with a byte of Latin-1, a lone continuation byte and a "%", as a disk may hold them.
const std::string kOddDatabase = "/srv/db/Caf\xE9 50% \x80.fcd";
const std::string kPlainDatabase = "/srv/db/Plain.fcd";
const std::string kOddFile = "/srv/tree/na\xEFve \xFF.txt";
const std::string kSavedReportName = "Before upgradeD";

// The earlier build's writers: names escaped by EscapeRecordText alone.
std::string EarlierScheduleText() {
    std::string text;
    for (const std::string& path : {kPlainDatabase, kOddDatabase})
        text += platform::EscapeRecordText(path) + '\x7F' + "\r\n";
    return text;
}
std::string EarlierLogEntry(const std::string& databasePath) {
    return testsupport::LogEntryText(
        databasePath,
        {"File name: " + platform::EscapeRecordText(kOddFile) + " has been changed!",
         "File type: Text Document.", "Digest value when added: " + std::string(32, 'a'),
         "Digest value now: " + std::string(32, 'b'), "Size when added: 17 Bytes. ",
         "Size now: 9 Bytes. ", "", "Auto restore turned off.", ""},
        {"1 File checked. ", "0 Files unchecked. ", "1 File changed. ", "0 Files unchanged. "});
}
std::string EarlierReportText() {
    return dirstructure::DirectoryReportLine(
        {kOddFile, dirstructure::DirectoryChangeCode::FileAdded});
}

// Gives the file a time of last writing, as a clock set anywhere would.
void Stamp(const std::string& path, time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}
// A time well before any test runs: what an earlier build wrote was written then.
constexpr time_t kEarlierBuildTime = 1709449509;

class EarlierBuildTexts : public ::testing::Test {
protected:
    EarlierBuildTexts() {
        const char* source = std::getenv("DARIRUDIZI_TEST_SOURCE_DIR");
        EXPECT_NE(source, nullptr);
        const std::string kept =
            std::string(source ? source : ".") + "/tests/schedule/earlier-build/";
        if (std::getenv("DARIRUDIZI_WRITE_EARLIER_BUILD"))
            write(kept);
        for (const auto& [name, path] : std::vector<std::pair<std::string, std::string>>{
                 {std::string(crypto::kCheckingScheduleName), schedulePath()},
                 {std::string(crypto::kCheckingLogName), keptLogPath()},
                 {std::string(crypto::kSessionLogName), sessionLogPath()},
                 {kSavedReportName, reportPath()}}) {
            WriteFile(path, ReadFile(kept + name));
            Stamp(path, kEarlierBuildTime);
        }
    }

    // The schedule's databases recorded, in an index as this build writes it: a name the
    // conversion escapes in the schedule names a database recorded.
    void recordScheduledDatabases() {
        for (const std::string& database : {kPlainDatabase, kOddDatabase})
            inst.appendIndexLine(testsupport::Installation::Record(
                platform::Utf8RecordText(platform::EscapeRecordText(database)), "D"));
    }

    crypto::InstallationPaths folders() const {
        return {inst.backupFolder, inst.scheduleFolder, inst.installFolder};
    }
    std::string schedulePath() const { return crypto::CheckingSchedulePath(folders()); }
    std::string keptLogPath() const { return crypto::CheckingLogPath(folders()); }
    std::string sessionLogPath() const { return crypto::SessionLogPath(folders()); }
    // The current directory-structure report, as that build left it.
    std::string reportPath() const {
        return session::KindReport::Current(inst.installFolder, session::Kind::DirectoryStructure)
            .path();
    }
    std::string markPath() const { return crypto::EarlierBuildMarkPath(inst.installFolder); }
    std::string log(const std::string& path) const {
        return crypto::DecryptToMemory(path, inst.key, crypto::LogIv(), {}).text;
    }
    // A first start of this build, with no mark yet.
    void firstStart() {
        std::filesystem::remove(markPath());
        start();
    }
    // The start of this build: the mark, then, the password taken, the conversion.
    void start() {
        schedule::LeaveEarlierBuildMark(folders());
        schedule::ConvertEarlierBuildTexts(folders(), inst.key);
    }
    // The report read as its view reads it: its lines, and whether all of them read, as
    // text its writers write.
    platform::ReportReadCounts report(std::vector<std::string>& subjects) {
        return report(reportPath(), subjects);
    }
    platform::ReportReadCounts report(const std::string& path, std::vector<std::string>& subjects) {
        std::optional<platform::ReportPage<dirstructure::DirChkLine>> page;
        const auto newPage = [&]() -> platform::ReportLineTaker& {
            return page.emplace(dirstructure::ReadDirChkLine, platform::ReportLineEnds::AnyLineFeed,
                                0, 100);
        };
        EXPECT_TRUE(session::KindReport(session::Kind::DirectoryStructure, path)
                        .readInto(inst.store(), newPage));
        for (const dirstructure::DirChkLine& line : page->lines())
            subjects.push_back(platform::UnescapeRecordText(line.subject));
        return page->counts();
    }

    testsupport::Installation inst;

private:
    void write(const std::string& folder) {
        std::filesystem::remove_all(folder);
        testsupport::MakeDirs(folder);
        crypto::EncryptFromMemory(folder + std::string(crypto::kCheckingScheduleName),
                                  EarlierScheduleText(), inst.key, crypto::ScheduleIv());
        // The kept log took in one pass's session log before the session log below was written.
        crypto::EncryptFromMemory(folder + std::string(crypto::kCheckingLogName),
                                  schedule::KeptLineEnds(EarlierLogEntry(kOddDatabase)), inst.key,
                                  crypto::LogIv());
        crypto::EncryptFromMemory(folder + std::string(crypto::kSessionLogName),
                                  EarlierLogEntry(kPlainDatabase), inst.key, crypto::LogIv());
        crypto::EncryptFromMemory(folder + kSavedReportName, EarlierReportText(), inst.key,
                                  crypto::IndexIv());
    }
};

// What the earlier build wrote is refused by this build's readers as it stands; the first start
// converts it once, in one commit, and from then on every reader reads it, each name as the same
// bytes: the schedule's passes find both databases, the kept log and the session log read as
// logs, and the report opens. The mark then names only the report, which is read converted.
TEST_F(EarlierBuildTexts, AreConvertedOnceAtTheFirstStartAndThenRead) {
    const auto refused = [&] {
        const std::string schedule =
            crypto::DecryptToMemory(schedulePath(), inst.key, crypto::ScheduleIv(), {}).text;
        return !store::ScheduleReadsAsWritten(schedule) &&
               !schedule::LogReadsAsWritten(log(keptLogPath()));
    };
    ASSERT_TRUE(refused()) << "the fixtures do not hold what an earlier build wrote";

    recordScheduledDatabases();
    start();
    const store::CheckingSchedule schedule(schedulePath(), inst.key, crypto::ScheduleIv(), {});
    EXPECT_EQ(store::SchedulePaths(schedule.read()),
              (std::vector<std::string>{kPlainDatabase, kOddDatabase}));
    for (const std::string& path : {keptLogPath(), sessionLogPath()}) {
        SCOPED_TRACE(path);
        const std::string text = log(path);
        EXPECT_TRUE(schedule::LogReadsAsWritten(text));
        EXPECT_NE(platform::UnescapeRecordText(text).find(kOddFile), std::string::npos);
    }
    EXPECT_NE(platform::UnescapeRecordText(log(keptLogPath())).find(kOddDatabase),
              std::string::npos);
    EXPECT_FALSE(platform::TryStat(crypto::CommitJournalPath(inst.backupFolder)));
    const std::string mark = ReadFile(markPath());
    EXPECT_EQ(mark.find(crypto::kCheckingScheduleName), std::string::npos) << mark;
    EXPECT_NE(mark.find(platform::BaseName(reportPath())), std::string::npos) << mark;
    std::vector<std::string> subjects;
    const platform::ReportReadCounts read = report(subjects);
    EXPECT_TRUE(read.whole() && read.text);
    EXPECT_EQ(subjects, std::vector<std::string>{kOddFile});

    // Once: the next start finds nothing to convert and leaves every file as it is.
    const auto stored = inst.fileBytes();
    start();
    EXPECT_EQ(inst.fileBytes(), stored);
}

// With nothing in the Database Index, the earlier build's schedule and logs are what proves the
// password at the first start of this build, before they are converted: the right one goes in
// without a word, another is refused.
TEST_F(EarlierBuildTexts, ProveThePasswordBeforeTheyAreConverted) {
    schedule::LeaveEarlierBuildMark(folders());
    const auto test = [&](const crypto::FileKey& key) {
        return session::TestPasswordKey(inst.indexPath, key, crypto::IndexIv(),
                                        [&] { return schedule::StoredFilesInUse(folders()); });
    };
    ASSERT_EQ(inst.indexText(), "");
    const session::PasswordTestResult right = test(inst.key);
    EXPECT_EQ(right.verdict, session::PasswordVerdict::Accepted);
    EXPECT_EQ(right.reason, "");
    const session::PasswordTestResult wrong = test(crypto::DeriveFileKey("another"));
    EXPECT_EQ(wrong.verdict, session::PasswordVerdict::Rejected);
    EXPECT_EQ(wrong.reason, "");
}

// Whatever the clock said when the mark was made, behind the earlier build's files or ahead of
// every later write: the earlier build's session log is converted, and the schedule this build
// wrote since is its own, so one that does not read as written is damaged, not converted, though
// a spoilt block in it may look like a name's odd bytes.
TEST_F(EarlierBuildTexts, TheClockDecidesNothing) {
    const struct {
        const char* name;
        time_t markTime;
    } rows[] = {{"clock behind the earlier build's files", kEarlierBuildTime - 4 * 365 * 86400},
                {"clock a year ahead", std::time(nullptr) + 365 * 86400}};
    const std::string earlierLog = ReadFile(sessionLogPath());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(markPath());
        WriteFile(sessionLogPath(), earlierLog);
        schedule::LeaveEarlierBuildMark(folders());
        Stamp(markPath(), row.markTime);
        crypto::EncryptFromMemory(schedulePath(), EarlierScheduleText(), inst.key,
                                  crypto::ScheduleIv());
        const std::string stored = ReadFile(schedulePath());
        schedule::ConvertEarlierBuildTexts(folders(), inst.key);
        EXPECT_EQ(ReadFile(schedulePath()), stored);
        EXPECT_THROW(
            store::CheckingSchedule(schedulePath(), inst.key, crypto::ScheduleIv(), {}).read(),
            ui::DamagedFile);
        EXPECT_TRUE(schedule::LogReadsAsWritten(log(sessionLogPath())));
    }
}

// The mark the build before this one left is empty: that build converted what an earlier one
// wrote at the start that left it, and went by the mark's time alone. It names no file, so
// nothing is converted on its word, and it stays as it is.
TEST_F(EarlierBuildTexts, AnEmptyMarkNamesNoFile) {
    WriteFile(markPath(), "");
    const auto stored = inst.fileBytes();
    start();
    EXPECT_EQ(inst.fileBytes(), stored);
}

// A saved report lies wherever the user saved it, under a name the first start never saw; an
// earlier build's reads converted, told by what it is. So does the copy this build's Save makes of
// an earlier build's current report, which the mark does not name either.
TEST_F(EarlierBuildTexts, SavedReportsOfAnEarlierBuildOpenWhereverTheyLie) {
    const std::string earlier = ReadFile(reportPath());
    start();
    testsupport::MakeDirs(inst.file("saved"));
    const std::string elsewhere = inst.file("saved/Kept before the upgradeD");
    WriteFile(elsewhere, earlier);
    const std::string chosen = inst.file("saved/After the upgrade");
    ASSERT_EQ(session::SaveCurrentReports(inst.installFolder, chosen), "");
    for (const std::string& path : {elsewhere, chosen + "D"}) {
        SCOPED_TRACE(path);
        std::vector<std::string> subjects;
        const platform::ReportReadCounts read = report(path, subjects);
        EXPECT_TRUE(read.whole() && read.text);
        EXPECT_EQ(subjects, std::vector<std::string>{kOddFile});
    }
}

// An earlier build stored a database whose folder's name holds a byte that is no UTF-8 raw in the
// Database Index and its copy. The password opens it as it stands and start-up converts both
// once; the database stays recorded, found under its own path. A record whose path names no file
// (what a spoilt block there reads as) is not converted, so the index stays named as damaged.
TEST_F(EarlierBuildTexts, AnIndexWithANameThatIsNoUtf8KeepsItsDatabases) {
    const std::string folder = inst.file("Caf\xFD");
    testsupport::MakeDirs(folder);
    const std::string odd = folder + "/Contents.fcd";
    WriteFile(odd, "stored database");
    const std::string plain = inst.databasePath("Plain.fcd");
    WriteFile(plain, "stored database");
    // The earlier build's records: paths escaped by EscapeRecordText alone.
    const auto earlierIndex = [&](const std::string& oddPath) {
        return testsupport::Installation::Record(platform::EscapeRecordText(plain), "D") +
               testsupport::Installation::Record(platform::EscapeRecordText(oddPath), "P");
    };
    const crypto::DatabaseIndexAccess index{inst.indexPath, inst.key, crypto::IndexIv(), {}};
    const auto test = [&] {
        return session::TestPasswordKey(inst.indexPath, inst.key, crypto::IndexIv()).verdict;
    };
    for (const auto& [what, oddPath, converted] :
         {std::tuple{"a database that is there", odd, true},
          std::tuple{"a path that names no file", folder + "/Cont\xE5nts.fcd", false}}) {
        SCOPED_TRACE(what);
        const std::string earlier = earlierIndex(oddPath);
        crypto::EncryptFromMemory(inst.indexPath, earlier, inst.key, crypto::IndexIv());
        platform::CopyFileAtomically(inst.indexPath, crypto::DatabaseIndexCopyPath(inst.indexPath));
        // Not converted, it proves no key; under the right one the repair names it.
        EXPECT_EQ(test(), converted ? session::PasswordVerdict::Accepted
                                    : session::PasswordVerdict::Rejected);
        start();
        if (!converted) {
            EXPECT_EQ(inst.indexText(), earlier);
            EXPECT_EQ(session::DatabaseIndexRepairUnder(inst.indexPath, inst.key, crypto::IndexIv())
                          .offer,
                      session::IndexRepairOffer::KeepWholeRecords);
            // Beside the earlier build's proof, that proof lets the right password in.
            const std::string proof = crypto::PasswordProofPath(inst.indexPath);
            crypto::EncryptFromMemory(proof, "Darirudizi password proof\n", inst.key,
                                      crypto::IndexIv());
            EXPECT_EQ(test(), session::PasswordVerdict::Accepted);
            std::filesystem::remove(proof);
            continue;
        }
        EXPECT_NE(inst.indexText(), earlier);
        EXPECT_EQ(test(), session::PasswordVerdict::Accepted);
        for (const std::string& path :
             {inst.indexPath, crypto::DatabaseIndexCopyPath(inst.indexPath)})
            EXPECT_TRUE(crypto::DatabaseIndexReadsWhole(
                crypto::DecryptToMemory(path, inst.key, crypto::IndexIv(), {}).text))
                << path;
        EXPECT_TRUE(crypto::FindDatabaseIndexRecord(index, odd).has_value());
        EXPECT_TRUE(crypto::FindDatabaseIndexRecord(index, plain).has_value());
    }
}

// Flips each byte of the stored file at path in turn, as a disk may spoil it before the first
// start, starts, and hands on each position whose file the start rewrote.
void SweepFlippedBytes(const std::string& path, const std::function<void()>& start,
                       const std::function<void(size_t at)>& rewritten) {
    const std::string whole = ReadFile(path);
    for (size_t at = 0; at < whole.size(); ++at) {
        std::string spoilt = whole;
        spoilt[at] = static_cast<char>(spoilt[at] ^ 0x5A);
        WriteFile(path, spoilt);
        start();
        if (ReadFile(path) != spoilt)
            rewritten(at);
    }
}

// Every byte of an earlier build's stored file flipped in turn: the file is converted only to
// what its writer wrote (each name the same bytes), else left as it is, for its reader to name.
// The schedule as the build before the stored-text rule wrote it, with a name's bytes raw, and as
// the build after it wrote it, every name escaped.
TEST_F(EarlierBuildTexts, ASpoiltScheduleIsNeverConvertedIntoOtherData) {
    recordScheduledDatabases();
    const std::vector<std::string> paths{kPlainDatabase, kOddDatabase};
    for (const auto& [what, text] :
         {std::pair{"raw names", EarlierScheduleText()},
          std::pair{"names escaped", platform::Utf8RecordText(EarlierScheduleText())}}) {
        SCOPED_TRACE(what);
        crypto::EncryptFromMemory(schedulePath(), text, inst.key, crypto::ScheduleIv());
        SweepFlippedBytes(
            schedulePath(), [&] { firstStart(); },
            [&](size_t at) {
                const std::string now =
                    crypto::DecryptToMemory(schedulePath(), inst.key, crypto::ScheduleIv(), {})
                        .text;
                EXPECT_EQ(store::SchedulePaths(now), paths) << "byte " << at;
            });
    }
}

// The same of the kept log: converted, it reads as the log its writer wrote, each name the same
// bytes, or it is left as it is.
TEST_F(EarlierBuildTexts, ASpoiltKeptLogIsNeverConvertedIntoOtherText) {
    const std::string expected = platform::Utf8RecordText(log(keptLogPath()));
    SweepFlippedBytes(
        keptLogPath(), [&] { firstStart(); },
        [&](size_t at) { EXPECT_EQ(log(keptLogPath()), expected) << "byte " << at; });
}

// A conversion cut short during its renames (a rename refused stands in for the end of the run):
// the next start finishes it without a word, as nobody asked for it.
TEST_F(EarlierBuildTexts, AConversionCutShortIsFinishedWithoutAWord) {
    const std::string converted = platform::Utf8RecordText(EarlierScheduleText());
    const std::string earlier = ReadFile(schedulePath());
    {
        crypto::PreparedCommit commit(inst.backupFolder, crypto::CommitKind::Conversion);
        commit.plan({schedulePath()});
        crypto::EncryptFromMemory(crypto::PreparedCommit::preparedPath(schedulePath()), converted,
                                  inst.key, crypto::ScheduleIv());
        commit.prepared(schedulePath());
        std::filesystem::remove(schedulePath());
        testsupport::MakeDirs(schedulePath() + "/in the way");
        ASSERT_EQ(commit.commit(), crypto::CommitState::PendingAtNextStart);
    }
    std::filesystem::remove_all(schedulePath());
    WriteFile(schedulePath(), earlier);

    EXPECT_TRUE(crypto::ConversionLeftUnfinished(inst.backupFolder));
    EXPECT_EQ(crypto::CompletePendingCommit(folders()), crypto::PendingCommit::None);
    EXPECT_FALSE(crypto::ConversionLeftUnfinished(inst.backupFolder));
    EXPECT_EQ(crypto::DecryptToMemory(schedulePath(), inst.key, crypto::ScheduleIv(), {}).text,
              converted);
}

} // namespace
