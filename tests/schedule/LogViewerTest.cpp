#include "schedule/LogViewer.h"

#include "crypto/EncryptedFile.h"
#include "crypto/StorePaths.h"
#include "platform/SafeFile.h"
#include "schedule/LogDocument.h"
#include "schedule/LogFiles.h"
#include "schedule/LogLayout.h"
#include "schedule/LogLineImage.h"
#include "schedule/LogViewerWindows.h"
#include "schedule/ShownLogLine.h"
#include "support/FixtureTree.h"
#include "support/LoggedPassRun.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"
#include "ui/FailureText.h"
#include "ui/StatusBar.h"

#include <deque>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using schedule::LogDocument;
using schedule::LogImage;

const crypto::FileKey kKey = crypto::DeriveFileKey("present password");
const crypto::Iv kLogIv = crypto::LogIv();

LogImage ImageOf(const std::string& line, const std::string& previous = {}) {
    return schedule::LogLineImage(schedule::ShownLogLine(line, true),
                                  schedule::ShownLogLine(previous, true), false);
}

// Lines as a pass writes them (CR LF), and as the kept log holds them after an append (CR CR LF).
TEST(LogLineImageTest, EachRuleGivesItsPicture) {
    struct Case {
        std::string previous;
        std::string line;
        LogImage image;
    };
    const Case cases[] = {
        {"", "Database: /db/a checked.\r\n", schedule::kImageDatabase},
        {"", "Directory: /x\r\n", schedule::kImagePlain},
        {"", "New Service detected! cron\r\n", schedule::kImageAdded},
        {"", "Service Removed! cron\r\n", schedule::kImageRemoved},
        {"", "Some key has been changed! \r\n", schedule::kImageWarning},
        {"", "Couldn't check /a\r\n", schedule::kImageWarning},
        {"", "[ CANCELLED MID CHECK ]\r\n", schedule::kImageWarning},
        {"", "New Registry value\r\n", schedule::kImageAdded},
        {"", "Removed Registry value\r\n", schedule::kImageRemoved},
        {"", "Changed Registry value\r\n", schedule::kImageWarning},
        {"", "File added: /a\r\n", schedule::kImageAdded},
        {"", "Directory removed: /a\r\n", schedule::kImageRemoved},
        {"", "Alternate Data Stream added: /a:s\r\n", schedule::kImageAdded},
        {"", "Alternate Data Stream removed: /a:s\r\r\n", schedule::kImageRemoved},
        {"", "File moved to Recycle Bin: /a\r\n", schedule::kImageRecycled},
        {"", "Directory created then moved to Recycle Bin: /a\r\n", schedule::kImageRecycled},
        {"", "The Permissions of /a\r\n", schedule::kImageWarning},
        // A later rule wins: the file line ends as a changed key does, and is a changed file.
        {"", "File name: /etc/hosts has been changed! \r\n", schedule::kImageChanged},
        {"", "Digest value now: 00ff\r\n", schedule::kImageChanged},
        // Compared values: the labels are skipped and the values compared.
        {"Size when added: 1.2 KB\r\n", "Size now: 1.2 KB\r\n", schedule::kImageUnchanged},
        {"Size when added: 1.2 KB\r\n", "Size now: 1.3 KB\r\n", schedule::kImageChanged},
        {"Attributes when added: RH\r\n", "Attributes now: RH\r\n", schedule::kImageUnchanged},
        {"Attributes when added: R\r\n", "Attributes now: RH\r\n", schedule::kImageChanged},
        {"Creation time when added: 07:05:09   3.11.2006\r\n",
         "Creation time now: 07:05:09   3.11.2006\r\n", schedule::kImageUnchanged},
        {"Modification time when added: 07:05:09   3.11.2006\r\n",
         "Modification time now: 07:05:10   3.11.2006\r\n", schedule::kImageChanged},
        // Totals, as written and as appended to the kept log.
        {"", "0 Files changed. \r\n", schedule::kImageUnchanged},
        {"", "3 Files changed. \r\n", schedule::kImageChanged},
        {"", "1 File changed. \r\n", schedule::kImageChanged},
        {"", "3 Files changed. \r\r\n", schedule::kImageChanged},
        {"", "2 Files unchecked. \r\n", schedule::kImageWarning},
        {"", "0 Files unchecked. \r\r\n", schedule::kImageUnchanged},
        {"", "2 Files unchecked. \r\r\n", schedule::kImageWarning},
        {"", "5 Files unchanged. \r\n", schedule::kImagePlain},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImageOf(c.line, c.previous), c.image) << c.line;
    EXPECT_EQ(schedule::LogLineImage(schedule::ShownLogLine("Plain\r\n", true), {}, true),
              schedule::kImagePlainInverted);
}

