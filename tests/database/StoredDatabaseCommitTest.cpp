// Built with the linker wrapping renameat, unlinkat, fsync and fdatasync (and write, for the
// failing store), so a test can stop a commit of a stored database at any of its renames, make one
// of them, a folder's sync or the journal's removal fail, or see whether what was renamed had been
// synced.
#include "crypto/BackupStore.h"
#include "crypto/KeyedSeal.h"
#include "crypto/PreparedCommit.h"
#include "filecontents/add/AddFiles.h"
#include "filecontents/add/AddRun.h"
#include "filecontents/remove/RemovalRun.h"
#include "frames/ComponentFile.h"
#include "platform/FileError.h"
#include "platform/SafeFile.h"
#include "store/BackupCopy.h"
#include "store/EncryptedDatabaseStore.h"
#include "store/StoredDatabase.h"
#include "support/CrashRun.h"
#include "support/FailingStore.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/RecordingProgress.h"
#include "support/SyncRecorder.h"
#include "ui/FailureText.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using store::CommitState;
using store::StoredDatabase;
using testsupport::DatabaseContents;
using testsupport::Installation;

namespace {

// Step 2n is just before the n-th rename of the run, step 2n + 1 just after it.
int g_renames = 0;
int g_crashAtStep = -1;
// A rename to this name fails, as a file in use would make it: once, or as often as it is told.
std::string g_failRenameTo;
int g_renameFailures = 1;
// A removal of this name fails once.
std::string g_failUnlinkOf;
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
        if (--g_renameFailures <= 0) {
            g_failRenameTo.clear();
            g_renameFailures = 1;
        }
        errno = EBUSY;
        return -1;
    }
    const int result = __real_renameat(fromFolder, from, toFolder, to);
    if (step + 1 == g_crashAtStep)
        testsupport::CrashNow();
    return result;
}

int __real_unlinkat(int folder, const char* name, int flags);

