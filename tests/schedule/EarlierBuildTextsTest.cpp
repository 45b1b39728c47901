// Stored texts as an earlier build wrote them (tests/schedule/earlier-build): the checking
// schedule, the kept and the session log and a saved directory-structure report, each naming a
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

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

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

// A time well before any test runs: what an earlier build wrote was written then.
void MakeOld(const std::string& path) {
    const timespec times[2] = {{1709449509, 0}, {1709449509, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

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
                 {kSavedReportName, savedReportPath()}}) {
            WriteFile(path, ReadFile(kept + name));
            MakeOld(path);
        }
    }

    crypto::InstallationPaths folders() const {
        return {inst.backupFolder, inst.scheduleFolder, inst.installFolder};
    }
    std::string schedulePath() const { return crypto::CheckingSchedulePath(folders()); }
    std::string keptLogPath() const { return crypto::CheckingLogPath(folders()); }
    std::string sessionLogPath() const { return crypto::SessionLogPath(folders()); }
    std::string savedReportPath() const { return inst.file(kSavedReportName); }
    std::string log(const std::string& path) const {
        return crypto::DecryptToMemory(path, inst.key, crypto::LogIv(), {}).text;
    }
    // The start of this build: the mark, then, the password taken, the conversion.
    void start() {
        crypto::LeaveEarlierBuildMark(inst.installFolder);
        schedule::ConvertEarlierBuildTexts(folders(), inst.key);
    }
    // The saved report read as its view reads it: its lines, and whether all of them read, as
    // text its writers write.
    platform::ReportReadCounts savedReport(std::vector<std::string>& subjects) {
        platform::ReportPage<dirstructure::DirChkLine> page(
            dirstructure::ReadDirChkLine, platform::ReportLineEnds::AnyLineFeed, 0, 100);
        platform::PieceLines lines(
            [&](std::string_view piece, bool lineFeed) { page.take(piece, lineFeed); });
        const std::optional<session::KindReport> report =
            session::KindReport::Saved(savedReportPath());
        EXPECT_TRUE(report && report->readPieces(inst.store(), [&](std::string_view piece) {
            lines.push(piece);
        }));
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
// logs, and the saved report opens.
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
    std::vector<std::string> subjects;
    const platform::ReportReadCounts read = savedReport(subjects);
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
    crypto::LeaveEarlierBuildMark(inst.installFolder);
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

// A file written since the mark is this build's: one that does not read as written is damaged,
// not converted, though a spoilt block in it may look like a name's odd bytes.
TEST_F(EarlierBuildTexts, AFileWrittenSinceTheMarkIsNeverConverted) {
    crypto::LeaveEarlierBuildMark(inst.installFolder);
    // Written after the mark, by the file system's clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    crypto::EncryptFromMemory(schedulePath(), EarlierScheduleText(), inst.key,
                              crypto::ScheduleIv());
    const std::string stored = ReadFile(schedulePath());
    schedule::ConvertEarlierBuildTexts(folders(), inst.key);
    EXPECT_EQ(ReadFile(schedulePath()), stored);
    EXPECT_THROW(store::CheckingSchedule(schedulePath(), inst.key, crypto::ScheduleIv(), {}).read(),
                 ui::DamagedFile);
}

} // namespace
