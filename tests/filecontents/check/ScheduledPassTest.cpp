// The scheduled passes over a file-contents database: the entries the logging passes append to the
// session log (compared byte for byte with the files in golden/), what they mail and tell the tray,
// and the standard pass with its prompts.

#include "schedule/ScheduledPass.h"

#include "CheckFixture.h"
#include "crypto/EncryptedFile.h"
#include "crypto/StorePaths.h"
#include "filecontents/check/ScheduledFilePasses.h"
#include "platform/FileTime.h"
#include "platform/RecordText.h"
#include "schedule/LogLayout.h"
#include "schedule/LogWords.h"
#include "support/FailingRead.h"
#include "support/FixtureTree.h"
#include "support/RecordingLogMailer.h"
#include "support/RecordingPassTray.h"
#include "support/ScopedTimeZone.h"
#include "support/TmpfsMount.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

using namespace filecontents;
using testsupport::Installation;

// 07:05:09 on 3 March 2024, UTC.
constexpr int64_t kPassUnixTime = 1709449509;

// Everything a pass borrows lives in this fixture: the tray is handed on as a plain pointer, so
// the fixture has to outlive each pass it starts. A test prepares files, settings and hooks first,
// then calls one of the run methods, then reads the log, mails, tray calls and index.
struct PassFixture : checktest::CheckFixture {
    // The golden entries keep their own stamp, so the zone must be fixed along with the clock; in
    // another zone the same instant would print as a different hour.
    testsupport::ScopedTimeZone utc{"UTC"};
    schedule::SchedulingState scheduling;
    testsupport::RecordingLogMailer mailer;
    testsupport::RecordingPassTray tray;
    // Empty unless a test plays the end of the session. It has to be set before the run method,
    // which passes it on through loggedSetup.
    std::function<bool()> sessionEnding;
    // Filled by a test with a path and an errno to make reads of that path fail, and reset to lift
    // the failure again before the test goes on.
    std::optional<testsupport::FailingRead> failingRead;
    // A fixed answer keeps the type text in the golden entries the same on machines that describe
    // .txt files differently. One test replaces it to slow the pass down.
    std::function<std::string(const std::string&)> fileTypeText = [](const std::string&) {
        return std::string("Plain Text Document");
    };

    // The clock is frozen at kPassUnixTime, which makes both the entry's stamp and the check time
    // written to the index predictable. The tray is given for a background pass only.
    schedule::PassEnvironment passEnvironment(bool background) {
        return {.store = {key, crypto::IndexIv(), prompter, crypto::ScheduleIv()},
                .logIv = crypto::LogIv(),
                .settings = settings,
                .mailer = mailer,
                .scheduling = scheduling,
                .tray = background ? &tray : nullptr,
                .clock = [] { return platform::FileTimeFromUnix(kPassUnixTime, 0); }};
    }

    // The flag gives a pass either a progress window or the tray, not both, and turns on plural
    // totals for the background. It must match the flag given to passEnvironment in the same run,
    // or the two halves of the pass would disagree about being hidden.
    LoggedPassSetup loggedSetup(bool background) {
        CheckEnvironment env = environment();
        return {.store = {key, crypto::IndexIv(), prompter, crypto::ScheduleIv()},
                .settings = settings,
                .sound = sound,
                .fileTypeText = fileTypeText,
                .restore = restoreEnvironment(),
                .openProgress = background ? nullptr : env.openProgress,
                .tray = background ? &tray : nullptr,
                .sessionEnding = sessionEnding,
                .pluralTotals = background,
                .digestWorkers = workers};
    }

    // ScheduledPass drives the run and the kind object supplies the file-contents part, so both
    // are built afresh here. A test can therefore run twice on one fixture, and only the files on
    // disk and the fixture's recorders carry over.
    void runContinuous(const std::string& path) {
        LoggedFileContentsPass kind(loggedSetup(false));
        schedule::ScheduledPass(passEnvironment(false)).run(path, kind);
    }
    void runContinuous() { runContinuous(database); }
    void runBackground() {
        LoggedFileContentsPass kind(loggedSetup(true));
        schedule::ScheduledPass(passEnvironment(true)).run(database, kind);
    }
    void runStandard(const std::string& path) { CheckScheduledFilesStandard(environment(), path); }

    std::string sessionLogPath() const { return scheduleFolder + "Scheduled Checking Log File~"; }
    // Decrypts the whole log, all entries included. A missing log throws, so tests that expect
    // none look for the file with access() instead of calling this.
    std::string sessionLog() const {
        return crypto::DecryptToMemory(
                   sessionLogPath(), key, crypto::LogIv(),
                   crypto::StoreCall{crypto::MissingInput::Throw, "", nullptr, nullptr})
            .text;
    }