int __wrap_unlinkat(int folder, const char* name, int flags) {
    if (!g_failUnlinkOf.empty() && g_failUnlinkOf == name) {
        g_failUnlinkOf.clear();
        errno = EIO;
        return -1;
    }
    return __real_unlinkat(folder, name, flags);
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

// Every file below the installation's root with its bytes, as the program sees them: of the
// Backup File of store only the bytes its index names, since an add appends its copies in place
// before its commit and bytes behind what the index names are never read.
Files StoredFiles(Installation& f, std::optional<int64_t> store = std::nullopt) {
    Files files;
    for (const std::string& name : f.files())
        if (!IsTemporary(name))
            files.emplace(name, testsupport::ReadFile(f.root + "/" + name));
    if (store) {
        const crypto::BackupStoreAccess access{crypto::BackupStoreOf(f.backupFolder, *store), f.key,
                                               nullptr};
        uint64_t named = 0;
        for (const crypto::BackupIndexEntry& entry : crypto::ReadBackupIndex(access))
            named += entry.storedLength;
        std::string& bytes = files.at(access.store.filePath.substr(f.root.size() + 1));
        bytes.resize(std::min<uint64_t>(named, bytes.size()));
    }
    return files;
}

// The names whose bytes differ, or that only one of the two holds: what a failure shows.
std::string Differences(const Files& found, const Files& expected) {
    std::string names;
    for (const auto& [name, bytes] : found)
        if (!expected.contains(name) || expected.at(name) != bytes)
            names += " " + name;
    for (const auto& [name, bytes] : expected)
        if (!found.contains(name))
            names += " " + name + " (missing)";
    return names;
}

void PutBack(const Installation& f, const Files& files) {
    for (const std::string& name : f.files())
        if (!files.contains(name))
            std::filesystem::remove(f.root + "/" + name);
    // Only what differs, so a file the run reads keeps the times its entry records.
    for (const auto& [name, bytes] : files)
        if (!std::filesystem::exists(f.root + "/" + name) ||
            testsupport::ReadFile(f.root + "/" + name) != bytes)
            testsupport::WriteFile(f.root + "/" + name, bytes);
}

// A database with its backup database copy beside it, and one run that changes its stored files.
struct Scene {
    explicit Scene(const std::string& name = "stock.dat") : db(f.databasePath(name)) {}

    Installation f;
    const std::string db;
    std::optional<int64_t> store; // the backup store the run appends to
    Files before;

    virtual ~Scene() = default;
    virtual CommitState commit() = 0;
    // The database whose new version the run stores with its backup copy.
    virtual std::string committed() const { return db; }

    Files stored() { return StoredFiles(f, store); }

    // The files the whole run leaves, made once in a child so the scene keeps its own.
    Files after() {
        EXPECT_FALSE(testsupport::EndsKilled([&] { commit(); }));
        Files files = stored();
        PutBack(f, before);
        return files;
    }

    crypto::PendingCommit startUp() const {
        const crypto::PendingCommit finished =
            crypto::CompletePendingCommit({f.backupFolder, f.scheduleFolder, f.installFolder});
        // once the password is in
        crypto::CutUnfinishedAdds(f.backupFolder, f.key);
        return finished;
    }
};

// One commit that changes the database, its seal and its copy: the entries added to it, or a
// re-seal after it was rewritten elsewhere.
struct CommitScene : Scene {
    const bool reseal;
    bool encryptedAsAppended = false; // the new version is encrypted as the entry goes in
    bool copyAhead = false;           // and its backup copy written with it
    bool plainCopyDropped = false;    // and the entries go to the encryption alone
    std::vector<std::string> added{"/data/added.txt|7|x\r\n"}; // appended one by one
    bool taking = false;                                       // each handing its buffer on

    explicit CommitScene(bool resealOnly) : reseal(resealOnly) {
        f.makeDatabase(session::Kind::FileContents, db,
                       DatabaseContents().listing(Installation::Entries(2)).withDatabaseCopy());
        if (reseal)
            f.writeDatabase(db, f.databaseText(db) + "/data/written.txt|9|x\r\n");
        before = stored();
    }

    CommitState commit() override {
        if (reseal)
            return StoredDatabase::Reseal(f.indexAccess(), db, Installation::Copies());
        std::optional<StoredDatabase> stored = f.openSealed(db);
        const store::BackupCopySettings ahead =
            copyAhead ? Installation::Copies() : store::BackupCopySettings{};
        if (encryptedAsAppended && plainCopyDropped)
            stored->encryptAsAppendedAlone(ahead);
        else if (encryptedAsAppended)
            stored->encryptAsAppended(ahead);
        for (const std::string& lines : added) {
            if (taking)
                stored->appendTaking(lines);
            else
                stored->append(lines);
        }
        return stored->commit(f.indexAccess(), Installation::Copies());
    }
};

// A directory-structure database with its three lists beside it under the index vector, each
// with its backup copy: one commit appends to all four, and the lists go into place with it.
struct CompanionScene : Scene {
    static constexpr const char* kLists[] = {"d", "a", "Bn"};
    bool encryptedAsAppended = false;

    explicit CompanionScene(const std::string& name = "stock.dat") : Scene(name) {
        f.writeDatabase(db, "/data/one.txt\r\n");
        for (const std::string list : kLists)
            crypto::EncryptFromMemory(db + list, "/data/" + list + "\r\n", f.key,
                                      f.indexAccess().iv);
        f.appendIndexLine(crypto::FormatDatabaseIndexRecord(
            db, std::nullopt, "D", platform::FileTimeNow(), crypto::SealOfFile(db)));
        for (const char* stored : {"", "d", "a", "Bn"})
            platform::CopyFileAtomically(
                db + stored, *store::BackupCopyName(db + stored, Installation::Copies()));
        before = stored();
    }

    CommitState commit() override {
        std::optional<StoredDatabase> stored = f.openSealed(db);
        std::vector<StoredDatabase> lists;
        for (const std::string list : kLists)
            lists.emplace_back(db + list, f.indexAccess().iv, f.key,
                               crypto::CallFor(crypto::kComponentDecryptFile, &f.prompter));
        StoredDatabase::CommitExtras extras;
        for (StoredDatabase& list : lists) {
            if (encryptedAsAppended)
                list.encryptAsAppended();
            list.append("/data/added" + list.path().substr(db.size()) + "\r\n");
            extras.companions.push_back(&list);
        }
        if (encryptedAsAppended)
            stored->encryptAsAppended();
        stored->append("/data/added.txt\r\n");
        return stored->commit(f.indexAccess(), Installation::Copies(), extras);
    }
};

// A complete system's registry component finished from an empty plain copy: its file, its copy
// and its record in the index come together.
struct FinishScene : Scene {
    const std::string sys = f.databasePath("full");

    FinishScene() {
        f.writeIndex(Installation::Record(sys + "*1", "9"));
        before = stored();
    }

    std::string committed() const override { return sys + "R"; }

    CommitState commit() override {
        StoredDatabase registry(sys + "R", crypto::PlainCopy::Create(sys + "R.w", 0), f.key);
        registry.append("HKEY\r\n");
        return frames::FinishComponentFile(
            registry, session::KindRow(session::Kind::CompleteSystem).components[2],
            f.indexAccess(), Installation::Copies(), {}, platform::FileTime{1234567890});
    }
};

// Cuts the scene's run short at every step in turn: the next start finds the old stored files
// or, having finished the commit, the new ones; never a mixture, a journal or a prepared file.
void ExpectOldOrNewAfterACrashAtAnyStep(Scene& scene) {
    const Files after = scene.after();
    ASSERT_NE(after, scene.before);
    const auto relative = [&](const std::string& path) {
        return path.substr(scene.f.root.size() + 1);
    };
    ASSERT_EQ(after.at(relative(*store::BackupCopyName(scene.committed(), Installation::Copies()))),
              after.at(relative(scene.committed())));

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
            const Files found = scene.stored();
            EXPECT_TRUE(found == after)
                << "the run that was not cut short:" << Differences(found, after);
            break;
        }
        const crypto::PendingCommit finished = scene.startUp();
        for (const std::string& name : scene.f.files())
            EXPECT_FALSE(IsTemporary(name)) << "left by the commit that was cut: " << name;
        const Files found = scene.stored();
        if (found == scene.before) {
            ++old;
        } else {
            EXPECT_TRUE(found == after) << "neither old nor new:" << Differences(found, after);
            EXPECT_EQ(finished, crypto::PendingCommit::Completed);
            ++renewed;
        }
    }
    EXPECT_GT(old, 0);
    EXPECT_GT(renewed, 0);
}

