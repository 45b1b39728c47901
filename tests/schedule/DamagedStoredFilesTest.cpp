// Every reader of a stored file, fed the file damaged: one byte flipped in it, or bytes that were
// never one of ours. Each names the file once, in the one sentence for a file that does not read
// as written, says what the user can do, and writes nothing.

#include "crypto/EncryptedFile.h"
#include "filecontents/check/FileChkReport.h"
#include "platform/FileTime.h"
#include "schedule/LogDocument.h"
#include "schedule/LogViewer.h"
#include "schedule/LogViewerWindows.h"
#include "schedule/SchedulingControl.h"
#include "session/ComponentReport.h"
#include "session/FolderPermissions.h"
#include "session/KindEntryPoints.h"
#include "store/CheckingSchedule.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/ManualTimers.h"
#include "support/RecordingSoundPlayer.h"
#include "ui/FailureText.h"
#include "ui/OperationGuard.h"
#include "ui/StatusBar.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using testsupport::Installation;

struct QuietStatusBar : ui::StatusBar {
    void beginProgress(const std::string&, int64_t) override {}
    void stepProgress(int64_t) override {}
    void endProgress(const std::string&) override {}
};

// Counts the viewer's showings and closes each with Escape.
struct EscapedWindows : schedule::LogViewerWindows {
    int showLog(const schedule::LogDocument& log, const schedule::LogViewerShown&) override {
        rowsShown += log.rowCount();
        return 0;
    }
    std::optional<std::string> askAlternativePassword() override { return std::nullopt; }
    std::optional<std::string> chooseImportPath() override { return std::nullopt; }
    size_t rowsShown = 0;
};

struct DamagedStoredFiles : ::testing::Test {
    DamagedStoredFiles() {
        inst.frame.m_logIv = crypto::LogIv();
        inst.appendIndexLine(Installation::Record("/srv/db/one*0", ""));
    }

    // The permissions record at start-up.
    void readPermissions() {
        session::FolderPermissions(inst.store(), inst.frame.m_logIv).startupCheck();
    }
    // The checking schedule, walked by scheduled checking: no pass may run from it.
    void walkSchedule() {
        testsupport::ManualTimers timers;
        ui::OperationGuard operation;
        session::KindEntryPointTable kinds;
        session::KindEntryPoints files;
        files.scheduledWindowPass = [this](const std::string&) { ++passes; };
        kinds.registerKind(session::Kind::FileContents, files);
        testsupport::RecordingSoundPlayer sound;
        schedule::SchedulingControl control{timers, inst.settings, operation,
                                            kinds,  sound,         [this] { return inst.store(); }};
        timers.onFire = [&](int id) { control.onTimer(id); };
        inst.setConfig(session::Setting::CheckingHours, "0");
        inst.setConfig(session::Setting::CheckingMinutes, "0");
        inst.setConfig(session::Setting::CheckingSeconds, "10");
        inst.setConfig(session::Setting::CheckingMode, "P");
        control.startWindow();
        timers.advance(10'000);
    }
    // The kept log in "View Log File".
    void viewKeptLog() {
        int cut = 1, useAlternative = 0, viewingKept = 0;
        crypto::FileKey alternativeKey{};
        std::string importedPath, logName;
        QuietStatusBar status;
        schedule::LogViewer viewer(
            {cut, useAlternative, alternativeKey, importedPath, viewingKept, logName},
            {inst.key, inst.frame.m_logIv, inst.scheduleFolder, false, inst.prompter, status,
             windows});
        viewer.ViewLogFile();
    }
    // A saved file-contents report, as its view reads it.
    void readSavedReport() {
        const auto report = session::ComponentReport::Saved(savedReport);
        const session::ComponentReport::Text text = report->read(inst.store());
        if (!filecontents::ParseFileChkReport(text.text))
            inst.prompter.error(session::DamagedReportText(savedReport));
    }

    Installation inst;
    const std::string recordPath = inst.installFolder + "Permissions";
    const std::string keptLog = inst.scheduleFolder + std::string(crypto::kCheckingLogName);
    const std::string savedReport = inst.file("kept reportF");
    EscapedWindows windows;
    int passes = 0;
};

TEST_F(DamagedStoredFiles, EachReaderNamesTheFileOnceAndWritesNothing) {
    // Fixed texts under the fixture's fixed key: a flip spoils the same bytes on every run.
    const struct {
        const char* what;
        std::string path;
        std::string text;
        crypto::Iv iv;
        std::function<void()> read;
        std::string offer;
    } readers[] = {
        {"permissions record", recordPath,
         "root,Owner,131519\nroot,Owning Group,131241\nEveryone,Other,131241\n", crypto::LogIv(),
         [this] { readPermissions(); }, std::string(session::kRecordFolderAnewOffer)},
        {"checking schedule", inst.schedulePath,
         "/srv/db/one\x7F\r\n/srv/db/two\x7F\r\n/srv/db/three\x7F\r\n", crypto::ScheduleIv(),
         [this] { walkSchedule(); }, std::string(store::kDamagedScheduleChecksNothing)},
        {"kept log", keptLog,
         "\r\n07:05:09   3.11.2006\r\nDatabase: /srv/db/one checked.\r\n\r\n0 Files changed. "
         "\r\n",
         crypto::LogIv(), [this] { viewKeptLog(); }, std::string(schedule::kDamagedKeptLogOffer)},
        {"saved report", savedReport,
         filecontents::FormatFileChkLine({"/srv/data/a.txt", std::string(32, 'a'), 12, 0x20,
                                          platform::FileTimeFromUnix(1700000000, 0),
                                          platform::FileTimeFromUnix(1700000000, 0), false}) +
             "\r\n",
         crypto::IndexIv(), [this] { readSavedReport(); }, ""},
    };
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.what);
        crypto::EncryptFromMemory(reader.path, reader.text, inst.key, reader.iv);
        inst.prompter.clear();
        reader.read();
        ASSERT_TRUE(inst.prompter.texts().empty())
            << "the whole file reads: " << inst.prompter.texts().front();
        std::string flipped = testsupport::ReadFile(reader.path);
        flipped[flipped.size() / 2] ^= 0x01;
        for (const std::string& bytes : {flipped, testsupport::RandomBytes(4096, 29)}) {
            testsupport::WriteFile(reader.path, bytes);
            inst.prompter.clear();
            passes = 0;
            windows.rowsShown = 0;
            reader.read();
            const std::string expected =
                reader.offer.empty() ? session::DamagedReportText(reader.path)
                                     : ui::DamagedFileText(reader.path) + "\n" + reader.offer;
            EXPECT_EQ(inst.prompter.texts(), std::vector<std::string>{expected});
            EXPECT_EQ(testsupport::ReadFile(reader.path), bytes);
            EXPECT_EQ(passes, 0);
            EXPECT_EQ(windows.rowsShown, 0u);
        }
    }
}

} // namespace
