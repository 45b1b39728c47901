// Built with the linker wrapping renameat, fsync and fdatasync (and write, for the failing store),
// so a test can stop a commit of a stored database at any of its renames, make one of them fail,
// or see whether what was renamed had been synced.
#include "crypto/PreparedCommit.h"
#include "database/StoredDatabase.h"
#include "platform/FileError.h"
#include "support/CrashRun.h"
#include "support/FailingStore.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/SyncRecorder.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

using database::CommitState;
using database::StoredDatabase;
using testsupport::DatabaseContents;
using testsupport::Installation;

namespace {

// Step 2n is just before the n-th rename of the run, step 2n + 1 just after it.
int g_renames = 0;
int g_crashAtStep = -1;
// A rename to this name fails once, as a file in use would make it.
std::string g_failRenameTo;
// The names given to files that had not been synced.
std::vector<std::string> g_namedUnsynced;

} // namespace

extern "C" {
int __real_renameat(int fromFolder, const char* from, int toFolder, const char* to);

int __wrap_renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    if (!testsupport::WasSynced(fromFolder, from))
        g_namedUnsynced.emplace_back(to);
    const int step = 2 * g_renames++;
    if (step == g_crashAtStep)
        testsupport::CrashNow();
    if (!g_failRenameTo.empty() && g_failRenameTo == to) {
        g_failRenameTo.clear();
        errno = EBUSY;
        return -1;
    }
    const int result = __real_renameat(fromFolder, from, toFolder, to);
    if (step + 1 == g_crashAtStep)
        testsupport::CrashNow();
    return result;
}
}

namespace {

using Files = std::map<std::string, std::string>;

// An atomic replace cut short before its rename leaves its temporary beside the file it was to
// replace; no reader takes it for a stored file.
bool IsTemporary(const std::string& name) {
    const std::string base = std::filesystem::path(name).filename().string();
    return base.starts_with(".dz") && base.ends_with(".tmp");
}

// Every file below the installation's root with its bytes.
Files StoredFiles(const Installation& f) {
    Files files;
    for (const std::string& name : f.files())
        if (!IsTemporary(name))
            files.emplace(name, testsupport::ReadFile(f.root + "/" + name));
    return files;
}

void PutBack(const Installation& f, const Files& files) {
    for (const std::string& name : f.files())
        if (!files.contains(name))
            std::filesystem::remove(f.root + "/" + name);
    for (const auto& [name, bytes] : files)
        testsupport::WriteFile(f.root + "/" + name, bytes);
}

// A database with its backup database copy beside it, and one commit that changes the database,
// its seal and its copy: the entries added to it, or a re-seal after it was rewritten elsewhere.
struct CommitScene {
    const bool reseal;
    Installation f;
    const std::string db = f.databasePath("stock.dat");
    Files before;

    explicit CommitScene(bool resealOnly) : reseal(resealOnly) {
        f.makeDatabase(session::Kind::FileContents, db,
                       DatabaseContents().listing(Installation::Entries(2)).withDatabaseCopy());
        if (reseal)
            f.writeDatabase(db, f.databaseText(db) + "/data/written.txt|9|x\r\n");
        before = StoredFiles(f);
    }

    CommitState commit() {
        if (reseal)
            return StoredDatabase::Reseal(f.indexAccess(), db, Installation::Copies());
        std::optional<StoredDatabase> stored = StoredDatabase::OpenSealed(
            f.indexAccess(), db, f.key, crypto::CallFor(crypto::kOpenDatabaseDecrypt, &f.prompter));
        stored->append("/data/added.txt|7|x\r\n");
        return stored->commit(f.indexAccess(), Installation::Copies());
    }

    // The files the whole commit leaves, made once in a child so the scene keeps its own.
    Files after() {
        EXPECT_FALSE(testsupport::EndsKilled([&] { commit(); }));
        Files files = StoredFiles(f);
        PutBack(f, before);
        return files;
    }