// The lists beside a database are stored under the index vector with their copies, and go into
// place with the database and its seal whatever the crash cuts: never a list of the new run beside
// a database of the old one.
TEST(StoredDatabaseCommit, CompanionListsGoIntoPlaceWithTheirDatabase) {
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "encrypted as appended" : "encrypted whole");
        CompanionScene scene;
        scene.encryptedAsAppended = ahead;
        ExpectOldOrNewAfterACrashAtAnyStep(scene);

        PutBack(scene.f, scene.before);
        EXPECT_EQ(scene.commit(), CommitState::Stored);
        Installation& f = scene.f;
        EXPECT_TRUE(f.sealHolds(scene.db));
        EXPECT_EQ(f.databaseText(scene.db), "/data/one.txt\r\n/data/added.txt\r\n");
        for (const std::string list : CompanionScene::kLists) {
            SCOPED_TRACE(list);
            const std::string path = scene.db + list;
            EXPECT_EQ(
                crypto::DecryptToMemory(path, f.key, f.indexAccess().iv, crypto::StoreCall{}).text,
                "/data/" + list + "\r\n/data/added" + list + "\r\n");
            EXPECT_EQ(testsupport::ReadFile(*store::BackupCopyName(path, Installation::Copies())),
                      testsupport::ReadFile(path));
        }
        // The seal that ties the lists to this commit of the database, and its copy, are the only
        // files the commit adds.
        const std::string seal = store::CompanionSealPath(scene.db);
        const std::optional<crypto::SealFile> sealed = crypto::ReadSealFile(seal);
        ASSERT_TRUE(sealed);
        const auto listSeals = crypto::SealedListSeals(*sealed, f.key, crypto::SealOfFile(scene.db),
                                                       std::size(CompanionScene::kLists));
        ASSERT_TRUE(listSeals);
        for (size_t i = 0; i < listSeals->size(); ++i)
            EXPECT_EQ((*listSeals)[i], crypto::SealOfFile(scene.db + CompanionScene::kLists[i]));
        EXPECT_EQ(testsupport::ReadFile(*store::BackupCopyName(seal, Installation::Copies())),
                  testsupport::ReadFile(seal));
        EXPECT_EQ(f.files().size(), scene.before.size() + 2) << "nothing else is left beside them";
    }
}

// A list's copy is named from the list's own path: beside "pair" (no dot, so the character is
// simply appended) the copy of "paird" is "paird~". A database registered under that name is never
// written over by it; the other lists still get their copies.
TEST(StoredDatabaseCommit, AListsCopyIsNeverWrittenOverARegisteredDatabase) {
    for (const std::string list : CompanionScene::kLists) {
        SCOPED_TRACE(list);
        CompanionScene scene("pair");
        Installation& f = scene.f;
        const std::string registered = scene.db + list + "~";
        ASSERT_EQ(store::BackupCopyName(scene.db + list, Installation::Copies()), registered);
        f.appendIndexLine(Installation::Record(registered, "D"));
        testsupport::WriteFile(registered, "another database's bytes");

        EXPECT_EQ(scene.commit(), CommitState::Stored);
        EXPECT_EQ(testsupport::ReadFile(registered), "another database's bytes");
        for (const std::string other : CompanionScene::kLists) {
            if (other == list)
                continue;
            EXPECT_EQ(testsupport::ReadFile(scene.db + other + "~"),
                      testsupport::ReadFile(scene.db + other))
                << other;
        }
        EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{});
    }
}

