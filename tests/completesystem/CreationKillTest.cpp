#include "MachineFixture.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/PreparedCommit.h"
#include "database/DeleteDatabase.h"
#include "database/OpenDatabase.h"
#include "database/ShutdownCleanup.h"
#include "database/UnfinishedCreation.h"
#include "platform/SafeFile.h"
#include "schedule/ScheduledPass.h"
#include "store/DatabaseAccess.h"
#include "support/CrashRun.h"
#include "support/FixtureTree.h"
#include "support/LoggedPassRun.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace {

// Step 2n is just before the n-th rename of the run, step 2n + 1 just after it; the same for
// removals.
int g_renames = 0;
int g_crashAtStep = -1;
int g_unlinks = 0;
int g_crashAtUnlinkStep = -1;

} // namespace

extern "C" {
// Whether the bytes reached the disk is not what a kill of the process tests: what the process
// wrote is in place for the next start. Syncs are passed over so that every step runs quickly.
int __wrap_fsync(int) {
    return 0;
}
int __wrap_fdatasync(int) {
    return 0;
}

int __real_unlinkat(int folder, const char* name, int flags);

int __wrap_unlinkat(int folder, const char* name, int flags) {
    const int step = 2 * g_unlinks++;
    if (step == g_crashAtUnlinkStep)
        testsupport::CrashNow();
    const int result = __real_unlinkat(folder, name, flags);
    if (step + 1 == g_crashAtUnlinkStep)
        testsupport::CrashNow();
    return result;
}

int __real_renameat(int fromFolder, const char* from, int toFolder, const char* to);

int __wrap_renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    const int step = 2 * g_renames++;
    if (step == g_crashAtStep)
        testsupport::CrashNow();
    const int result = __real_renameat(fromFolder, from, toFolder, to);
    if (step + 1 == g_crashAtStep)
        testsupport::CrashNow();
    return result;
}
}