    crypto::PendingCommit startUp() const {
        return crypto::CompletePendingCommit({f.backupFolder, f.scheduleFolder, f.installFolder});
    }
};

// Whatever step a crash cuts the commit at, the next start finds the old database, seal and copy
// or, having finished the commit, the new ones; never a mixture, a journal or a prepared file.
TEST(StoredDatabaseCommit, ACrashAtAnyStepLeavesTheOldFilesOrTheNewOnesOnceStartUpHasRun) {
    for (const bool reseal : {false, true}) {
        SCOPED_TRACE(reseal ? "re-seal" : "commit");
        CommitScene scene(reseal);
        const Files after = scene.after();
        ASSERT_NE(after, scene.before);
        ASSERT_EQ(after.at("inst/Databases/stock~.dat"), after.at("inst/Databases/stock.dat"));

        int old = 0, renewed = 0;
        for (int step = 0;; ++step) {
            SCOPED_TRACE(step);
            PutBack(scene.f, scene.before);
            const bool killed = testsupport::EndsKilled([&] {
                g_renames = 0;
                g_crashAtStep = step;
                scene.commit();
            });
            if (!killed) {
                EXPECT_EQ(StoredFiles(scene.f), after) << "the run that was not cut short";
                break;
            }
            const crypto::PendingCommit finished = scene.startUp();
            const Files found = StoredFiles(scene.f);
            if (found == scene.before) {
                ++old;
            } else {
                EXPECT_EQ(found, after);
                EXPECT_EQ(finished, crypto::PendingCommit::Completed);
                ++renewed;
            }
        }
        EXPECT_GT(old, 0);
        EXPECT_GT(renewed, 0);
    }
}

// A disk that fills at any point of the commit leaves every stored file as it was, and nothing
// beside them.
TEST(StoredDatabaseCommit, AFullDiskLeavesEveryStoredFileAsItWas) {
    CommitScene scene(false);
    uint64_t total = 0;
    {
        testsupport::FailingStore measure(scene.f.root, UINT64_MAX);
        scene.commit();
        total = measure.written();
    }
    for (uint64_t limit = 0; limit < total; limit += 16) {
        SCOPED_TRACE(limit);
        PutBack(scene.f, scene.before);
        testsupport::FailingStore full(scene.f.root, limit);
        EXPECT_THROW(scene.commit(), platform::FileError);
        EXPECT_EQ(StoredFiles(scene.f), scene.before);
        EXPECT_EQ(scene.f.files().size(), scene.before.size()) << "no temporary stays";
    }
}

// Power may fail at any moment too: no file, prepared or journal, takes its name before its bytes
// are on the disk.
TEST(StoredDatabaseCommit, EveryFileIsSyncedBeforeItTakesItsName) {
    for (const bool reseal : {false, true}) {
        SCOPED_TRACE(reseal ? "re-seal" : "commit");
        CommitScene scene(reseal);
        g_namedUnsynced.clear();
        const int renamesBefore = g_renames;
        scene.commit();
        EXPECT_GT(g_renames, renamesBefore);
        EXPECT_EQ(g_namedUnsynced, std::vector<std::string>{});
    }
}

// A rename the file system refuses once the journal says "commit" does not undo the commit: the
// caller hears it is pending, and the next start puts the rest in place.
TEST(StoredDatabaseCommit, ARefusedRenameIsFinishedAtTheNextStart) {
    CommitScene scene(false);
    const Files after = scene.after();
    g_failRenameTo = "Database Index";
    EXPECT_EQ(scene.commit(), CommitState::PendingAtNextStart);
    EXPECT_TRUE(g_failRenameTo.empty()) << "the index was renamed";
    EXPECT_FALSE(StoredDatabase::SealHolds(scene.f.indexAccess(), scene.db));
    EXPECT_EQ(scene.startUp(), crypto::PendingCommit::Completed);
    EXPECT_EQ(StoredFiles(scene.f), after);
}

} // namespace
