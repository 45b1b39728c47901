// The frame of the logging passes, apart from any kind: the entry of a kind that has no pass yet,
// and a session log that cannot take the entry.

#include "crypto/EncryptedFile.h"
#include "crypto/FileKey.h"
#include "schedule/ScheduledPass.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/RecordingLogMailer.h"
#include "support/ScopedTimeZone.h"
#include "ui/FailureText.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using testsupport::ReadFile;

// Shared state for the tests below: pass() hands the scheduling state and the mailer from here to
// the pass, so a test can read afterwards what the entry left in them. The time zone is pinned
// because the entry carries a wall-clock time that is compared as text.
struct FrameFixture : testsupport::Installation {
    testsupport::ScopedTimeZone utc{"UTC"};
    schedule::SchedulingState scheduling;
    testsupport::RecordingLogMailer mailer;
    const std::string logPath = scheduleFolder + "Scheduled Checking Log File~";

    schedule::ScheduledPass pass() {
        return schedule::ScheduledPass(
            {.store = {key, crypto::IndexIv(), prompter, crypto::ScheduleIv()},
             .logIv = crypto::LogIv(),
             .settings = settings,
             .mailer = mailer,
             .scheduling = scheduling,
             .tray = nullptr,
             // 23:59:58 on 31 December 2025, UTC.
             .clock = [] { return platform::FileTimeFromUnix(1767225598, 0); }});
    }
};

TEST(ScheduledPassFrame, KindWithoutAPassIsLoggedAsNotCheckedWithNoChange) {
    FrameFixture f;
    f.setConfig(session::Setting::EmailNotification, "1");
    // The entry reports no change, so with this setting on no mail goes out, and the log entry
    // says why.
    f.setConfig(session::Setting::EmailOnlyOnChange, "1");
    f.appendIndexLine(testsupport::Installation::Record(f.databasePath("dirs.db"), "D"));
    const std::string index = f.indexText();
    f.pass().logKindWithoutPass(f.databasePath("dirs.db"), session::Kind::DirectoryStructure);

    // The log is stored encrypted. A missing one is made to throw, so a pass that wrote nothing
    // fails here and is not read as an empty text.
    const std::string log =
        crypto::DecryptToMemory(f.logPath, f.key, crypto::LogIv(),
                                {crypto::MissingInput::Throw, "", nullptr, nullptr})
            .text;
    const std::string expected =
        "\r\n23:59:58   31.12.2025\r\nDatabase: " + f.databasePath("dirs.db") +
        " was not checked!\r\n\r\nCouldn't check " + f.databasePath("dirs.db") +
        "\r\nReason: scheduled checking of Directory Structure databases "
        "is not in this version.\r\n\r\nEmail notification enabled only "
        "for modifications.\r\n\r\n" +
        std::string(85, '_') + "\r\n";
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(f.mailer.mails.empty());
    EXPECT_EQ(f.indexText(), index) << "no check is recorded";
    // Stopping scheduled checking goes by this flag when it decides whether to show the session
    // log summary, so an entry without a check has to set it too.
    EXPECT_EQ(f.scheduling.m_bSessionLogWritten, 1);
}

TEST(ScheduledPassFrame, SessionLogThatCannotBeReadIsKeptAndNamed) {
    FrameFixture f;
    // The temporary stream closes at the end of this statement, so the 20 bytes are on disk before
    // the pass opens the log.
    std::ofstream(f.logPath, std::ios::binary) << std::string(20, 'x'); // not whole blocks
    f.pass().logKindWithoutPass(f.databasePath("dirs.db"), session::Kind::DirectoryStructure);
    EXPECT_EQ(ReadFile(f.logPath), std::string(20, 'x'));
    // Fatal on a wrong count, because the next line indexes the first text.
    ASSERT_EQ(f.prompter.texts().size(), 1u);
    EXPECT_NE(f.prompter.texts()[0].find("Couldn't add this check to " + f.logPath),
              std::string::npos);
}

// Nothing is written from a damaged session log: the entry is not added to it, and the box names
// the log as damaged and says where it can be emptied.
TEST(ScheduledPassFrame, ADamagedSessionLogTakesNoEntry) {
    FrameFixture f;
    // These 4096 bytes do not fail on their length as the 20 above do, so here it is the content
    // that shows the damage.
    const std::string garbage = testsupport::RandomBytes(4096, 29);
    testsupport::WriteFile(f.logPath, garbage);
    f.pass().logKindWithoutPass(f.databasePath("dirs.db"), session::Kind::DirectoryStructure);
    EXPECT_EQ(ReadFile(f.logPath), garbage);
    EXPECT_EQ(f.prompter.texts(),
              std::vector<std::string>{"Couldn't add this check to " + f.logPath + "\n" +
                                       ui::DamagedFileText(f.logPath) + "\n" +
                                       std::string(schedule::kDamagedSessionLogTakesNothing)});
}

} // namespace
