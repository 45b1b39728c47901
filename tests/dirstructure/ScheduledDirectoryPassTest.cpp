// The scheduled passes over a directory-structure database, run through the kind's registered
// slots: the entries they append to the session log (compared byte for byte with the files in
// golden/), the check window of the window pass and the tray's alert in the background.

#include "app/CMainFrame.h"
#include "app/VIVerozave.h"
#include "crypto/EncryptedFile.h"
#include "crypto/StorePaths.h"
#include "database/CreateDatabase.h"
#include "dirstructure/CDirscheck.h"
#include "dirstructure/DirectoryCreation.h"
#include "dirstructure/DirectoryKindEntries.h"
#include "frames/KindPlugIn.h"
#include "schedule/TrayController.h"
#include "support/CheckRuns.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/RecordingProgress.h"
#include "support/gui/CheckWindowWatch.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// A machine of one drive, the fixture tree, with the trash in a home beside it; a directory-
// structure database made of it; the kind registered on a main frame over that machine.
struct PassFixture {
    testsupport::Installation inst;
    const std::string home = inst.file("home");
    const std::string trash = home + "/.local/share/Trash";
    const std::string db = inst.databasePath("machine");
    const platform::MountTable mounts =
        platform::MountTable::Parse("1 0 8:1 / " + inst.tree + " rw - ext4 /dev/x rw\n");
    const platform::RecycleBin bin{platform::UserAccount{::getuid(), ::getgid(), home}, {}};
    std::unique_ptr<CMainFrame> frame;

    PassFixture() {
        inst.setConfig(session::Setting::ChangeSound, "3"); // plays nothing
        for (const char* name : {"a.txt", "b.txt", "docs/c.txt", "docs/d.txt", "z.txt"})
            WriteFile(inst.tree + "/" + name, name);
        session::StoreContext context = inst.store();
        EXPECT_TRUE(database::CreateDatabasePass(
                        {inst.databaseFolder, "machine", session::Kind::DirectoryStructure},
                        inst.openDatabase(), context, inst.settings)
                        .created);
        testsupport::RecordingProgress window;
        EXPECT_EQ(dirstructure::CreateDirectoryStructureDatabase(
                      db, {context, inst.settings, mounts, bin, window}),
                  dirstructure::CreationResult::Created);

        frame = std::make_unique<CMainFrame>(&inst.prompter);
        frame->state().m_fileKey = inst.key;
        frame->state().m_indexIv = inst.frame.m_indexIv;
        frame->state().m_logIv = crypto::LogIv();
        frames::RegisterKind(
            *frame,
            dirstructure::PlugIn({.mounts = [this] { return mounts; },
                                  .bin = [this](const platform::MountTable&) { return bin; }}));
    }

    // Moves a file of the tree into the home trash, as a desktop does.
    void toTrash(const std::string& relative) {
        const std::string name = std::filesystem::path(relative).filename();
        testsupport::MakeDirs(trash + "/files");
        std::filesystem::rename(inst.tree + "/" + relative, trash + "/files/" + name);
        WriteFile(trash + "/info/" + name + ".trashinfo",
                  "[Trash Info]\nPath=" + inst.tree + "/" + relative + "\n");
    }

    std::string sessionLog() const { return testsupport::SessionLog(inst); }

    // The log with the installation's folder written as ROOT and the entry's time stamp, which
    // the pass takes from the clock, masked.
    std::string comparable(std::string text) const {
        for (size_t at = text.find(inst.root); at != std::string::npos;
             at = text.find(inst.root, at))
            text.replace(at, inst.root.size(), "ROOT");
        static const std::regex stamp(
            R"(\r\n[0-9]{2}:[0-9]{2}:[0-9]{2}   [0-9]+\.[0-9]+\.[0-9]{4}\r\n)");
        return std::regex_replace(text, stamp, "\r\n<time>\r\n");
    }

    void expectGolden(const std::string& name, const std::string& text) const {
        const char* source = std::getenv("DARIRUDIZI_TEST_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        const std::string path =
            std::string(source) + "/tests/dirstructure/golden/" + name + ".log";
        if (std::getenv("DARIRUDIZI_WRITE_GOLDEN"))
            WriteFile(path, comparable(text));
        EXPECT_EQ(comparable(text), ReadFile(path)) << "golden file " << path;
    }
};

// The window pass runs in the standard walk mode, where the kind has no pass of its own: the
// logged pass runs in its check window there too.
TEST(ScheduledDirectoryPass, EntriesOfBothPassesByteForByte) {
    struct Case {
        const char* golden;
        bool background;
        std::function<void(PassFixture&)> change;
        bool cancel = false;
    };
    const auto changes = [](PassFixture& f) {
        std::filesystem::remove(f.inst.tree + "/b.txt");
        f.toTrash("docs/c.txt");
        WriteFile(f.inst.tree + "/new.txt", "new");
        WriteFile(f.inst.tree + "/odd\r\nname%.txt", "escaped, so it stays one line");
        ASSERT_EQ(::lsetxattr((f.inst.tree + "/a.txt").c_str(), "user.note", "v", 1, 0), 0);
    };
    const Case cases[] = {
        {"unchanged", false, [](PassFixture&) {}},
        {"unchanged", true, [](PassFixture&) {}},
        {"changed", false, changes},
        {"changed", true, changes},
        {"cancelled", false, changes, true},
        {"missing", true, [](PassFixture& f) { std::filesystem::remove(f.db); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.golden) + (c.background ? " background" : " window"));
        PassFixture f;
        c.change(f);
        const session::KindEntryPoints entries =
            f.frame->kindEntryPoints().of(session::Kind::DirectoryStructure);
        std::vector<std::string> topics;
        f.frame->idleView()->m_openHooks.openHelp = [&topics](const std::string& topic) {
            topics.push_back(topic);
        };
        {
            testsupport::CheckWindowWatch watch(testsupport::KindWindow<CDirscheck>, {}, c.cancel);
            (c.background ? entries.backgroundPass : entries.scheduledWindowPass)(f.db);
            if (c.background || c.golden == std::string("missing")) {
                EXPECT_EQ(watch.titles, std::vector<std::string>{});
            } else {
                EXPECT_EQ(watch.titles, std::vector<std::string>{
                                            "Checking directory structure database: " + f.db});
                EXPECT_EQ(topics,
                          std::vector<std::string>{std::string(
                              session::KindRow(session::Kind::DirectoryStructure).checkHelpTopic)})
                    << "Help in the pass's window";
            }
        }
        f.expectGolden(c.golden, f.sessionLog());
        if (c.background) {
            const schedule::TrayModel& tray = f.frame->idleView()->tray().model();
            EXPECT_EQ(tray.alertActive, c.golden == std::string("changed"));
            EXPECT_EQ(session::KindRow(tray.alertKind).trayChangeTip,
                      "Darirudizi - Directory Structure Change!");
            EXPECT_FALSE(tray.passInProgress);
        }
        const auto record = crypto::FindDatabaseIndexRecord(f.inst.indexText(), f.db);
        EXPECT_EQ(record && record->lastChecked, c.golden != std::string("missing"))
            << "a cancelled pass records its check too";
        EXPECT_EQ(f.inst.prompter.texts(), std::vector<std::string>{});
    }
}

} // namespace