    // The log with this installation's folder written as ROOT and the times a file carries now
    // (which a test cannot set) masked; the entry's own stamp is kept.
    std::string comparable(std::string text) const {
        // The search resumes where the replacement was made, so several paths in one entry are all
        // rewritten: <root>/tree/file0.txt becomes ROOT/tree/file0.txt wherever it stands.
        for (size_t at = text.find(root); at != std::string::npos; at = text.find(root, at))
            text.replace(at, root.size(), "ROOT");
        // Group 1 is the label up to the colon and space, and it is put back by $1. What follows
        // it, digits and colons, three spaces, then digits and dots, becomes <time>. The entry's
        // own stamp has no Creation or Modification label in front, so it stays and is compared.
        static const std::regex fileTime(
            R"(((Creation|Modification) time [a-z ]+: )[0-9:]+   [0-9.]+)");
        return std::regex_replace(text, fileTime, "$1<time>");
    }

    // Needs DARIRUDIZI_TEST_SOURCE_DIR in the environment to find the golden folder. The ASSERT
    // leaves only this helper, so the calling test records the failure and carries on with its
    // next line.
    void expectGolden(const std::string& name, const std::string& text) const {
        const char* source = std::getenv("DARIRUDIZI_TEST_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        const std::string path =
            std::string(source) + "/tests/filecontents/check/golden/" + name + ".log";
        // With this variable set, the golden file is rewritten from the present output just before
        // the comparison, which then has to pass. Such a run proves nothing by itself: the changed
        // golden files have to be read before they are kept.
        if (std::getenv("DARIRUDIZI_WRITE_GOLDEN"))
            WriteFile(path, comparable(text));
        EXPECT_EQ(comparable(text), ReadFile(path)) << "golden file " << path;
    }

    // Parses the index anew on each call and looks up whatever path database holds at that moment,
    // so it shows what the last pass stored and follows a test that switches databases.
    std::optional<crypto::DatabaseIndexRecord> record() {
        return crypto::FindDatabaseIndexRecord(indexText(), database);
    }

    std::string tree(const std::string& name) const { return root + "/tree/" + name; }
    // The contents depend only on the number, for example "contents of file 0" and a line feed in
    // file0.txt. The restore tests rely on that exact text to tell that the old contents are back.
    std::vector<std::string> makeFiles(int count) {
        std::vector<std::string> files;
        for (int i = 0; i < count; ++i) {
            files.push_back(tree("file" + std::to_string(i) + ".txt"));
            WriteFile(files.back(), "contents of file " + std::to_string(i) + "\n");
        }
        return files;
    }
};

// ---- Logging passes: the entries, byte for byte ----

TEST(LoggedPass, UnchangedDatabaseGetsHeaderAndTotalsAndItsCheckRecorded) {
    // The baseline: nothing differs, so there must be no mail, sound or message, yet the entry is
    // still written and the check time in the index equals the frozen clock.
    PassFixture f;
    f.makeDatabase(f.makeFiles(3), crypto::DigestAlgorithm::Sha256);
    f.runContinuous();

    f.expectGolden("unchanged", f.sessionLog());
    EXPECT_TRUE(f.mailer.mails.empty());
    EXPECT_TRUE(f.sound.played.empty());
    EXPECT_EQ(f.scheduling.m_bSessionLogWritten, 1);
    ASSERT_TRUE(f.record() && f.record()->lastChecked);
    EXPECT_EQ(*f.record()->lastChecked, platform::FileTimeFromUnix(kPassUnixTime, 0));
    EXPECT_TRUE(f.prompter.texts().empty());
}

// Two of the four files are altered, so one sound shows that it is played for the pass and not for
// each change. With auto-restore off, the altered file keeps its new text and its entry stays in
// the database.
TEST(LoggedPass, ChangedFileBlockWithAutoRestoreOffAndOneSound) {
    PassFixture f;
    const std::vector<std::string> files = f.makeFiles(4);
    f.makeDatabase(files, crypto::DigestAlgorithm::Md5);
    WriteFile(files[1], "now a little longer than it was\n");
    WriteFile(files[2], std::string(1025, 'x'));
    f.runContinuous();

    f.expectGolden("changed-restore-off", f.sessionLog());
    EXPECT_EQ(f.sound.played.size(), 1u) << "the change sound plays once a pass";
    EXPECT_EQ(ReadFile(files[1]), "now a little longer than it was\n") << "nothing restored";
    EXPECT_NE(f.databaseText().find("file1.txt"), std::string::npos);
}

// The reason a restore failed is a message's text, with the file's name in it as it is: the entry
// writes it escaped on its one line, so a name with a line break leaves the log as its reader
// takes it, and the next pass can append to it.
TEST(LoggedPass, AFailedRestoreLogsItsReasonEscapedOnOneLine) {
    PassFixture f;
    const std::string odd = f.tree("odd\nname.txt");
    WriteFile(odd, "contents\n");
    f.makeDatabase({odd}, crypto::DigestAlgorithm::Md5, 0); // a backup store with no copies
    f.setConfig(session::Setting::AutoRestore, "1");
    WriteFile(odd, "tampered\n");
    f.runContinuous();

    const std::string log = f.sessionLog();
    // The line feed in the name turns into %0A. The expected text holds the escaped path twice,
    // since both the line about the file and the reason quoted below it carry the name.
    const std::string escaped = platform::EscapeRecordText(odd);
    EXPECT_NE(log.find(escaped + " could not be restored.\r\nReason: " + escaped +
                       " was not backed up.\r\n"),
              std::string::npos)
        << log;
    EXPECT_TRUE(schedule::LogReadsAsWritten(log));
}

// Runs once for each value of the keep setting. The old contents must come back in both runs; only
// the fate of the tampered file differs.
TEST(LoggedPass, AutoRestoreDeletesOrMovesTheChangedFile) {
    for (const bool keep : {false, true}) {
        PassFixture f;
        const std::vector<std::string> files = f.makeFiles(2);
        f.makeDatabase(files, crypto::DigestAlgorithm::Sha1);
        f.setConfig(session::Setting::AutoRestore, "1");
        f.setConfig(session::Setting::AutoRestoreKeepsChangedFiles, keep ? "1" : "0");
        WriteFile(files[0], "tampered\n");
        f.runContinuous();

        f.expectGolden(keep ? "restored-moved" : "restored-deleted", f.sessionLog());
        EXPECT_EQ(ReadFile(files[0]), "contents of file 0\n");
        const std::vector<std::string> all = f.files();
        const bool kept = std::any_of(all.begin(), all.end(), [](const std::string& name) {
            return name.find("Changed Files/file0.txt") != std::string::npos;
        });
        // Comparing with keep checks both directions: a copy under Changed Files must exist when
        // the setting is 1 and must not exist when it is 0.
        EXPECT_EQ(kept, keep);
    }
}

TEST(LoggedPass, CancelMarksTheEntryCountsTheInterruptedFileUncheckedAndRecordsTheTime) {
    PassFixture f;
    f.makeDatabase(f.makeFiles(5), crypto::DigestAlgorithm::Md5);
    int takenUp = 0;
    // The counter stands last in the condition, so it moves only when the first two parts hold.
    // The first time three files have been shown it is 0 and Cancel is pressed; if the hook runs
    // again in that state the counter is past 0 and nothing is pressed.
    f.onWindow = [&](testsupport::RecordingProgress& window) {
        // The third file is in hand once the window has shown it.
        if (window.textHistory().count(ui::progress_ids::kCheckFile) &&
            window.textHistory().at(ui::progress_ids::kCheckFile).size() == 3 && takenUp++ == 0)
            window.pressCancel();
    };
    // One worker takes up one file at a time, so the third name shown is the file being
    // interrupted. With more workers, the totals in the golden entry would depend on timing.
    f.workers = 1;
    f.runContinuous();

    f.expectGolden("cancelled", f.sessionLog());
    ASSERT_TRUE(f.record() && f.record()->lastChecked) << "Cancel still records the check";
}

// Cancel while a large changed file is being digested: the digest stops in the middle of the
// file, the file counts as unchecked and no change is logged for it. (One worker, so the file in
// hand is the one being read.)
TEST(LoggedPass, CancelInTheMiddleOfADigestLeavesTheFileUnchecked) {
    PassFixture f;
    const std::vector<std::string> files = f.makeFiles(3);
    f.makeDatabase(files, crypto::DigestAlgorithm::Md5);
    // Grows the file to 1 GiB. The added part reads as zeros and usually takes no disk space, but
    // digesting it lasts long enough for Cancel to land inside the file.
    std::filesystem::resize_file(files[1], uint64_t(1) << 30);
    bool pressed = false; // once, as a user would
    f.onWindow = [&pressed](testsupport::RecordingProgress& window) {
        const auto& shown = window.textHistory();
        const auto taken = shown.find(ui::progress_ids::kCheckFile);
        // The window hook can run before any file has been shown, so the history is looked up with
        // find. The last name shown has to be the large file; pressing while file0.txt is in hand
        // would leave that one unchecked instead.
        if (!pressed && taken != shown.end() && taken->second.back().ends_with("file1.txt")) {
            pressed = true;
            window.pressCancel();
        }
    };
    f.workers = 1;
    f.runContinuous();

    const std::string log = f.sessionLog();
    EXPECT_NE(log.find("[ CANCELLED MID CHECK ]"), std::string::npos) << log;
    EXPECT_EQ(log.find("has been changed!"), std::string::npos) << log;
    // The totals cover only files that were taken up: file0.txt is checked, file1.txt was
    // interrupted and is unchecked, and file2.txt, which was not reached, is in neither count.
    EXPECT_NE(log.find("1 File checked. \r\n1 File unchecked. \r\n0 Files changed. "),
              std::string::npos)
        << log;
}

TEST(LoggedPass, DatabasesThatCannotBeCheckedEachGetTheirEntry) {
    // The golden name is also the trace label. Two cases share "unreadable" on purpose: a FIFO and
    // a symlink in the database's place must produce the same entry, byte for byte.
    struct Case {
        const char* golden;
        std::function<void(PassFixture&)> spoil;
    };
    const Case cases[] = {
        {"missing", [](PassFixture& f) { ::unlink(f.database.c_str()); }},
        {"unsealed", [](PassFixture& f) { Installation::Tamper(f.database); }},
        {"no-record", [](PassFixture& f) { f.writeIndex(""); }},
        {"unreadable",
         [](PassFixture& f) {
             ::unlink(f.database.c_str());
             // Opening a FIFO for reading waits until a writer appears, so a pass that opened this
             // path would hang here instead of logging an entry.
             ASSERT_EQ(::mkfifo(f.database.c_str(), 0600), 0);
         }},
        {"unreadable",
         [](PassFixture& f) {
             // The database moved aside and a symlink to it in its place: never followed.
             const std::string aside = f.root + "/aside.db";
             ASSERT_EQ(::rename(f.database.c_str(), aside.c_str()), 0);
             ASSERT_EQ(::symlink(aside.c_str(), f.database.c_str()), 0);
         }},
        {"unreadable-denied", [](PassFixture& f) { f.failingRead.emplace(f.database, EACCES); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        PassFixture f;
        f.setConfig(session::Setting::EmailNotification, "1");
        // Mail is limited to changes, so the one mail expected below proves that a database that
        // could not be checked is treated as a change.
        f.setConfig(session::Setting::EmailOnlyOnChange, "1");
        f.makeDatabase(f.makeFiles(2), crypto::DigestAlgorithm::Md5);
        c.spoil(f);
        // Taken after the spoiling, because the "no-record" case empties the index itself. The
        // comparison is about what the pass does to the index, not what the case did.
        const std::string indexSpoilt = f.indexText();
        f.runBackground();

        f.expectGolden(c.golden, f.sessionLog());
        ASSERT_EQ(f.mailer.mails.size(), 1u) << "each counts as a change";
        EXPECT_EQ(f.mailer.mails[0].entry, f.sessionLog());
        EXPECT_EQ(f.indexText(), indexSpoilt) << "no check is recorded";
        // No file is counted or stepped through: the tray is told of a start with 0 files and at
        // once of an early end, which is what pairs the start with an end for a pass that fails.
        EXPECT_EQ(f.tray.calls, (std::vector<std::string>{"started 0", "ended early"}));
        EXPECT_TRUE(f.prompter.texts().empty()) << "a hidden pass shows no message";
    }
}

// A file of zero length stands apart from the cases above: it is not reported as missing or
// tampered with, and the log file is not even created.
TEST(LoggedPass, EmptyDatabaseMakesNoEntry) {
    PassFixture f;
    f.makeDatabase(f.makeFiles(1), crypto::DigestAlgorithm::Md5);
    WriteFile(f.database, "");
    f.runContinuous();
    EXPECT_EQ(::access(f.sessionLogPath().c_str(), F_OK), -1) << "no entry, no log";
    EXPECT_TRUE(f.mailer.mails.empty());
}

// One file is the count at which singular and plural differ. Only the background setup asks for
// plural totals, so the same database needs two golden files.
TEST(LoggedPass, OneFileTakesTheSingularExceptInTheBackground) {
    for (const bool background : {false, true}) {
        PassFixture f;
        f.makeDatabase(f.makeFiles(1), crypto::DigestAlgorithm::Sha512);
        if (background)
            f.runBackground();
        else
            f.runContinuous();
        f.expectGolden(background ? "one-file-background" : "one-file-continuous", f.sessionLog());
    }
}

TEST(LoggedPass, EmailDecisionLinesAndWhatIsMailed) {
    // The three strings are raw setting values, and change says whether the file is altered before
    // the pass. lines holds the decision lines expected at the end of the entry, and an empty
    // mailed means nothing may be sent.
    struct Case {
        const char *notify, *onlyOnChange, *encrypted;
        bool change;
        std::vector<std::string_view> lines;
        std::optional<schedule::MailForm> mailed;
    };
    namespace w = schedule::logwords;
    // The "x" rows fix what a value that is neither 0 nor 1 means: notify reads it as off,
    // onlyOnChange as not limited to changes, and encrypted as encrypted. So "1", "x", "x" without
    // a change still mails an encrypted attachment.
    const Case cases[] = {
        {"0", "1", "1", true, {w::kEmailTurnedOff}, std::nullopt},
        {"x", "0", "0", true, {w::kEmailTurnedOff}, std::nullopt},
        {"1", "1", "1", false, {w::kEmailOnlyForModifications}, std::nullopt},
        {"1", "1", "0", true, {w::kEmailEnabled, w::kSendingPlaintext}, schedule::MailForm::Text},
        {"1",
         "0",
         "1",
         false,
         {w::kEmailEnabled, w::kSendingAttachment},
         schedule::MailForm::EncryptedAttachment},
        {"1",
         "x",
         "x",
         false,
         {w::kEmailEnabled, w::kSendingAttachment},
         schedule::MailForm::EncryptedAttachment},
    };
    for (const Case& c : cases) {
        PassFixture f;
        f.setConfig(session::Setting::EmailNotification, c.notify);
        f.setConfig(session::Setting::EmailOnlyOnChange, c.onlyOnChange);
        f.setConfig(session::Setting::EmailLogEncrypted, c.encrypted);
        const std::vector<std::string> files = f.makeFiles(1);
        f.makeDatabase(files, crypto::DigestAlgorithm::Md5);
        if (c.change)
            WriteFile(files[0], "changed\n");
        f.runContinuous();

        std::string ending;
        for (const std::string_view line : c.lines)
            ending += std::string(line) + "\r\n";
        // Every entry closes with an empty line and a rule of 85 underscores, so the decision
        // lines must be the last text before them.
        ending += "\r\n" + std::string(85, '_') + "\r\n";
        const std::string log = f.sessionLog();
        // The empty line demanded in front of the expected ending keeps out extra decision lines.
        // Without it, an entry that said something more about mail just above would still match.
        EXPECT_TRUE(log.ends_with("\r\n\r\n" + ending)) << log;
        ASSERT_EQ(f.mailer.mails.size(), c.mailed ? 1u : 0u) << c.notify << c.onlyOnChange;
        if (c.mailed) {
            EXPECT_EQ(f.mailer.mails[0].form, *c.mailed);
            // The log began empty, so the whole log is this one entry and can be compared with the
            // mailed text directly.
            EXPECT_EQ(f.mailer.mails[0].entry, log);
        }
    }
}

// A pass that the end of the session stops sends nothing, and its entry says so where it would
// have said how the mail is sent.
TEST(LoggedPass, APassStoppedByTheSessionEndClaimsNoMail) {
    // Both forms of mail are tried, because each has its own sending line and neither may appear
    // when nothing is sent.
    for (const char* encrypted : {"0", "1"}) {
        SCOPED_TRACE(encrypted);
        PassFixture f;
        f.setConfig(session::Setting::EmailNotification, "1");
        f.setConfig(session::Setting::EmailOnlyOnChange, "0");
        f.setConfig(session::Setting::EmailLogEncrypted, encrypted);
        f.makeDatabase(f.makeFiles(3), crypto::DigestAlgorithm::Md5);
        // Reports the end of the session from the first time it is asked. Mail is enabled for
        // unchanged databases too, so only this stop can explain the missing mail.
        f.sessionEnding = [] { return true; };
        f.runBackground();
        const std::string log = f.sessionLog();
        EXPECT_TRUE(log.ends_with("Email notification enabled.\r\n"
                                  "No Email sent: the session ended during this check.\r\n\r\n" +
                                  std::string(85, '_') + "\r\n"))
            << log;
        EXPECT_TRUE(f.mailer.mails.empty());
    }
}

TEST(LoggedPass, TwoPassesAppendTwoEntriesSeparatedByOneEmptyLine) {
    PassFixture f;
    f.makeDatabase(f.makeFiles(1), crypto::DigestAlgorithm::Md5);
    f.runContinuous();
    const std::string first = f.sessionLog();
    f.runContinuous();
    // The entries can be equal only because the clock is frozen and the file is untouched between
    // the passes. Each starts with a line break and ends with the rule and its line break, so
    // joining them leaves one empty line between.
    EXPECT_EQ(f.sessionLog(), first + first);
    EXPECT_TRUE(first.starts_with("\r\n") && first.ends_with(std::string(85, '_') + "\r\n"));
}

TEST(LoggedPass, PathsThatCouldForgeLinesAreEscaped) {
    PassFixture f;
    // The name holds a line break followed by what looks like a header line. It also holds a
    // percent sign, which must itself turn into %25 so that a literal one cannot be mistaken for
    // an escape.
    const std::string odd = f.tree("line\r\nDatabase: forged%.txt");
    WriteFile(odd, "original\n");
    f.makeDatabase({odd}, crypto::DigestAlgorithm::Md5);
    WriteFile(odd, "changed\n");
    f.runContinuous();
    const std::string log = f.sessionLog();
    EXPECT_NE(log.find("File name: " + f.root +
                       "/tree/line%0D%0ADatabase: forged%25.txt has been changed!"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("\r\nDatabase: forged"), std::string::npos);
}

TEST(LoggedPass, ListedFileThatBecameAFifoIsLoggedAndNeverOpened) {
    PassFixture f;
    const std::vector<std::string> files = f.makeFiles(2);
    f.makeDatabase(files, crypto::DigestAlgorithm::Md5);
    ::unlink(files[0].c_str());
    ASSERT_EQ(::mkfifo(files[0].c_str(), 0600), 0);
    f.runContinuous(); // opening the FIFO for reading would wait for a writer for ever
    const std::string log = f.sessionLog();
    EXPECT_NE(log.find("Couldn't check " + files[0] + "\r\nReason: InvalidFile.\r\n"),
              std::string::npos)
        << log;
    // A file that cannot be opened counts as unchecked and not as changed: of the two listed, one
    // is checked and unchanged, and the FIFO is the one unchecked.
    EXPECT_NE(log.find("1 File checked. \r\n1 File unchecked. \r\n0 Files changed. \r\n"
                       "1 File unchanged. \r\n"),
              std::string::npos)
        << log;
}

TEST(LoggedPass, FullDiskKeepsTheStoredLogAndSaysSo) {
    PassFixture f;
    f.makeDatabase(f.makeFiles(1), crypto::DigestAlgorithm::Md5);
    // With 4 KiB pages, 16k holds four: the stored log takes at least one and the 12 KiB filler
    // needs the other three. Declared after the fixture, the mount is destroyed before the fixture
    // is.
    testsupport::TmpfsMount small(f.scheduleFolder, "size=16k");
    if (!small.mounted())
        GTEST_SKIP() << "needs a tmpfs mount (root)";
    f.runContinuous();
    const std::string before = ReadFile(f.sessionLogPath());
    // Fill what is left of the folder so the next log cannot be written beside the old one.
    WriteFile(f.scheduleFolder + "filler", std::string(12 * 1024, 'f'));
    // Drops whatever the first pass may have shown, so the single message expected below belongs
    // to the pass that ran out of space.
    f.prompter.clear();
    f.runContinuous();
    EXPECT_EQ(ReadFile(f.sessionLogPath()), before);
    ASSERT_EQ(f.prompter.texts().size(), 1u);
    EXPECT_EQ(f.prompter.texts()[0], "Couldn't add this check to " + f.sessionLogPath() +
                                         "\nReason: DiskFull.\nThe log is as it was.");
}

TEST(LoggedPass, BackgroundPassStepsTheTrayAndSignalsTheChange) {
    PassFixture f;
    const std::vector<std::string> files = f.makeFiles(3);
    f.makeDatabase(files, crypto::DigestAlgorithm::Md5);
    WriteFile(files[2], "changed\n");
    f.runBackground();
    // The whole sequence is compared, so order matters: the number of listed files, one step for
    // each of the three, a single change signal, then an ending that differs from the "ended
    // early" of a failed pass.
    EXPECT_EQ(f.tray.calls, (std::vector<std::string>{"started 3", "step", "step", "step", "change",
                                                      "ended finished"}));
}

TEST(LoggedPass, SigtermDuringABackgroundPassLeavesNoPlainCopy) {
    PassFixture f;
    const std::vector<std::string> files = f.makeFiles(200);
    f.makeDatabase(files, crypto::DigestAlgorithm::Md5);
    for (const std::string& file : files)
        WriteFile(file, "changed\n");
    const std::string started = f.root + "/started";
    const std::string databaseBefore = ReadFile(f.database);
    const std::string indexBefore = ReadFile(f.indexPath);

    // Static, because a signal handler has to be a plain function and its lambda cannot capture.
    // After the fork the child has its own copy, and that is the one the handler sets.
    static std::atomic<bool> terminated{false};
    // The pass runs in a child so that the signal strikes a separate process. Parent and child
    // each have a copy of the fixture in memory but share its folder on disk, which is how the
    // parent sees the results.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The handler only raises a flag, and the pass finds it when it asks sessionEnding. It is
        // installed before the pass starts, so the parent, which waits for the started file,
        // cannot send the signal too early.
        std::signal(SIGTERM, [](int) { terminated = true; });
        f.sessionEnding = [] { return terminated.load(); };
        // Each change takes a while, so the signal finds the pass in the middle.
        f.fileTypeText = [&](const std::string&) {
            // Creating this file tells the parent that the pass has reached a change and is under
            // way.
            WriteFile(started, "");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return std::string("Plain Text Document");
        };
        f.runBackground();
        // Leaves without running destructors or the rest of the test program. Otherwise the
        // child's copy of the fixture would be torn down too, while the parent still needs the
        // shared folder.
        std::_Exit(0);
    }
    while (::access(started.c_str(), F_OK) != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An exit status of 0 shows that the pass returned by itself after the signal; a child killed
    // by SIGTERM would fail WIFEXITED.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    for (const std::string& name : f.files()) {
        EXPECT_EQ(name.find("084261495k"), std::string::npos) << name;
        EXPECT_EQ(name.find(".094313510m"), std::string::npos) << name;
    }
    EXPECT_EQ(ReadFile(f.database), databaseBefore);
    // This is where the end of the session differs from Cancel: both mark the entry as cancelled,
    // but Cancel still stores the check time, while here the index must stay byte for byte the
    // same.
    EXPECT_EQ(ReadFile(f.indexPath), indexBefore) << "a stopped pass records no check";
    const std::string log = f.sessionLog();
    EXPECT_NE(log.find("[ CANCELLED MID CHECK ]"), std::string::npos);
    EXPECT_LT(std::count(log.begin(), log.end(), '\n'), 200 * 14) << "it stopped part-way";
}

// ---- The standard pass ----

TEST(StandardPass, TwoDatabasesGiveTwoSummaries) {
    PassFixture f;
    f.makeDatabase(f.makeFiles(2), crypto::DigestAlgorithm::Md5);
    // makeDatabase works on the path in database, so the first path is saved before the member is
    // pointed at the second.
    const std::string first = f.database;
    f.database = f.databasePath("second.db");
    f.makeDatabase({f.tree("file0.txt")}, crypto::DigestAlgorithm::Sha1);
    f.runStandard(first);
    f.runStandard(f.database);
    ASSERT_EQ(f.dialogs.summaries.size(), 2u);
    EXPECT_EQ(f.dialogs.summaries[0].filesChecked, "2");
    EXPECT_EQ(f.dialogs.summaries[1].filesChecked, "1");
    EXPECT_EQ(::access(f.sessionLogPath().c_str(), F_OK), -1) << "the standard pass logs nothing";
}

TEST(StandardPass, AnUpdatedEntryIsNotDigestedAgain) {
    PassFixture f;
    f.workers = 1;
    const std::vector<std::string> files = f.makeFiles(3);
    f.makeDatabase(files, crypto::DigestAlgorithm::Md5);
    WriteFile(files[0], "changed\n");
    // A file that cannot be opened still counts as taken up, so it leaves no room for the moved
    // entry either.
    ::unlink(files[2].c_str());
    f.dialogs.actions = {ChangeAction::UpdateKeepBackup};
    f.runStandard(f.database);
    ASSERT_EQ(f.dialogs.summaries.size(), 1u);
    // The three entries add up: file0.txt and file1.txt are checked and the deleted file2.txt is
    // unchecked. Taking up the moved entry again would show as an extra count, a second details
    // dialog or a second line in the window.
    EXPECT_EQ(f.dialogs.summaries[0].filesChecked, "2");
    EXPECT_EQ(f.dialogs.summaries[0].filesUnchecked, "1");
    EXPECT_EQ(f.dialogs.details.size(), 1u);
    const std::vector<std::string>& shown =
        f.window->textHistory().at(ui::progress_ids::kCheckFile);
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                            [](const std::string& s) { return s.ends_with("file0.txt"); }),
              1)
        << "the moved entry is not taken up a second time";
    EXPECT_NE(testsupport::Lines(f.databaseText()).back().find("file0.txt"), std::string::npos)
        << "the updated entry moved to the end";
}

TEST(StandardPass, CancelShowsNoSummaryButRecordsTheCheck) {
    PassFixture f;
    f.makeDatabase(f.makeFiles(3), crypto::DigestAlgorithm::Md5);
    // Cancel is pressed whenever the hook runs, from the first time on, so the pass stops early
    // and the summary must be left out.
    f.onWindow = [](testsupport::RecordingProgress& window) { window.pressCancel(); };
    f.runStandard(f.database);
    EXPECT_TRUE(f.dialogs.summaries.empty());
    ASSERT_TRUE(f.record() && f.record()->lastChecked);
}

TEST(StandardPass, BothRestoreChoicesPutTheFileBack) {
    for (const ChangedFileAction fate :
         {ChangedFileAction::Delete, ChangedFileAction::MoveToChangedFiles}) {
        PassFixture f;
        const std::vector<std::string> files = f.makeFiles(1);
        f.makeDatabase(files, crypto::DigestAlgorithm::Md5);
        WriteFile(files[0], "changed\n");
        f.dialogs.actions = {ChangeAction::Restore};
        // The queued answers stand in for the user: the action chosen for the change, then what
        // becomes of the changed file. The result must match the automatic restore in the logging
        // passes.
        f.dialogs.fates = {fate};
        f.runStandard(f.database);
        EXPECT_EQ(ReadFile(files[0]), "contents of file 0\n");
        const std::vector<std::string> texts = f.prompter.texts();
        EXPECT_NE(std::find(texts.begin(), texts.end(), files[0] + " successfully restored."),
                  texts.end());
        const std::vector<std::string> all = f.files();
        EXPECT_EQ(std::any_of(all.begin(), all.end(),
                              [](const std::string& name) {
                                  return name.find("Changed Files/file0.txt") != std::string::npos;
                              }),
                  fate == ChangedFileAction::MoveToChangedFiles);
    }
}

TEST(StandardPass, MissingEmptiedUnregisteredAndUnsealedDatabasesEndWithoutACheck) {
    PassFixture f;
    f.makeDatabase(f.makeFiles(1), crypto::DigestAlgorithm::Md5);
    f.runStandard(f.databasePath("gone.db"));
    // The box names the database it is about: a walk may show several.
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{crypto::MissingFileMessage(
                                      "CCD", f.databasePath("gone.db"))});
    // The expectation above builds its text with the same function the test then compares against,
    // so the wording itself is pinned here once in full.
    EXPECT_EQ(crypto::MissingFileMessage("CCD", "/db/gone"),
              "A required file does not exist!\n/db/gone\n\nDarirudizi support reference code: "
              "CCD");
    f.prompter.clear();
    // An emptied database lists nothing: no message and no summary.
    const std::string emptied = f.databasePath("emptied.db");
    // This file was given no index record, yet no message about a missing record is expected. An
    // empty database therefore has to be recognised before its record matters.
    WriteFile(emptied, "");
    f.runStandard(emptied);
    EXPECT_TRUE(f.prompter.texts().empty());
    EXPECT_TRUE(f.dialogs.summaries.empty());
    // No record: the digest is unknown, so nothing is checked with a guessed one.
    const std::string index = f.indexText();
    f.writeIndex("");
    f.runStandard(f.database);
    ASSERT_EQ(f.prompter.texts().size(), 1u);
    EXPECT_TRUE(
        f.prompter.texts()[0].starts_with(f.database + " has no record in the Database Index"));
    EXPECT_TRUE(f.dialogs.details.empty());
    // The record has to be back before the database is tampered with, or the missing record could
    // be reported instead. The last line of the test also needs it, as it reads the record without
    // testing that there is one.
    f.writeIndex(index);
    f.prompter.clear();
    Installation::Tamper(f.database);
    f.runStandard(f.database);
    EXPECT_EQ(f.prompter.texts(),
              std::vector<std::string>{f.database +
                                       " database file has been changed and cannot be checked!"});
    EXPECT_TRUE(f.dialogs.summaries.empty());
    // None of the runs above may have stored a check time, although the record itself is there
    // again.
    EXPECT_FALSE(f.record()->lastChecked);
}