TEST(LogLineImageTest, ControlBytesShowAsBlanksExceptInStreamLines) {
    EXPECT_EQ(schedule::ShownLogLine("a\tb\x7f\xc3\r\n", true).text(), "a b    ");
    EXPECT_EQ(schedule::ShownLogLine("Alternate Data Stream added: a\tb\r\r\n", true).text(),
              "Alternate Data Stream added: a\tb");
    // A blank that is a control byte still reads as a blank for the rules.
    EXPECT_EQ(ImageOf("New\x01Service detected! x\r\n"), schedule::kImageAdded);
}

// A name is shown as it is on the disk: its escapes decoded, and a control character drawn as its
// picture, so that no name breaks its row or passes for the blanks of a line end. The pictures
// still come from the line as stored.
TEST(LogLineImageTest, EscapedNamesAreShownDecodedOnTheirOwnRows) {
    const struct {
        std::string stored;
        std::string shown;
        LogImage image;
    } cases[] = {
        {"File added: /srv/one 100%25.txt\r\n", "File added: /srv/one 100%.txt  ",
         schedule::kImageAdded},
        {"File name: /srv/a%0D%0ADatabase: x%7F has been changed! \r\n",
         "File name: /srv/a\u240D\u240ADatabase: x\u2421 has been changed!   ",
         schedule::kImageChanged},
        {"Couldn't check /srv/tab%09 %zz%4\r\n", "Couldn't check /srv/tab\u2409 %zz%4  ",
         schedule::kImageWarning},
        {"Alternate Data Stream added: /a:user.x%0Ay%25\r\n",
         "Alternate Data Stream added: /a:user.x\u240Ay%", schedule::kImageAdded},
    };
    std::string log;
    for (const auto& c : cases)
        log += c.stored;
    ui::NoStatusBar status;
    const LogDocument document = LogDocument::Load(crypto::EncryptBytes(log, kKey, kLogIv), kKey,
                                                   kLogIv, true, false, status);
    ASSERT_EQ(document.rowCount(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(document.rowText(i), cases[i].shown);
        EXPECT_EQ(document.rowImage(i), cases[i].image) << cases[i].stored;
    }
}

// A status bar that keeps what the viewer's load showed.
struct RecordingStatusBar : ui::StatusBar {
    void beginProgress(const std::string& text, int64_t steps) override {
        begun.push_back(text);
        total = steps;
        done = 0;
    }
    void stepProgress(int64_t steps) override { done += steps; }
    void endProgress(const std::string& paneText) override { ended = paneText; }
    std::vector<std::string> begun;
    int64_t total = 0;
    int64_t done = 0;
    std::string ended;
};

// Answers the viewer's windows from a script and keeps what each showing held.
struct ScriptedWindows : schedule::LogViewerWindows {
    int showLog(const LogDocument& log, const schedule::LogViewerShown& as) override {
        std::vector<std::string> rows;
        for (size_t i = 0; i < log.rowCount(); ++i)
            rows.push_back(log.rowText(i));
        shown.push_back(rows);
        shownAs.push_back(as);
        if (actions.empty())
            return 0;
        const int action = actions.front();
        actions.pop_front();
        return action;
    }
    std::optional<std::string> askAlternativePassword() override {
        if (passwords.empty())
            return std::nullopt;
        std::string typed = passwords.front();
        passwords.pop_front();
        return typed;
    }
    std::optional<std::string> chooseImportPath() override { return importPath; }

    std::vector<std::vector<std::string>> shown;
    std::vector<schedule::LogViewerShown> shownAs;
    std::deque<int> actions;
    std::deque<std::string> passwords;
    std::optional<std::string> importPath;
};

class LogViewerTest : public ::testing::Test {
protected:
    std::string session() const { return dir.file(std::string(crypto::kSessionLogName)); }
    std::string kept() const { return dir.file(std::string(crypto::kCheckingLogName)); }
    static std::string Bytes(const std::string& path) { return platform::ReadWholeFile(path); }
    static std::string Plain(const std::string& path, const crypto::FileKey& key = kKey) {
        return crypto::DecryptBytes(Bytes(path), key, kLogIv);
    }
    static void WriteLog(const std::string& path, const std::string& text,
                         const crypto::FileKey& key = kKey) {
        crypto::EncryptFromMemory(path, text, key, kLogIv);
    }

    schedule::LogViewer viewer() {
        return schedule::LogViewer(
            {cut, useAlternative, alternativeKey, importedPath, viewingKept, logName},
            {kKey, kLogIv, dir.path(), false, prompter, status, windows});
    }

    testsupport::TempDir dir;
    testsupport::ScriptedPrompter prompter;
    RecordingStatusBar status;
    ScriptedWindows windows;
    int cut = 1;
    int useAlternative = 0;
    crypto::FileKey alternativeKey{};
    std::string importedPath;
    int viewingKept = 0;
    std::string logName;
};

// A failed mail's line, as the kept log holds it once the session log it stood in was appended.
const std::string kEarlier =
    "Couldn't mail the log to (none). Reason: No e-mail address is set.\r\r\n";

const std::string kEntry = "\r\n07:05:09   3.11.2006\r\nDatabase: /db/a checked.\r\n\r\n"
                           "3 Files changed. \r\n0 Files unchecked. \r\n2 Files unchecked. \r\n"
                           "\r\nEmail notification turned off.\r\n\r\n" +
                           std::string(85, '_') + "\r\n";

TEST_F(LogViewerTest, AppendedTotalsEndInFourBlanksAndKeepTheirPictures) {
    WriteLog(kept(), kEarlier);
    WriteLog(session(), kEntry);
    viewer().ScheduledLogSummary();

    EXPECT_EQ(Plain(kept()), kEarlier + schedule::KeptLineEnds(kEntry));
    EXPECT_NE(Plain(kept()).find("3 Files changed. \r\r\n"), std::string::npos);
    EXPECT_EQ(Bytes(session()), "");

    viewer().ViewLogFile();
    ASSERT_EQ(windows.shown.size(), 2u);
    const std::vector<std::string>& rows = windows.shown[1];
    EXPECT_EQ(rows[5], "3 Files changed.    ");
    LogDocument log = LogDocument::Load(Bytes(kept()), kKey, kLogIv, true, false, status);
    std::vector<LogImage> images;
    for (size_t i = 0; i < log.rowCount(); ++i)
        images.push_back(log.rowImage(i));
    EXPECT_EQ(images[3], schedule::kImageDatabase);
    EXPECT_EQ(images[5], schedule::kImageChanged);
    EXPECT_EQ(images[6], schedule::kImageUnchanged);
    EXPECT_EQ(images[7], schedule::kImageWarning);
    EXPECT_EQ(status.begun.back(), "Analysing Log File...");
    EXPECT_EQ(status.done, status.total);
    EXPECT_EQ(status.ended, "Ready");
}

TEST_F(LogViewerTest, OverwriteMakesTheKeptLogAByteCopyAndEmptiesTheSessionLog) {
    WriteLog(kept(), kEarlier);
    WriteLog(session(), kEntry);
    const std::string stored = Bytes(session());
    windows.actions = {1};
    viewer().ScheduledLogSummary();
    EXPECT_EQ(Bytes(kept()), stored);
    EXPECT_EQ(Bytes(session()), "");
    EXPECT_EQ(windows.shownAs[0].keptLog, false);
}

TEST_F(LogViewerTest, AnEmptySessionLogLeavesTheKeptLogAsItWas) {
    WriteLog(kept(), kEarlier);
    const std::string before = Bytes(kept());
    platform::AtomicReplaceContents(session(), "");
    viewer().ScheduledLogSummary();
    EXPECT_EQ(Bytes(kept()), before);
    EXPECT_EQ(windows.shown[0].size(), 0u);
    EXPECT_TRUE(prompter.shown().empty());
}

TEST_F(LogViewerTest, AMergeIntoADamagedKeptLogKeepsBothLogs) {
    platform::AtomicReplaceContents(kept(), std::string(20, 'x'));
    WriteLog(session(), kEntry);
    const std::string stored = Bytes(session());
    viewer().ScheduledLogSummary();
    EXPECT_EQ(prompter.texts(),
              std::vector<std::string>{"Couldn't merge " + kept() + "\nReason: EndOfFile."});
    EXPECT_EQ(Bytes(session()), stored);
    EXPECT_EQ(Bytes(kept()), std::string(20, 'x'));
}

TEST_F(LogViewerTest, LongValuesAreCutUntilTheUserAsksForThemOnce) {
    const std::string longLine = "New Value:  " + std::string(20000, 'v');
    WriteLog(kept(), testsupport::LogEntryText("/db/r", {longLine}));

    prompter.queue(ui::Answer::Yes);
    viewer().ViewLogFile();
    ASSERT_EQ(windows.shown.size(), 1u);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{schedule::kLargeValuesQuestion});
    EXPECT_EQ(windows.shown[0][4].size(), longLine.size() + 2);
    EXPECT_EQ(cut, 1);

    prompter.queue(ui::Answer::No);
    viewer().ViewLogFile();
    ASSERT_EQ(windows.shown.size(), 2u);
    EXPECT_EQ(windows.shown[1][4], longLine.substr(0, schedule::ShownLogLine::kCutLength));
    EXPECT_EQ(prompter.texts().size(), 2u);
    EXPECT_EQ(viewingKept, 0);
}