TEST(StoredDatabaseCommit, ACrashAtAnyStepLeavesTheOldFilesOrTheNewOnesOnceStartUpHasRun) {
    for (const bool reseal : {false, true}) {
        SCOPED_TRACE(reseal ? "re-seal" : "commit");
        CommitScene scene(reseal);
        ExpectOldOrNewAfterACrashAtAnyStep(scene);
    }
    for (const int way : {0, 1, 2}) {
        SCOPED_TRACE(way == 0   ? "encrypted as appended"
                     : way == 1 ? "copy written ahead"
                                : "appends encrypted alone");
        CommitScene scene(false);
        scene.encryptedAsAppended = true;
        scene.copyAhead = way >= 1;
        scene.plainCopyDropped = way == 2;
        ExpectOldOrNewAfterACrashAtAnyStep(scene);
    }
    SCOPED_TRACE("a component file finished with its new record");
    FinishScene scene;
    ExpectOldOrNewAfterACrashAtAnyStep(scene);
}

// Start-up removes the temporaries a cut commit left in the folders that commit writes, and only
// files of exactly the program's own naming: never a symlink (nor what it points at), a folder, a
// name that only looks alike, or a temporary in a folder the commit does not write.
TEST(StoredDatabaseCommit, StartUpRemovesOnlyTheTemporariesOfItsOwnNaming) {
    CommitScene scene(false);
    const bool killed = testsupport::EndsKilled([&] {
        g_renames = 0;
        g_crashAtStep = 2; // the journal names the commit's files; the first of them is cut
        scene.commit();
    });
    ASSERT_TRUE(killed);
    Installation& f = scene.f;
    ASSERT_TRUE(std::filesystem::exists(crypto::CommitJournalPath(f.backupFolder)));
    const std::string databases = f.databaseFolder + "/";
    const std::string outside = f.tree + "/";
    std::filesystem::create_directories(outside);
    const std::vector<std::string> ours = {f.backupFolder + ".dz1f2e.0.00a0ff.tmp",
                                           databases + ".dz7.1c.abcdef.tmp"};
    const std::vector<std::string> others = {
        databases + ".dz7.1c.abcdef.tmp~", databases + "x.dz7.1c.abcdef.tmp",
        databases + ".dz7.1c.abcde.tmp",   databases + ".dz7.1c.abcdefa.tmp",
        databases + ".dzg.1c.abcdef.tmp",  databases + ".dz7..abcdef.tmp",
        databases + ".DZ7.1C.ABCDEF.TMP",  databases + ".dz7.1c.abcdef.tmp.keep",
        outside + ".dz7.1c.abcdef.tmp",    f.backupFolder + ".dz.1c.abcdef.tmp"};
    for (const std::string& path : ours)
        testsupport::WriteFile(path, "cut short");
    for (const std::string& path : others)
        testsupport::WriteFile(path, "someone else's");
    const std::string pointedAt = outside + "kept.txt";
    testsupport::WriteFile(pointedAt, "kept");
    const std::string link = databases + ".dz3.4.123456.tmp";
    std::filesystem::create_symlink(pointedAt, link);
    const std::string folder = f.backupFolder + ".dz3.5.123456.tmp";
    std::filesystem::create_directory(folder);

    scene.startUp();
    for (const std::string& path : ours)
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
    for (const std::string& path : others)
        EXPECT_EQ(testsupport::ReadFile(path), "someone else's") << path;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(testsupport::ReadFile(pointedAt), "kept");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

// A database encrypted as its entries go in is stored byte for byte as one encrypted whole at the
// commit, with the same seal and copy (written with it or copied from it), whether or not its last
// line had its line end.
TEST(StoredDatabaseCommit, EncryptedAsAppendedItIsStoredAsWhenEncryptedWhole) {
    for (const int way : {0, 1, 2, 3, 4, 5}) {
        const bool lineEnd = way % 2 == 0;
        SCOPED_TRACE(lineEnd);
        CommitScene scene(false);
        scene.copyAhead = way / 2 == 1;
        scene.plainCopyDropped = way / 2 == 2;
        SCOPED_TRACE(scene.copyAhead);
        SCOPED_TRACE(scene.plainCopyDropped);
        if (!lineEnd) {
            std::string text = scene.f.databaseText(scene.db);
            text.resize(text.size() - 2);
            scene.f.writeDatabase(scene.db, text);
            StoredDatabase::Reseal(scene.f.indexAccess(), scene.db, Installation::Copies());
            scene.before = scene.stored();
        }
        const Files whole = scene.after();
        scene.encryptedAsAppended = true;
        EXPECT_TRUE(scene.after() == whole);
        scene.commit();
        EXPECT_EQ(scene.f.files().size(), scene.before.size()) << "nothing is left beside them";
    }
}

// Lines of every size: short ones, several megabytes at once, some ending inside a cipher block.
std::vector<std::string> MegabytesOfLines() {
    std::vector<std::string> lines;
    for (int i = 0; i < 3000; ++i)
        lines.push_back("/data/line" + std::to_string(i) + ".txt|" + std::string(i % 41, 'x') +
                        "\r\n");
    lines.push_back(testsupport::RandomBytes(5 << 20, 3) + "\r\n");
    for (int i = 0; i < 5; ++i)
        lines.push_back(std::string((1 << 20) - 7 * i, 'a' + i) + "\r\n");
    lines.push_back("/data/last.txt|1|x\r\n");
    return lines;
}

// Appends of every size pass through the encryption's and the writing's threads in pieces: what
// they store, copy included, is still byte for byte the encryption of the whole.
TEST(StoredDatabaseCommit, MegabytesEncryptedAsAppendedAreStoredAsWhenEncryptedWhole) {
    CommitScene scene(false);
    scene.added = MegabytesOfLines();
    const Files whole = scene.after();
    for (const int way : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(way);
        scene.encryptedAsAppended = true;
        scene.copyAhead = way > 0;
        scene.taking = way % 2 == 0;
        scene.plainCopyDropped = way >= 3;
        EXPECT_TRUE(scene.after() == whole);
    }
}

// A disk that fills, or a write that fails, while the threads behind the appends write the new
// version and its copy is told as without them, whether or not the plain copy was kept to fall
// back on: the commit fails with the cause and the database's name that encrypting it whole gives,
// and every stored file stays as it was. Only the databases' folder fails, so the commit's journal
// is written and the failure is the new version's.
TEST(StoredDatabaseCommit, AFullDiskBehindTheAppendsIsToldAsWithoutThem) {
    struct Failure {
        int cause;
        int osError;
        std::string path;
        bool operator==(const Failure&) const = default;
    };
    CommitScene scene(false);
    scene.added = MegabytesOfLines();
    scene.copyAhead = true;
    const auto failureOf = [&](bool ahead, bool dropped, uint64_t limit,
                               int error) -> std::optional<Failure> {
        scene.encryptedAsAppended = ahead;
        scene.plainCopyDropped = dropped;
        PutBack(scene.f, scene.before);
        std::optional<Failure> failure;
        {
            testsupport::FailingStore full(scene.f.databaseFolder, limit, error);
            try {
                scene.commit();
                ADD_FAILURE() << "stored on a failing disk";
            } catch (const platform::FileError& error) {
                failure = Failure{error.cause(), error.osError(), error.path()};
            }
        }
        EXPECT_TRUE(scene.stored() == scene.before) << Differences(scene.stored(), scene.before);
        EXPECT_EQ(scene.f.files().size(), scene.before.size()) << "no temporary stays";
        return failure;
    };
    // The new version alone takes more than 7 MiB. (A copy written ahead that fails on its own
    // is no failure: the commit copies the stored file then.)
    for (const int error : {ENOSPC, EIO}) {
        for (const uint64_t limit : {uint64_t{1} << 20, uint64_t{7} << 20}) {
            SCOPED_TRACE(std::to_string(error) + " after " + std::to_string(limit));
            const std::optional<Failure> whole = failureOf(false, false, limit, error);
            ASSERT_TRUE(whole);
            EXPECT_EQ(whole->cause, platform::FileError::FromErrno(error, "").cause());
            EXPECT_EQ(whole->path, scene.db);
            EXPECT_EQ(failureOf(true, false, limit, error), whole) << "plain copy kept";
            EXPECT_EQ(failureOf(true, true, limit, error), whole) << "appends encrypted alone";
        }
    }
}

// The add of one chosen file, with the installation's settings (copies kept).
filecontents::AddStatus AddOneFile(Installation& f, const std::string& db,
                                   const std::string& path) {
    testsupport::RecordingProgress progress;
    return filecontents::AddSpecificFile({db, '0'}, path, progress, f.store(), f.settings);
}

// The add of the tree's files not yet listed, with encrypted backup copies.
filecontents::AddOutcome AddTree(Installation& f, const std::string& db, int64_t files,
                                 int64_t bytes) {
    filecontents::AddRequest request;
    request.cancelled = false;
    request.location = f.tree + "/";
    request.filesToAdd = files;
    request.bytesToAdd = bytes;
    filecontents::AddSettings settings;
    settings.databasePath = db;
    settings.backupFiles = true;
    settings.storageText = "N";
    settings.backupCopy = Installation::Copies();
    const session::StoreContext context = f.store();
    store::EncryptedDatabaseStore storage(context, f.backupFolder);
    return filecontents::RunAdd(
        request, filecontents::AddCommand{}, settings, storage, platform::MountTable::Parse(""),
        f.prompter,
        [](const std::string&) { return std::make_unique<testsupport::RecordingProgress>(); });
}

// An add with backup copies: the single-file add, or the add of a location.
struct AddScene : Scene {
    const bool location;
    const std::string added = f.tree + "/added.txt";

    explicit AddScene(bool ofLocation) : location(ofLocation) {
        store = f.makeDatabase(session::Kind::FileContents, db,
                               DatabaseContents()
                                   .listing(Installation::Entries(2))
                                   .withBackupStore(0)
                                   .withDatabaseCopy());
        testsupport::WriteFile(added, testsupport::RandomBytes(5000, 7));
        before = stored();
    }

    CommitState commit() override {
        if (location)
            EXPECT_EQ(AddTree(f, db, 1, 5000).end, filecontents::AddEnd::Finished);
        else
            EXPECT_EQ(AddOneFile(f, db, added), filecontents::AddStatus::Added);
        return CommitState::Stored;
    }

    std::string pendingText() const { return ui::CompletedAtNextStartText("The change to " + db); }
};

// The Backup Index that lists the add's copies is stored with the database that lists its entries
// and with their seal, so a restore never takes a copy the database has no entry for.
TEST(StoredDatabaseCommit, AnAddsBackupIndexIsStoredWithItsDatabaseAndSealWhereverACrashCutsIt) {
    for (const bool location : {false, true}) {
        SCOPED_TRACE(location ? "location add" : "single-file add");
        AddScene scene(location);
        ExpectOldOrNewAfterACrashAtAnyStep(scene);
    }
}

// Fills the disk at every point of the scene's commit in turn: every stored file stays as it was,
// and nothing is left beside them.
void ExpectAFullDiskToLeaveEveryStoredFileAsItWas(Scene& scene) {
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
        EXPECT_EQ(scene.stored(), scene.before);
        EXPECT_EQ(scene.f.files().size(), scene.before.size()) << "no temporary stays";
    }
}

