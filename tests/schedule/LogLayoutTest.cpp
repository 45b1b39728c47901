// The log's layout as its readers take it: every log the passes and the mailer write reads, in
// the session log's line ends and in the kept log's, and the smallest departure from it does not.

#include "schedule/LogLayout.h"

#include "crypto/EncryptedFile.h"
#include "crypto/FileKey.h"
#include "platform/RecordText.h"
#include "schedule/LogFiles.h"
#include "schedule/LogWords.h"
#include "schedule/ScheduledLogEntry.h"
#include "schedule/ScheduledPass.h"
#include "support/FixtureTree.h"
#include "support/LoggedPassRun.h"
#include "support/TempDir.h"
#include "ui/FailureText.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using schedule::LogReadsAsWritten;

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

void ExpectReads(const std::string& text) {
    EXPECT_TRUE(LogReadsAsWritten(text)) << text;
    EXPECT_TRUE(LogReadsAsWritten(schedule::KeptLineEnds(text))) << "kept: " << text;
}

// What every kind's logged pass wrote in its tests, as the golden files hold it: the test's
// folder written ROOT and the clock's stamps masked.
TEST(LogLayoutTest, EveryKindsGoldenLogReads) {
    const char* source = std::getenv("DARIRUDIZI_TEST_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    bool found = false;
    for (const auto& file :
         std::filesystem::recursive_directory_iterator(std::string(source) + "/tests")) {
        if (file.path().extension() != ".log" || file.path().parent_path().filename() != "golden")
            continue;
        SCOPED_TRACE(file.path().string());
        std::string text = testsupport::ReadFile(file.path());
        ReplaceAll(text, "ROOT", "/root");
        ReplaceAll(text, "<time>", "07:05:09   3.3.2024");
        ExpectReads(text);
        found = true;
    }
    EXPECT_TRUE(found);
}

// Each ending of the database line, each e-mail part, the frame's own lines and a failed mail
// between entries, over a name that holds every kind of byte a name on disk may hold.
TEST(LogLayoutTest, EveryFrameOfAnEntryReads) {
    const std::string name = "/srv/caf\xE9 \xFF\x80 100% \r\nDatabase: x\x7F";
    const schedule::DatabaseLineEnding endings[] = {
        schedule::DatabaseLineEnding::Checked, schedule::DatabaseLineEnding::DoesNotExist,
        schedule::DatabaseLineEnding::SealFailed, schedule::DatabaseLineEnding::NoIndexRecord,
        schedule::DatabaseLineEnding::NotChecked};
    const schedule::EmailPart emails[] = {
        schedule::EmailPart::TurnedOff, schedule::EmailPart::OnlyForModifications,
        schedule::EmailPart::PlaintextSent, schedule::EmailPart::AttachmentSent,
        schedule::EmailPart::NotSentSessionEnded};
    const testsupport::TempDir dir;
    const std::string logPath = dir.file("session log");
    const crypto::FileKey key = crypto::DeriveFileKey("pw");
    for (size_t i = 0; i < std::size(endings); ++i) {
        schedule::ScheduledLogEntry entry(name, endings[i],
                                          i == 0 ? "Indeterminate" : "23:59:58   31.12.2023");
        entry.addCouldntCheck(name, "InvalidFile.");
        entry.addLine({});
        entry.addCancelMark();
        entry.addTotals({"0 Files checked. ", "1 File Permissions unchanged. "});
        entry.close(emails[i]);
        const std::string text =
            entry.text() +
            ui::CouldntLine(schedule::logwords::kMailFailureVerb,
                            platform::EscapeRecordText("root@\xE9xample"),
                            platform::EscapeRecordText("/usr/sbin/sendmail ended with exit "
                                                       "status 75 (50% of \x01 done).")) +
            "\r\n";
        EXPECT_FALSE(LogReadsAsWritten(text));
        // The session log's writer escapes what is no UTF-8 in the names: had it written them
        // raw, the next append would refuse the log as damaged.
        schedule::AppendToEncryptedLog(logPath, text, key, crypto::LogIv());
    }
    const std::string stored = crypto::DecryptToMemory(logPath, key, crypto::LogIv(), {}).text;
    ExpectReads(stored);
    EXPECT_NE(platform::UnescapeRecordText(stored).find(name), std::string::npos);
    ExpectReads("");
}

// One entry with a changed file, and the same with one departure from what its writers write.
TEST(LogLayoutTest, ALogThatDepartsFromItsWritersIsNotRead) {
    const std::string digest(32, 'a');
    const std::string entry = testsupport::LogEntryText(
        "/srv/db/one",
        {"File name: /srv/a.txt has been changed!", "File type: Text Document.",
         "Digest value when added: " + digest, "Digest value now: " + std::string(40, 'b'),
         "Size when added: 19 Bytes. ", "Size now: 9 Bytes. ", "", "Auto restore turned off.", ""},
        {"12 Files checked. ", "0 Files unchecked. ", "1 File changed. ", "11 Files unchanged. "});
    ExpectReads(entry);

    const struct {
        const char* what;
        std::string from;
        std::string to;
    } departures[] = {
        {"a line ended by LF alone", "checked.\r\n", "checked.\n"},
        // The same where the line would still read with its last character gone.
        {"a line of free text ended by LF alone", "\r\n07:05:09",
         ui::CouldntLine(schedule::logwords::kMailFailureVerb, "root", "mail refused") + "\n" +
             "\r\n07:05:09"},
        {"a CR inside a line", "File type: Text", "File type:\rText"},
        {"the database line's ending spoilt", "one checked.",
         "one ch\xBE"
         "6\"& changed."},
        {"a high byte in the log's own words", "Database: ", "D\xE1tabase: "},
        {"a high byte in a number", "12 Files", "1\xB2 Files"},
        {"a count with a leading zero", "12 Files", "012 Files"},
        {"a control byte in a name", "/srv/a.txt", "/srv/a\t.txt"},
        {"a '%' that escapes nothing", "/srv/a.txt", "/srv/a%zz.txt"},
        {"a path that is not absolute", "File name: /srv", "File name: srv"},
        {"a digest in upper case", digest, std::string(32, 'A')},
        {"a digest one digit short", digest, std::string(31, 'a')},
        {"two lines run together", "Document.\r\nDigest", "Document.Digest"},
        {"a line no writer writes", "Auto restore", "Hello\r\nAuto restore"},
        {"an entry that does not open with an empty line", "\r\n07:05:09", "07:05:09"},
        {"a stamp that is no time", "07:05:09", "07:05:0x"},
        {"an e-mail line spoilt", "turned off.", "turned of."},
        {"an entry without its rule", std::string(85, '_') + "\r\n", ""},
        {"a rule a character short", std::string(85, '_'), std::string(84, '_')},
    };
    for (const auto& departure : departures) {
        SCOPED_TRACE(departure.what);
        std::string spoilt = entry;
        const size_t at = spoilt.find(departure.from);
        ASSERT_NE(at, std::string::npos);
        spoilt.replace(at, departure.from.size(), departure.to);
        EXPECT_FALSE(LogReadsAsWritten(spoilt));
    }
    // The last line's end cut short, and text behind it.
    EXPECT_FALSE(LogReadsAsWritten(entry.substr(0, entry.size() - 1)));
    EXPECT_FALSE(LogReadsAsWritten(entry.substr(0, entry.size() - 2)));
    EXPECT_FALSE(LogReadsAsWritten(entry + "x"));
}

} // namespace