TEST_F(LogViewerTest, DeleteEmptiesTheKeptLogAndEscapeLeavesIt) {
    WriteLog(kept(), kEntry);
    const std::string stored = Bytes(kept());
    viewer().ViewLogFile(); // closed with Escape: the choice reads 0
    EXPECT_EQ(Bytes(kept()), stored);
    windows.actions = {1};
    viewer().ViewLogFile();
    EXPECT_EQ(Bytes(kept()), "");
}

TEST_F(LogViewerTest, AnImportUnderAnotherPasswordIsShownWithTheRightOne) {
    const crypto::FileKey otherKey = crypto::DeriveFileKey("other machine");
    const std::string imported = dir.file("mailed log");
    WriteLog(imported, kEntry, otherKey);
    windows.importPath = imported;
    windows.passwords = {"wrong guess", "other machine"};
    prompter.queue(ui::Answer::Yes);
    prompter.queue(ui::Answer::Yes);

    viewer().ImportLogFile();

    EXPECT_EQ(prompter.texts(),
              (std::vector<std::string>{schedule::kNotALogQuestion, schedule::kNotALogQuestion}));
    ASSERT_EQ(windows.shown.size(), 1u);
    EXPECT_EQ(windows.shown[0][2], "Database: /db/a checked.  ");
    EXPECT_TRUE(windows.shownAs[0].imported);
    EXPECT_EQ(windows.shownAs[0].storedPath, imported);
    schedule::ExportLog(windows.shownAs[0].storedPath, dir.file("exported"));
    EXPECT_EQ(Bytes(dir.file("exported")), Bytes(imported));
    EXPECT_EQ(alternativeKey, otherKey);
    EXPECT_EQ(useAlternative, 0);
    EXPECT_EQ(importedPath, "");
    // The user's file is read only: nothing was written beside it.
    EXPECT_FALSE(platform::TryStat(crypto::PlainTwinName(imported)));
}