// A scheduled database that is there but cannot be read is named with its cause: nothing is
// opened but a regular file, nothing is checked or recorded, and the stored files stay as they
// were.
TEST(StandardPass, ADatabaseThatCannotBeReadIsNamedAndLeftAsItIs) {
    struct Case {
        const char* label;
        std::function<void(PassFixture&)> spoil;
        // The word shown after "Reason:". A FIFO and a symlink both give InvalidFile, while a read
        // refused with EACCES gives AccessDenied.
        const char* cause;
    };
    const Case cases[] = {
        {"fifo",
         [](PassFixture& f) {
             ::unlink(f.database.c_str());
             ASSERT_EQ(::mkfifo(f.database.c_str(), 0600), 0);
         },
         "InvalidFile"},
        {"symlink",
         [](PassFixture& f) {
             const std::string aside = f.root + "/aside.db";
             ASSERT_EQ(::rename(f.database.c_str(), aside.c_str()), 0);
             ASSERT_EQ(::symlink(aside.c_str(), f.database.c_str()), 0);
         },
         "InvalidFile"},
        {"denied", [](PassFixture& f) { f.failingRead.emplace(f.database, EACCES); },
         "AccessDenied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PassFixture f;
        f.makeDatabase(f.makeFiles(2), crypto::DigestAlgorithm::Md5);
        c.spoil(f);
        const std::string index = f.indexText();
        const std::vector<std::string> filesBefore = f.files();
        f.runStandard(f.database);
        // Lifts the simulated failure, where the case set one, before the stored state is compared
        // with what it was.
        f.failingRead.reset();
        EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{"Couldn't check " + f.database +
                                                               "\nReason: " + c.cause + "."});
        EXPECT_TRUE(f.dialogs.details.empty());
        EXPECT_TRUE(f.dialogs.summaries.empty());
        EXPECT_EQ(f.indexText(), index);
        // The same list of files as before means the pass left nothing new behind, neither a log
        // nor a working copy, and removed nothing.
        EXPECT_EQ(f.files(), filesBefore);
    }
}

} // namespace
