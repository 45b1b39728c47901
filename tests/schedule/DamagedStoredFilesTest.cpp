// Every reader of a stored file, fed the file damaged: each byte of it flipped in turn, or bytes
// that were never one of ours. Each names the file once, in the one sentence for a file that does
// not read as written, says what the user can do, and writes and shows nothing from it.
//
// A flipped byte of a stored file spoils the whole block of sixteen it decrypts in (and one bit of
// the next). Each file here is its writer's own text, and every block of it holds some of the
// writer's fixed bytes (words, separators, line ends) or lies in a field of fixed form (a digest),
// so no flip can decrypt to a file its writer could have written, and every offset must be named.
// A block wholly inside a long name is named too: the writers write UTF-8 alone (a name's other
// bytes escaped), and a spoilt block is no UTF-8 text.

#include "crypto/EncryptedFile.h"
#include "crypto/StorePaths.h"
#include "dirstructure/DirectoryLists.h"
#include "filecontents/check/FileChkReport.h"
#include "platform/FileTime.h"
#include "schedule/LogDocument.h"
#include "schedule/LogFiles.h"
#include "schedule/LogViewer.h"
#include "schedule/LogViewerWindows.h"
#include "schedule/SchedulingControl.h"
#include "session/FolderPermissions.h"
#include "session/KindEntryPoints.h"
#include "session/KindReport.h"
#include "store/CheckingSchedule.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/LoggedPassRun.h"
#include "support/ManualTimers.h"
#include "support/RecordingSoundPlayer.h"
#include "ui/DamagedFile.h"
#include "ui/FailureText.h"
#include "ui/OperationGuard.h"
#include "ui/StatusBar.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>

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

// Every file under a folder, with its bytes.
std::map<std::string, std::string> FilesUnder(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path()] = testsupport::ReadFile(entry.path());
    return files;
}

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
    schedule::LogViewer viewer() {
        return schedule::LogViewer(
            {cut, useAlternative, alternativeKey, importedPath, viewingKept, logName},
            {inst.key, inst.frame.m_logIv, inst.scheduleFolder, false, inst.prompter, status,
             windows});
    }
    // A saved file-contents report, as its view reads it.
    void readSavedReport() {
        const auto report = session::KindReport::Saved(savedReport);
        const session::KindReport::Text text = report->read(inst.store());
        if (!filecontents::ParseFileChkReport(text.text))
            inst.prompter.error(session::DamagedReportText(savedReport));
    }
    // A companion list of a directory-structure database, as its comparison reads it.
    template <class Read> void readList(const std::string& path, Read read) {
        try {
            read(crypto::DecryptToMemory(
                     path, inst.key, inst.frame.m_indexIv,
                     crypto::CallFor(crypto::kComponentDecryptFile, &inst.prompter))
                     .text,
                 path);
        } catch (const ui::DamagedFile& damaged) {
            inst.prompter.warn(damaged.what());
        }
    }

    Installation inst;
    const std::string recordPath = inst.installFolder + "Permissions";
    const std::string keptLog = inst.scheduleFolder + std::string(crypto::kCheckingLogName);
    const std::string sessionLog = inst.scheduleFolder + std::string(crypto::kSessionLogName);
    const std::string savedReport = inst.file("kept reportF");
    const dirstructure::DirectoryListPaths lists =
        dirstructure::StandaloneListPaths(inst.databasePath("machine"));
    QuietStatusBar status;
    EscapedWindows windows;
    int cut = 1, useAlternative = 0, viewingKept = 0;
    crypto::FileKey alternativeKey{};
    std::string importedPath, logName;
    int passes = 0;
};