namespace {

using session::Kind;
using Lines = std::vector<std::string>;
using Files = std::map<std::string, std::string>;

Files StoredFiles(const testsupport::Installation& f) {
    Files files;
    for (const std::string& name : f.files())
        files.emplace(name, testsupport::ReadFile(f.root + "/" + name));
    return files;
}

// What start-up does before it looks for unfinished creations: a commit cut short finished or
// undone, and the working copies of the registered databases wiped.
void Recover(testsupport::MachineFixture& f) {
    crypto::CompletePendingCommit(
        crypto::InstallationPaths{f.backupFolder, f.scheduleFolder, f.installFolder});
    database::WipeRegisteredWorkingCopies(f.indexAccess(),
                                          store::ReadBackupCopySettings(f.settings));
}

std::vector<std::string> Asked(testsupport::MachineFixture& f, ui::Answer answer) {
    f.prompter.clear();
    f.prompter.queue(answer);
    database::OfferToRemoveUnfinishedCreations(f.indexAccess(), f.context, f.settings);
    return f.prompter.texts();
}

// A complete system's creation, with a backup copy kept of every database, cut short at each of
// its renames in turn, then the program started again. Cut anywhere before its last rename, the
// start names it in one question: No keeps every stored file as it is, and the open dialog offers
// it to no check; Yes leaves nothing of it, no record, file, copy, backup store, plain copy or
// temporary, and the next start asks nothing. Cut after its last rename, it is whole: nothing is
// asked, and it is offered with every component sealed.
TEST(CompleteSystemCreationKill, AStartAfterACreationCutShortOffersToRemoveIt) {
    int unfinished = 0;
    bool whole = false;
    for (int step = 0;; ++step) {
        SCOPED_TRACE(step);
        testsupport::MachineFixture f(true);
        const std::string number =
            crypto::ParseDatabaseIndexRecord(
                database::FindDatabaseParts(f.indexText(), f.sys).records.at(0))
                ->kind;
        const bool killed = testsupport::EndsKilled([&] {
            g_renames = 0;
            g_crashAtStep = step;
            f.create();
        });
        Recover(f);
        const Files kept = StoredFiles(f);
        const Lines asked = Asked(f, ui::Answer::No);
        EXPECT_TRUE(StoredFiles(f) == kept) << "No keeps every stored file";
        const Lines listed = database::DatabasesOfKind(f.indexText(), Kind::CompleteSystem);
        if (asked.empty()) {
            whole = true;
            EXPECT_EQ(listed, Lines{f.sys});
            for (const std::string& file :
                 {f.sys, f.sys + "D", f.sys + "P", f.sys + "R", f.sys + "S"})
                EXPECT_TRUE(f.sealHolds(file)) << file;
            if (!killed)
                break;
            continue;
        }
        ++unfinished;
        EXPECT_FALSE(whole) << "cut after a step that left it whole";
        EXPECT_EQ(asked, Lines{database::UnfinishedCreationQuestion(f.sys)});
        EXPECT_EQ(listed, Lines{});

        EXPECT_EQ(Asked(f, ui::Answer::Yes), asked);
        EXPECT_EQ(database::FindDatabaseParts(f.indexText(), f.sys).records, Lines{});
        for (const std::string& name : f.files()) {
            EXPECT_FALSE((f.root + "/" + name).starts_with(f.sys)) << name;
            EXPECT_FALSE(name.ends_with("Backup File " + number) ||
                         name.ends_with("Backup Index " + number))
                << name;
            EXPECT_FALSE(platform::IsTemporaryName(std::filesystem::path(name).filename().string()))
                << name;
        }
        EXPECT_EQ(testsupport::PlainCopiesUnder(f.root, f.tree + "/a.txt"), Lines{});
        EXPECT_EQ(Asked(f, ui::Answer::Yes), Lines{}) << "the next start";
    }
    EXPECT_GT(unfinished, 0);
}

// A complete system's creation stopped by a file of the user's at one of its names, with a backup
// copy kept of every database, killed at each rename and each removal of its clean-up in turn, then
// the program started again and every question answered Yes: the user's file stays byte for byte,
// and nothing else of the database is left (no record, file, copy, backup store or record of the
// clean-up), so that its name is free again. What the clean-up had not removed yet is its own to
// finish: before its records went, through the question; after, without one.
TEST(CompleteSystemCreationKill, ACleanUpCutShortRemovesOnlyWhatTheCreationMade) {
    for (const bool atRemoval : {false, true}) {
        int steps = 0;
        for (int step = 0;; ++step) {
            SCOPED_TRACE((atRemoval ? "removal step " : "rename step ") + std::to_string(step));
            testsupport::MachineFixture f(true);
            const std::string taken = f.sys + "R";
            testsupport::WriteFile(taken, "the user's");
            const std::string number =
                crypto::ParseDatabaseIndexRecord(
                    database::FindDatabaseParts(f.indexText(), f.sys).records.at(0))
                    ->kind;
            const bool killed = testsupport::EndsKilled([&] {
                g_renames = g_unlinks = 0;
                g_crashAtStep = atRemoval ? -1 : step;
                g_crashAtUnlinkStep = atRemoval ? step : -1;
                f.create();
            });
            Recover(f);
            f.prompter.clear();
            for (int i = 0; i < 4; ++i)
                f.prompter.queue(ui::Answer::Yes);
            database::OfferToRemoveUnfinishedCreations(f.indexAccess(), f.context, f.settings);
            EXPECT_LE(f.prompter.texts().size(), 1u);
            ASSERT_TRUE(std::filesystem::exists(taken));
            EXPECT_EQ(testsupport::ReadFile(taken), "the user's");
            EXPECT_EQ(database::FindDatabaseParts(f.indexText(), f.sys).records, Lines{});
            for (const std::string& name : f.files()) {
                const std::string file = f.root + "/" + name;
                EXPECT_TRUE(!file.starts_with(f.sys) || file == taken) << name;
                EXPECT_FALSE(name.ends_with("Backup File " + number) ||
                             name.ends_with("Backup Index " + number))
                    << name;
                EXPECT_FALSE(name.ends_with("Creation Removal Record")) << name;
            }
            if (!killed)
                break;
            ++steps;
        }
        EXPECT_GT(steps, 2);
    }
}

// A scheduled pass killed while it replaces the session log leaves the log's encrypted new
// version under a temporary name in the schedule folder; the next start, which has no journal to
// finish, removes it, and the log is as it was.
TEST(ScheduledPassKill, AStartRemovesTheTemporaryOfASessionLogCutShort) {
    testsupport::Installation f;
    const std::string log = f.scheduleFolder + std::string(crypto::kSessionLogName);
    const std::string entry =
        testsupport::LogEntryText("/srv/db", {"Directory added:   /srv/new", ""}, {});
    schedule::AppendToSessionLog(f.store(), crypto::LogIv(), entry, "this check");
    const std::string before = testsupport::ReadFile(log);
    const auto temporaries = [&f] {
        Lines found;
        for (const std::string& name : platform::NamesInFolder(f.scheduleFolder))
            if (platform::IsTemporaryName(name))
                found.push_back(name);
        return found;
    };
    EXPECT_TRUE(testsupport::EndsKilled([&] {
        g_renames = 0;
        g_crashAtStep = 0;
        schedule::AppendToSessionLog(f.store(), crypto::LogIv(), entry, "this check");
    }));
    EXPECT_TRUE(f.prompter.texts().empty());
    ASSERT_EQ(temporaries().size(), 1u);
    EXPECT_EQ(crypto::CompletePendingCommit(
                  crypto::InstallationPaths{f.backupFolder, f.scheduleFolder, f.installFolder}),
              crypto::PendingCommit::None);
    EXPECT_EQ(temporaries(), Lines{});
    EXPECT_EQ(testsupport::ReadFile(log), before);
}

} // namespace