TEST_F(LogViewerTest, BadImportsGetAMessageAndNothingIsWritten) {
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string odd = dir.file("odd");
    WriteLog(odd, kEntry);
    platform::AtomicReplaceContents(odd, Bytes(odd) + "x");
    const std::string empty = dir.file("empty");
    platform::AtomicReplaceContents(empty, "");
    const std::string notALog = dir.file("not a log");
    WriteLog(notALog, "shopping list\r\n");
    const std::string otherPassword = dir.file("other password");
    WriteLog(otherPassword, kEntry, crypto::DeriveFileKey("other"));
    const std::string longLine = dir.file("long line");
    WriteLog(longLine,
             testsupport::LogEntryText("/d", {"File added:   /" + std::string(20000, 'a')}));

    struct Case {
        std::string path;
        std::vector<std::string> messages;
        size_t showings;
    };
    const Case cases[] = {
        {fifo, {"Couldn't read " + fifo + "\nReason: InvalidFile."}, 0},
        {odd, {"Couldn't read " + odd + "\nReason: EndOfFile."}, 0},
        {empty, {schedule::kNotALogQuestion}, 0},
        {notALog, {schedule::kNotALogQuestion}, 0},
        {otherPassword, {schedule::kNotALogQuestion}, 0},
        {longLine, {schedule::kLargeValuesQuestion}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        prompter.clear();
        windows.shown.clear();
        windows.importPath = c.path;
        prompter.queue(ui::Answer::No); // no alternative password, no full values
        viewer().ImportLogFile();
        EXPECT_EQ(prompter.texts(), c.messages);
        EXPECT_EQ(windows.shown.size(), c.showings);
        EXPECT_EQ(cut, 1);
        EXPECT_EQ(importedPath, "");
    }
    EXPECT_EQ(windows.shown[0][4].size(), schedule::ShownLogLine::kCutLength);
}

// A file that is not a log is told so from its first blocks: a large file of zeros is neither read
// whole nor pictured, and the question about very large values is never asked about it, however
// the not-a-log question is answered.
TEST_F(LogViewerTest, AFileThatIsNoLogIsToldFromItsFirstBlocksAlone) {
    const std::string zeros = dir.file("zeros");
    platform::AtomicReplaceContents(zeros, "");
    ASSERT_EQ(::truncate(zeros.c_str(), 64 << 20), 0); // sparse: no disk is spent on it
    windows.importPath = zeros;
    for (const ui::Answer answer : {ui::Answer::No, ui::Answer::Yes}) {
        prompter.clear();
        prompter.queue(answer); // Yes: the password window is then cancelled
        viewer().ImportLogFile();
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{schedule::kNotALogQuestion});
        EXPECT_TRUE(windows.shown.empty());
        EXPECT_TRUE(status.begun.empty()) << "the file was read and analysed whole";
        EXPECT_EQ(useAlternative, 0);
        EXPECT_EQ(cut, 1);
    }
}