TEST_F(DamagedStoredFiles, EachReaderNamesTheFileOnceAndWritesNothing) {
    const platform::FileTime time = platform::FileTimeFromUnix(1700000000, 0);
    // Names long enough to hold whole blocks of their own.
    const std::string longName = "/srv/" + std::string(60, 'n') + "/" + std::string(90, 'm');
    const std::string longEntry = testsupport::LogEntryText(
        "/srv/db/" + std::string(70, 'd'),
        {"File name: " + longName + ".txt has been changed!", "File type: Text Document.",
         "Digest value when added: " + std::string(32, 'a'),
         "Digest value now: " + std::string(32, 'b'), "Size when added: 19 Bytes. ",
         "Size now: 9 Bytes. ", "Auto restore turned off.", ""},
        {"1 File checked. ", "0 Files unchecked. ", "1 File changed. ", "0 Files unchanged. "});
    const std::string entry = testsupport::LogEntryText(
        "/srv/db/one",
        {"File name: /srv/a.txt has been changed!", "File type: Text Document.",
         "Digest value when added: " + std::string(32, 'a'),
         "Digest value now: " + std::string(32, 'b'), "Size when added: 19 Bytes. ",
         "Size now: 9 Bytes. ", "Auto restore turned off.", ""},
        {"2 Files checked. ", "0 Files unchecked. ", "1 File changed. ", "1 File unchanged. "});
    const struct {
        const char* what;
        std::string path;
        std::string text; // as its writer writes it
        crypto::Iv iv;
        std::function<void()> read;
        std::string offer; // said after the sentence that names the file, if anything
    } readers[] = {
        {"permissions record", recordPath,
         "root,Owner,131519\nroot,Owning Group,131241\nEveryone,Other,131241\n", crypto::LogIv(),
         [this] { readPermissions(); }, std::string(session::kRecordFolderAnewOffer)},
        {"checking schedule", inst.schedulePath,
         store::ScheduleLineFor("/srv/db/one") + store::ScheduleLineFor("/srv/db/four") +
             store::ScheduleLineFor("/srv/db/twelve"),
         crypto::ScheduleIv(), [this] { walkSchedule(); },
         std::string(store::kDamagedScheduleChecksNothing)},
        {"kept log", keptLog, schedule::KeptLineEnds(entry), crypto::LogIv(),
         [this] { viewer().ViewLogFile(); }, std::string(schedule::kDamagedKeptLogOffer)},
        {"kept log with long names", keptLog, schedule::KeptLineEnds(longEntry), crypto::LogIv(),
         [this] { viewer().ViewLogFile(); }, std::string(schedule::kDamagedKeptLogOffer)},
        {"checking schedule with long names", inst.schedulePath,
         store::ScheduleLineFor(longName) + store::ScheduleLineFor(longName + "/two"),
         crypto::ScheduleIv(), [this] { walkSchedule(); },
         std::string(store::kDamagedScheduleChecksNothing)},
        {"saved report with long names", savedReport,
         filecontents::FormatFileChkLine(
             {longName, std::string(32, 'a'), 19, 0x20, time, time, false}) +
             "\r\n" +
             filecontents::FormatFileChkLine(
                 {longName + "2", std::string(32, 'b'), 9, 0x20, time, time, true}) +
             "\r\n",
         crypto::IndexIv(), [this] { readSavedReport(); },
         std::string(session::kDamagedReportOffer)},
        // Asked whether to empty it, the user says No.
        {"session log", sessionLog, entry, crypto::LogIv(),
         [this] {
             inst.prompter.queue(ui::Answer::No);
             viewer().ScheduledLogSummary();
         },
         std::string(schedule::kDamagedSessionLogQuestion)},
        {"saved report", savedReport,
         filecontents::FormatFileChkLine(
             {"/srv/a.txt", std::string(32, 'a'), 19, 0x20, time, time, false}) +
             "\r\n" +
             filecontents::FormatFileChkLine(
                 {"/srv/a.txt", std::string(32, 'b'), 9, 0x20, time, time, true}) +
             "\r\n",
         crypto::IndexIv(), [this] { readSavedReport(); },
         std::string(session::kDamagedReportOffer)},
        {"folder list", lists.folders,
         dirstructure::FolderListLine("/srv") + dirstructure::FolderListLine("/srv/db") +
             dirstructure::FolderListLine("/srv/data"),
         crypto::IndexIv(), [this] { readList(lists.folders, dirstructure::ReadFolderList); }, ""},
        {"stream list", lists.streams,
         dirstructure::StreamListLine("/srv/a", "user.x") +
             dirstructure::StreamListLine("/srv/b", "user.tag"),
         crypto::IndexIv(), [this] { readList(lists.streams, dirstructure::ReadStreamList); }, ""},
        {"trash list", lists.trash,
         dirstructure::TrashListLine("/srv/old") + dirstructure::TrashListLine("/srv/gone.txt"),
         crypto::IndexIv(), [this] { readList(lists.trash, dirstructure::ReadTrashList); }, ""},
    };
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.what);
        crypto::EncryptFromMemory(reader.path, reader.text, inst.key, reader.iv);
        inst.prompter.clear();
        reader.read();
        ASSERT_TRUE(inst.prompter.texts().empty())
            << "the whole file reads: " << inst.prompter.texts().front();
        // The summary merged the session log and emptied it: it is written again.
        crypto::EncryptFromMemory(reader.path, reader.text, inst.key, reader.iv);

        const std::string stored = testsupport::ReadFile(reader.path);
        std::vector<std::string> damaged{testsupport::RandomBytes(4096, 29)};
        for (size_t offset = 0; offset < stored.size(); ++offset) {
            damaged.push_back(stored);
            damaged.back()[offset] ^= 0x01;
        }
        for (size_t i = 0; i < damaged.size(); ++i) {
            SCOPED_TRACE(i == 0 ? std::string("never ours")
                                : "byte " + std::to_string(i - 1) + " flipped");
            testsupport::WriteFile(reader.path, damaged[i]);
            const std::map<std::string, std::string> before = FilesUnder(inst.root);
            inst.prompter.clear();
            passes = 0;
            windows.rowsShown = 0;
            reader.read();
            const std::string named = ui::DamagedFileText(reader.path);
            EXPECT_EQ(inst.prompter.texts(),
                      std::vector<std::string>{reader.offer.empty() ? named
                                                                    : named + "\n" + reader.offer});
            EXPECT_TRUE(FilesUnder(inst.root) == before) << "a file was written";
            EXPECT_EQ(passes, 0);
            EXPECT_EQ(windows.rowsShown, 0u);
        }
        std::filesystem::remove(reader.path);
    }
}

} // namespace
