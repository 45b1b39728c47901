#pragma once

#include "crypto/BackupStore.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/StorePaths.h"
#include "filecontents/list/FileContentsEntry.h"
#include "filecontents/remove/RemovalRun.h"
#include "filecontents/remove/RemoveCommands.h"
#include "platform/FileFacts.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"
#include "support/BackupCopies.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/RecordingProgressRef.h"

#include <algorithm>
#include <deque>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <utility>

namespace testsupport {

using namespace filecontents;

// A dialog that answers from a queue (nothing: Cancel) and remembers what it was shown.
struct ScriptedDialog {
    std::deque<std::optional<AddCriteria>> answers;
    std::vector<AddCriteria> shown;

    CriteriaDialogFunction function() {
        return [this](const AddCriteria& criteria) -> std::optional<AddCriteria> {
            shown.push_back(criteria);
            if (answers.empty())
                return std::nullopt;
            std::optional<AddCriteria> answer = answers.front();
            answers.pop_front();
            return answer;
        };
    }
};

// The status bar as a removal leaves it.
struct RecordingStatusBar : ui::StatusBar {
    std::vector<std::string> events;
    void beginProgress(const std::string& text, int64_t steps) override {
        events.push_back("begin " + text + " " + std::to_string(steps));
    }
    void stepProgress(int64_t steps) override { events.push_back("step " + std::to_string(steps)); }
    void endProgress(const std::string& paneText) override { events.push_back("end " + paneText); }
};

// A database "ledger" (backup number 1) of small files with "N" and "P" copies, beside "ledger1"
// (number 11) whose store and files must never change. Paths share beginnings on purpose:
// notes.txt beside notes.txt.bak, a.txt beside a.txt.bak, /srv/data beside /srv/database.
struct RemovalFixture : Installation {
    const std::string srv = tree + "/srv";
    const std::string database = databasePath("ledger");
    const std::string neighbour = databasePath("ledger1");
    std::vector<std::string> files;
    int64_t number = 0;
    int64_t neighbourNumber = 0;
    session::StoreContext storeContext = store();
    RecordingProgress window;
    RecordingStatusBar status;
    int refreshes = 0;
    int64_t shownEntries = -1; // what the list counted; -1: the lines of the database now

    // name, contents, copy letter, mtime (seconds since 1970)
    struct FileSpec {
        std::string name;
        std::string contents;
        char letter;
        int64_t mtime;
    };
    static std::vector<FileSpec> Specs() {
        return {
            {"data/notes.txt", "meeting notes\n", 'N', 1100000000},
            {"data/notes.txt.bak", "older meeting notes, kept\n", 'P', 1100000100},
            {"data/a.txt", "a", 'N', 1200000000},
            {"data/a.txt.bak", "a backup of a", 'N', 1200000000},
            {"data/README", "read me first: secret plans", 'P', 1300000000},
            {"data/tool.exe", std::string(40, 'x') + "LIBSSL.SO" + std::string(20, 'y'), 'N',
             1300000000},
            {"database/report.TXT", std::string(5000, 'r'), 'P', 1400000000},
            {"database/index.dat", "cookie index", 'N', 1400000000},
        };
    }

    RemovalFixture() {
        for (const FileSpec& spec : Specs()) {
            const std::string path = srv + "/" + spec.name;
            MakeDirs(std::string(platform::DirName(path)));
            WriteFile(path, spec.contents);
            const struct timespec times[2] = {{spec.mtime, 0}, {spec.mtime, 0}};
            ::utimensat(AT_FDCWD, path.c_str(), times, 0);
            if (spec.name == "data/README")
                ::chmod(path.c_str(), 0444); // read-only: attribute code 0x01
            files.push_back(path);
        }
        number = makeDatabase(session::Kind::FileContents, database,
                              DatabaseContents().digesting(files).withBackupStore(0));
        for (size_t i = 0; i < files.size(); ++i)
            StoreBackupCopy(backupAccess(number), files[i], Specs()[i].letter);
        // Stores 2 to 10 exist, so the neighbour's number is 11.
        for (int64_t n = number + 1; n <= 10; ++n)
            crypto::CreateBackupStore(backupFolder, n, key, "");
        neighbourNumber = makeDatabase(session::Kind::FileContents, neighbour,
                                       DatabaseContents().digesting(files).withBackupStore('N'));
        prompter.clear();
    }

    RemovalContext context() {
        RemovalContext c{
            filecontents::ShownDatabase{database, database},
            shownEntries >= 0 ? shownEntries : entryCount(),
            storeContext,
            Copies(),
            [this](const std::string&) { return std::make_unique<RecordingProgressRef>(window); },
            &status,
            [this] { ++refreshes; }};
        return c;
    }
    int64_t entryCount() const {
        return static_cast<int64_t>(Lines(databaseText(database)).size());
    }

