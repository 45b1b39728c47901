// Stored texts as an earlier build wrote them (tests/schedule/earlier-build): the checking
// schedule, the kept and the session log and a directory-structure report, each naming a
// database or a file whose name holds bytes that are no UTF-8, which that build wrote raw (only
// the control bytes and "%" escaped). The files are that build's output, under the fixture
// installation's key; DARIRUDIZI_WRITE_EARLIER_BUILD (set only to make them anew, on purpose)
// writes them by that build's rule before they are read.
#include "schedule/EarlierBuildTexts.h"

#include "crypto/EarlierBuildMark.h"
#include "crypto/EncryptedFile.h"
#include "crypto/PreparedCommit.h"
#include "crypto/StorePaths.h"
#include "dirstructure/DirectoryChange.h"
#include "platform/FileFacts.h"
#include "platform/RecordText.h"
#include "schedule/LogFiles.h"
#include "schedule/LogLayout.h"
#include "schedule/StoredFilesInUse.h"
#include "session/KindReport.h"
#include "session/PasswordCheck.h"
#include "store/CheckingSchedule.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/LoggedPassRun.h"
#include "ui/DamagedFile.h"

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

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
    // The start of this build: the mark, then, the password taken, the conversion.
    void start() {
        schedule::LeaveEarlierBuildMark(folders());
        schedule::ConvertEarlierBuildTexts(folders(), inst.key);
    }
    // The report read as its view reads it: its lines, and whether all of them read, as
    // text its writers write.
    platform::ReportReadCounts report(std::vector<std::string>& subjects) {
        platform::ReportPage<dirstructure::DirChkLine> page(
            dirstructure::ReadDirChkLine, platform::ReportLineEnds::AnyLineFeed, 0, 100);
        platform::PieceLines lines(
            [&](std::string_view piece, bool lineFeed) { page.take(piece, lineFeed); });
        EXPECT_TRUE(
            session::KindReport(session::Kind::DirectoryStructure, reportPath())
                .readPieces(inst.store(), [&](std::string_view piece) { lines.push(piece); }));
        lines.finish();
        for (const dirstructure::DirChkLine& line : page.lines())
            subjects.push_back(platform::UnescapeRecordText(line.subject));
        return page.counts();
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

} // namespace