// A stored log that decrypts to bytes no log line holds is damaged: each use of the viewer names
// it once, shows nothing of it, writes nothing from it, and offers what that use can do.
TEST_F(LogViewerTest, ADamagedLogIsNamedShownAsNothingAndNeverWrittenFrom) {
    const std::string garbage = testsupport::RandomBytes(4096, 29);
    const auto named = [](const std::string& path, std::string_view offer) {
        return ui::DamagedFileText(path) + "\n" + std::string(offer);
    };

    // The kept log: its window opens empty, for Delete and Export; Escape leaves it.
    platform::AtomicReplaceContents(kept(), garbage);
    viewer().ViewLogFile();
    EXPECT_EQ(prompter.texts(),
              std::vector<std::string>{named(kept(), schedule::kDamagedKeptLogOffer)});
    EXPECT_EQ(windows.shown, std::vector<std::vector<std::string>>{{}});
    EXPECT_EQ(Bytes(kept()), garbage);

    // The session log: no summary and no merge; it is emptied only on Yes.
    WriteLog(kept(), kEntry);
    const std::string keptBefore = Bytes(kept());
    for (const ui::Answer answer : {ui::Answer::No, ui::Answer::Yes}) {
        platform::AtomicReplaceContents(session(), garbage);
        prompter.clear();
        windows.shown.clear();
        prompter.queue(answer);
        viewer().ScheduledLogSummary();
        EXPECT_EQ(prompter.texts(),
                  std::vector<std::string>{named(session(), schedule::kDamagedSessionLogQuestion)});
        EXPECT_TRUE(windows.shown.empty());
        EXPECT_EQ(Bytes(session()), answer == ui::Answer::Yes ? "" : garbage);
        EXPECT_EQ(Bytes(kept()), keptBefore);
    }

    // A merge into a damaged kept log: both stay as they were.
    platform::AtomicReplaceContents(kept(), garbage);
    WriteLog(session(), kEntry);
    const std::string sessionBefore = Bytes(session());
    prompter.clear();
    viewer().ScheduledLogSummary();
    EXPECT_EQ(prompter.texts(),
              std::vector<std::string>{named(kept(), schedule::kDamagedKeptLogMergeOffer)});
    EXPECT_EQ(Bytes(kept()), garbage);
    EXPECT_EQ(Bytes(session()), sessionBefore);

    // An import that begins as a log but is garbage further on.
    const std::string imported = dir.file("torn log");
    platform::AtomicReplaceContents(imported, crypto::EncryptBytes(kEntry, kKey, kLogIv) + garbage);
    windows.importPath = imported;
    prompter.clear();
    windows.shown.clear();
    viewer().ImportLogFile();
    EXPECT_EQ(prompter.texts(),
              std::vector<std::string>{named(imported, schedule::kDamagedImportOffer)});
    EXPECT_TRUE(windows.shown.empty());
}