// A disk that fills at any point of the commit leaves every stored file as it was, and nothing
// beside them: the database alone, or with its lists beside it.
TEST(StoredDatabaseCommit, AFullDiskLeavesEveryStoredFileAsItWas) {
    for (const int way : {0, 1, 2, 3}) {
        SCOPED_TRACE(way == 0   ? "encrypted whole"
                     : way == 1 ? "encrypted as appended"
                     : way == 2 ? "copy written ahead"
                                : "appends encrypted alone");
        CommitScene scene(false);
        scene.encryptedAsAppended = way > 0;
        scene.copyAhead = way >= 2;
        scene.plainCopyDropped = way == 3;
        ExpectAFullDiskToLeaveEveryStoredFileAsItWas(scene);
    }
    SCOPED_TRACE("with companion lists");
    CompanionScene scene;
    ExpectAFullDiskToLeaveEveryStoredFileAsItWas(scene);
}

// Power may fail at any moment too: no file, prepared or journal, takes its name before its bytes
// are on the disk.
TEST(StoredDatabaseCommit, EveryFileIsSyncedBeforeItTakesItsName) {
    for (const int way : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(way);
        CommitScene scene(way == 1);
        scene.encryptedAsAppended = way >= 2;
        scene.copyAhead = way >= 3;
        scene.plainCopyDropped = way == 4;
        g_namedUnsynced.clear();
        const int renamesBefore = g_renames;
        scene.commit();
        EXPECT_GT(g_renames, renamesBefore);
        EXPECT_EQ(g_namedUnsynced, std::vector<std::string>{});
    }
}