    std::string path(const std::string& name) const { return srv + "/" + name; }
    std::string contentsOf(const std::string& name) const {
        return platform::ReadWholeFile(path(name));
    }

    // A path below srv as the fixture names it; any other path as it stands.
    std::string nameOf(const std::string& listed) const {
        return listed.starts_with(srv + "/") ? listed.substr(srv.size() + 1) : listed;
    }
    std::vector<std::string> listedNames() const {
        std::vector<std::string> names;
        for (const std::string& line : Lines(databaseText(database)))
            names.push_back(nameOf(filecontents::EntryLinePath(line)));
        return names;
    }
    std::vector<std::string> copiedNames() {
        std::vector<std::string> names;
        for (const crypto::BackupIndexEntry& entry : crypto::ReadBackupIndex(backupAccess(number)))
            names.push_back(nameOf(entry.path));
        return names;
    }

    // The copy of the file, as a restore extracts it.
    std::string restored(const std::string& name) {
        const auto location = crypto::FindBackupCopy(backupAccess(number), path(name));
        if (!location)
            return "(no copy)";
        const std::string out = root + "/restored";
        platform::RemoveIfExists(out);
        crypto::ExtractBackupCopy(backupAccess(number), *location, out);
        const std::string bytes = platform::ReadWholeFile(out);
        platform::RemoveIfExists(out);
        return bytes;
    }

    uint64_t storeLength() {
        return platform::TryStat(crypto::BackupStoreOf(backupFolder, number).filePath)->size;
    }
    uint64_t keptStoredLengths() {
        uint64_t sum = 0;
        for (const crypto::BackupIndexEntry& entry : crypto::ReadBackupIndex(backupAccess(number)))
            sum += entry.storedLength;
        return sum;
    }

    // Every stored byte of the neighbour, to compare before and after.
    std::map<std::string, std::string> neighbourFiles() const {
        const crypto::BackupStore store = crypto::BackupStoreOf(backupFolder, neighbourNumber);
        std::map<std::string, std::string> bytes;
        for (const std::string& file : {neighbour, store.filePath, store.indexPath})
            bytes[file] = platform::ReadWholeFile(file);
        return bytes;
    }

    // Every file below the root with its size and a hash of its bytes: what a failed removal must
    // leave as it found.
    std::map<std::string, std::string> everyFile() const {
        std::map<std::string, std::string> found;
        for (const std::string& name : Installation::files()) {
            const std::string bytes = platform::ReadWholeFile(root + "/" + name);
            found[name] = std::to_string(bytes.size()) + " bytes, hash " +
                          std::to_string(std::hash<std::string>{}(bytes));
        }
        return found;
    }

    // The fixture's files by name, in the order the database lists them.
    static std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const FileSpec& spec : Specs())
            names.push_back(spec.name);
        return names;
    }

    // The entries left are exactly those not gone (then the other lines listed), each with its
    // copy, which restores byte for byte; the store holds nothing else and the seal holds.
    void expectLeft(const std::vector<std::string>& gone,
                    const std::vector<std::string>& otherLines = {}) {
        std::vector<std::string> left = Names();
        std::erase_if(left, [&](const std::string& name) {
            return std::find(gone.begin(), gone.end(), name) != gone.end();
        });
        std::vector<std::string> listed = left;
        listed.insert(listed.end(), otherLines.begin(), otherLines.end());
        EXPECT_EQ(listedNames(), listed);
        EXPECT_EQ(copiedNames(), left);
        for (const std::string& name : left)
            EXPECT_EQ(restored(name), contentsOf(name)) << name;
        EXPECT_EQ(storeLength(), keptStoredLengths());
        EXPECT_TRUE(sealHolds());
    }

    // The names whose bytes differ, or that stand in one map only.
    static std::string Differences(const std::map<std::string, std::string>& found,
                                   const std::map<std::string, std::string>& expected) {
        std::string names;
        for (const auto& [name, bytes] : found)
            if (!expected.count(name) || expected.at(name) != bytes)
                names += " " + name;
        for (const auto& [name, bytes] : expected)
            if (!found.count(name))
                names += " -" + name;
        return names;
    }

    // Removes by type: TXT takes notes.txt (line 0), a.txt (line 2) and report.TXT (line 6).
    RemovalOutcome removeType(const std::string& typed = "TXT") {
        AddCriteria chosen;
        chosen.extension = typed;
        ScriptedDialog dialog;
        dialog.answers = {chosen};
        return RunRemoveCommand(context(), RemoveTypeCommand(), dialog.function());
    }

    bool sealHolds() {
        return crypto::VerifyDatabaseSeal(indexAccess(), database) == crypto::SealState::Match;
    }
};

} // namespace testsupport