TEST(LogDocumentTest, ALogOfPartBlocksAndLongLinesIsIndexedWhole) {
    // 37 bytes: the last block is part filled, and the text ends without its last LF.
    const std::string text = "Database: /a checked.\r\nabc\r\nlast\r\n";
    ASSERT_NE(text.size() % 16, 0u);
    RecordingStatusBar status;
    const LogDocument log = LogDocument::Load(crypto::EncryptBytes(text, kKey, kLogIv), kKey,
                                              kLogIv, true, false, status);
    ASSERT_EQ(log.rowCount(), 3u);
    EXPECT_EQ(log.rowText(2), "last ");

    // A line longer than one read is shown as several rows.
    const std::string huge(LogDocument::kLongestRow + 5, 'h');
    const LogDocument split = LogDocument::Load(crypto::EncryptBytes(huge + "\n", kKey, kLogIv),
                                                kKey, kLogIv, false, false, status);
    ASSERT_EQ(split.rowCount(), 2u);
    EXPECT_EQ(split.rowText(1), "hhhhh");
    EXPECT_FALSE(split.hadLongValues());
}

// The load reads whether a log reads as written in the pass that finds its rows: it says what the
// reading of the whole text says, for a line longer than a row, damage in the first, a middle or
// the last line, a text without its last LF, one cut after a whole line inside its last entry, an
// empty one and a kept log's line ends. A load
// shared out in many small parts on several threads shows the same rows with the same pictures
// and says the same: parts that begin behind an entry's rule, and inside an entry whose lines
// run past where a rule is looked for, where a part's first row looks back at the row before it.
TEST(LogDocumentTest, TheLoadTellsADamagedLogAsTheWholeReadingDoesInOnePartOrMany) {
    const std::string entry = testsupport::LogEntryText(
        "/db",
        {"File name: /" + std::string(LogDocument::kLongestRow + 20, 'p') + " has been changed!"},
        {"1 File checked. "});
    std::vector<std::string> pairs;
    for (int i = 0; i < 6000; ++i) {
        pairs.push_back("Size when added: " + std::to_string(i % 3) + " Bytes.");
        pairs.push_back("Size now: " + std::to_string(i % 2) + " Bytes.");
    }
    const std::string longEntry = testsupport::LogEntryText("/db", pairs, {"1 File checked. "});
    const std::string sound = entry + entry;
    const size_t middle = sound.find("File name:", entry.size());
    ASSERT_NE(middle, std::string::npos);
    const std::string manyEntries = longEntry + entry + longEntry;
    const std::string smallEntry =
        testsupport::LogEntryText("/db", {"File name: /p has been changed!"}, {"1 File checked. "});
    const std::string small = smallEntry + smallEntry;
    const size_t lastPair = manyEntries.rfind("Size now:");
    const struct {
        const char* name;
        std::string text;
        bool whole;
    } cases[] = {
        {"sound", sound, true},
        {"kept", schedule::KeptLineEnds(sound), true},
        {"empty", "", true},
        {"first line", "x" + sound, false},
        {"middle line", sound.substr(0, middle) + "File nome:" + sound.substr(middle + 10), false},
        {"last line", sound.substr(0, sound.size() - 3) + "x\r\n", false},
        {"no last LF", sound.substr(0, sound.size() - 1), false},
        {"a line after", sound + "x\r\n", false},
        {"a lone LF", "\n", false},
        {"long entries", manyEntries, true},
        {"long entries, kept", schedule::KeptLineEnds(manyEntries), true},
        {"long entries, late damage",
         manyEntries.substr(0, lastPair) + "Size naw:" + manyEntries.substr(lastPair + 9), false},
        {"cut after a whole line of the last entry",
         small.substr(0, small.find("\r\n", small.find("1 File checked", small.size() / 2)) + 2),
         false},
        {"long entries, cut after a whole line of the last",
         manyEntries.substr(0, manyEntries.find("\r\n", lastPair) + 2), false},
    };
    const LogDocument::Spread onePart{.workers = 1, .pieceBytes = size_t{1} << 30,
                                      .partBytes = size_t{1} << 30};
    const LogDocument::Spread manyParts{.workers = 4, .pieceBytes = 4096 + 48,
                                        .partBytes = 4096};
    RecordingStatusBar status;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(schedule::LogReadsAsWritten(c.text), c.whole);
        const std::string stored = crypto::EncryptBytes(c.text, kKey, kLogIv);
        const LogDocument whole = LogDocument::Load(stored, kKey, kLogIv, true, false, status, onePart);
        const LogDocument parted =
            LogDocument::Load(stored, kKey, kLogIv, true, false, status, manyParts);
        EXPECT_EQ(whole.readsAsWritten(), c.whole);
        EXPECT_EQ(parted.readsAsWritten(), c.whole);
        EXPECT_EQ(status.done, status.total);
        if (c.text.size() > 64 * 1024) {
            EXPECT_GT(parted.partCount(), 2u);
        }
        ASSERT_EQ(parted.rowCount(), whole.rowCount());
        EXPECT_EQ(parted.hadLongValues(), whole.hadLongValues());
        for (size_t i = 0; i < whole.rowCount(); ++i) {
            ASSERT_EQ(parted.rowText(i), whole.rowText(i)) << "row " << i;
            ASSERT_EQ(parted.rowImage(i), whole.rowImage(i)) << "row " << i;
        }
    }
}

TEST(LogFilesTest, TheAlternativePasswordIsOverwrittenOnceItsKeyIsMade) {
    std::string typed = "a password too long to sit inside the string";
    const std::string copy = typed;
    const char* buffer = typed.data();
    EXPECT_EQ(schedule::AlternativeLogKey(typed), crypto::DeriveFileKey(copy));
    EXPECT_TRUE(typed.empty());
    // The buffer is kept: past the terminator the emptied string wrote, only blanks are left.
    EXPECT_EQ(std::string(buffer + 1, copy.size() - 1), std::string(copy.size() - 1, ' '));
}

} // namespace