// A rename the file system refuses once the journal says "commit" does not undo the commit: the
// caller hears it is pending, and the next start puts the rest in place, or the next open of the
// database does, before it tests the seal that the half-done commit leaves unmatched.
TEST(StoredDatabaseCommit, ARefusedRenameIsFinishedAtTheNextStartOrOpen) {
    for (const bool byOpen : {false, true}) {
        SCOPED_TRACE(byOpen ? "open" : "start");
        CommitScene scene(false);
        const Files after = scene.after();
        g_failRenameTo = "Database Index";
        EXPECT_EQ(scene.commit(), CommitState::PendingAtNextStart);
        EXPECT_TRUE(g_failRenameTo.empty()) << "the index was renamed";
        EXPECT_FALSE(scene.f.sealHolds(scene.db));
        if (byOpen) {
            const std::optional<StoredDatabase> opened = scene.f.openSealed(scene.db);
            ASSERT_TRUE(opened) << "refused as changed";
            EXPECT_NE(opened->plainCopy().readAll().find("/data/added.txt"), std::string::npos);
        } else {
            EXPECT_EQ(scene.startUp(), crypto::PendingCommit::Completed);
        }
        EXPECT_EQ(scene.stored(), after);
    }
}

// Once the journal says "commit", the commit has happened: a step after the renames that fails
// leaves the new files in place and the add tells of its files kept, never that they are as
// before, nor cuts its copies off. A folder that could not be synced keeps the journal (the
// renames may not be on the disk yet) and is said to be finished at the next start; a journal
// that only could not be removed is a commit done, which the next start clears.
TEST(StoredDatabaseCommit, AFailureAfterTheJournalSaysCommitNeverReadsAsNothingChanged) {
    const struct {
        const char* step;
        bool pending;
    } steps[] = {{"folder sync", true}, {"journal removal", false}};
    for (const bool location : {false, true}) {
        for (const auto& step : steps) {
            SCOPED_TRACE(std::string(location ? "location add, " : "single-file add, ") +
                         step.step);
            AddScene scene(location);
            const Files after = scene.after();
            scene.f.prompter.clear();
            if (step.pending)
                testsupport::FailFolderSyncs(EIO);
            else
                g_failUnlinkOf = "Commit Journal";
            scene.commit();
            testsupport::FailFolderSyncs(0);
            g_failUnlinkOf.clear();

            EXPECT_EQ(scene.f.prompter.sawText(scene.pendingText()), step.pending);
            for (const std::string& text : scene.f.prompter.texts())
                EXPECT_EQ(text.find("as they were"), std::string::npos) << text;
            Files found = scene.stored();
            EXPECT_EQ(found.erase("inst/Backup Files/Commit Journal"), 1u) << "the journal stays";
            EXPECT_TRUE(found == after)
                << "the new files are in place:" << Differences(found, after);
            EXPECT_EQ(scene.startUp(), crypto::PendingCommit::Completed);
            EXPECT_TRUE(scene.stored() == after) << Differences(scene.stored(), after);
        }
    }
}

// What a database lists and its backup store holds, as a later restore would find it: every path
// must be listed, under a seal that holds, with a copy in the store that gives back its bytes.
void ExpectListedWithTheirCopies(Installation& f, const std::string& db, int64_t store,
                                 const std::vector<std::string>& paths) {
    EXPECT_TRUE(f.sealHolds(db));
    const std::string listing = f.databaseText(db);
    const std::vector<crypto::BackupIndexEntry> entries =
        crypto::ReadBackupIndex(f.backupAccess(store));
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_NE(listing.find(path), std::string::npos);
        const auto copy = crypto::FindBackupCopy(entries, path);
        ASSERT_TRUE(copy.has_value());
        const std::string extracted = f.file("extracted");
        crypto::ExtractBackupCopy(f.backupAccess(store), *copy, extracted);
        EXPECT_TRUE(testsupport::ReadFile(extracted) == testsupport::ReadFile(path));
        std::filesystem::remove(extracted);
    }
}

// The removal of the database's first line, chosen as the list shows it.
filecontents::RemovalOutcome RemoveFirstLine(Installation& f, const std::string& db) {
    const session::StoreContext context = f.store();
    const filecontents::FileContentsEntry first =
        filecontents::ListedEntryOf(testsupport::Lines(f.databaseText(db)).at(0));
    return filecontents::RemoveSelectedFiles(
        {filecontents::ShownDatabase{db, db},
         static_cast<int64_t>(testsupport::Lines(f.databaseText(db)).size()),
         context,
         Installation::Copies(),
         [](const std::string&) { return std::make_unique<testsupport::RecordingProgress>(); },
         nullptr,
         {}},
        {{0, first.path, first.digest}});
}

enum class NextOperation { SingleFileAdd, LocationAdd, Reseal, Removal };

// An add left pending (the rename of its database or of its Backup Index refused), then the next
// operation, with that rename refused again or not; once the next start has run, what each made
// must be there.
void ExpectTheNextOperationToFinishItFirst(NextOperation next, bool pendingDatabase,
                                           bool stillRefused) {
    AddScene scene(true);
    Installation& f = scene.f;
    const std::string refusedName =
        std::filesystem::path(pendingDatabase ? scene.db
                                              : f.backupAccess(*scene.store).store.indexPath)
            .filename()
            .string();
    g_failRenameTo = refusedName;
    scene.commit();
    ASSERT_TRUE(f.prompter.sawText(scene.pendingText()));
    const std::string second = f.tree + "/second.txt";
    testsupport::WriteFile(second, testsupport::RandomBytes(7000, 9));
    const Files pending = StoredFiles(f);
    const std::string firstListed = testsupport::Lines(f.databaseText(scene.db)).at(0);

    if (stillRefused) {
        g_failRenameTo = refusedName;
        g_renameFailures = 1000;
    }
    f.prompter.clear();
    std::string refusal; // how the operation says it changed nothing
    const auto reseal = [&] {
        return StoredDatabase::Reseal(f.indexAccess(), scene.db, Installation::Copies());
    };
    switch (next) {
    case NextOperation::SingleFileAdd:
        if (stillRefused)
            EXPECT_THROW(AddOneFile(f, scene.db, second), platform::FileError);
        else
            EXPECT_EQ(AddOneFile(f, scene.db, second), filecontents::AddStatus::Added);
        break;
    case NextOperation::LocationAdd:
        EXPECT_EQ(AddTree(f, scene.db, 1, 7000).end,
                  stillRefused ? filecontents::AddEnd::Failed : filecontents::AddEnd::Finished);
        refusal = "No files were added to " + scene.db;
        break;
    case NextOperation::Reseal:
        if (stillRefused)
            EXPECT_THROW(reseal(), platform::FileError);
        else
            EXPECT_EQ(reseal(), CommitState::Stored);
        break;
    case NextOperation::Removal:
        EXPECT_EQ(RemoveFirstLine(f, scene.db).end, stillRefused
                                                        ? filecontents::RemoveEnd::Failed
                                                        : filecontents::RemoveEnd::Removed);
        refusal = "No files were removed from " + scene.db;
        break;
    }
    g_failRenameTo.clear();
    g_renameFailures = 1;

    std::vector<std::string> listed{scene.added};
    if (stillRefused) {
        EXPECT_TRUE(StoredFiles(f) == pending) << Differences(StoredFiles(f), pending);
        if (!refusal.empty()) {
            ASSERT_FALSE(f.prompter.texts().empty());
            EXPECT_EQ(f.prompter.texts()[0].rfind(refusal, 0), 0u);
        }
    } else if (next == NextOperation::SingleFileAdd || next == NextOperation::LocationAdd) {
        listed.push_back(second);
    }
    scene.startUp();
    ExpectListedWithTheirCopies(f, scene.db, *scene.store, listed);
    const bool removed = next == NextOperation::Removal && !stillRefused;
    EXPECT_EQ(f.databaseText(scene.db).find(firstListed) == std::string::npos, removed);
}

// An add whose commit is still pending is finished before the next operation of the same session
// reads or writes anything, whichever it is: that operation neither cuts off the first one's
// copies or entries nor is overwritten by the first one's files at the next start. When it still
// can't be finished, the next operation is refused and changes nothing, and the next start
// finishes the first.
TEST(StoredDatabaseCommit, AnOperationAfterACommitLeftPendingFinishesItFirstOrChangesNothing) {
    const std::pair<const char*, NextOperation> operations[] = {
        {"single-file add", NextOperation::SingleFileAdd},
        {"location add", NextOperation::LocationAdd},
        {"re-seal", NextOperation::Reseal},
        {"removal", NextOperation::Removal}};
    for (const auto& [name, next] : operations)
        for (const bool pendingDatabase : {false, true})
            for (const bool stillRefused : {false, true}) {
                SCOPED_TRACE(std::string(name) +
                             (pendingDatabase ? ", database pending" : ", Backup Index pending") +
                             (stillRefused ? ", rename still refused" : ""));
                ExpectTheNextOperationToFinishItFirst(next, pendingDatabase, stillRefused);
            }
}

} // namespace
