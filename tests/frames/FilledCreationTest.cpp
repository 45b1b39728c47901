// The one run of every creation that fills a new database, with a fill of the test's own: what a
// creation that completes stores and shows, and what one that ends short leaves.

#include "frames/FilledCreation.h"

#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "database/CreateDatabase.h"
#include "database/DeleteDatabase.h"
#include "platform/FileError.h"
#include "store/ListingFailed.h"
#include "store/StoredDatabase.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/RecordingProgress.h"
#include "ui/FailureText.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace ids = ui::progress_ids;

// A kind with lists beside its database, so that the run's companions are seen too.
constexpr session::Kind kKind = session::Kind::DirectoryStructure;

enum class Fill { Completes, Cancelled, FileError, ListingFailed };

struct CreationFixture : testsupport::Installation {
    const std::string db = databasePath("made");
    testsupport::RecordingProgress window;
    // Each file the fill found there before it wrote a line.
    std::vector<std::string> madeBeforeTheFill;

    // The database as the create command leaves it: its record and its empty file.
    CreationFixture() {
        const database::NewDatabaseOutcome outcome = database::CreateDatabasePass(
            {databaseFolder, "made", kKind}, openDatabase(), store(), settings);
        EXPECT_TRUE(outcome.created);
    }

    frames::CreationResult run(const frames::CreationTarget& target, Fill fill) {
        const frames::FilledCreation creation{
            .fill =
                [this, &target, fill](frames::CreationFiles& files) {
                    for (const std::string& file :
                         std::vector<std::string>{target.file(), target.companions().front(),
                                                  target.companions().back()})
                        if (std::filesystem::exists(file))
                            madeBeforeTheFill.push_back(file);
                    files.database.append("line\r\n");
                    for (store::StoredDatabase& list : files.companions)
                        list.append("listed\r\n");
                    if (fill == Fill::FileError)
                        throw platform::FileError(platform::kCauseDiskFull, 28, db);
                    if (fill == Fill::ListingFailed)
                        throw store::ListingFailed("the listing stopped");
                    return fill == Fill::Completes;
                },
            .end = {.completeFields = {ids::kScanTotal, ids::kScanFile},
                    .statusId = ids::kScanStatus}};
        return frames::RunFilledCreation(target, store(), settings, window, creation);
    }

    void keepCopies(bool kept) {
        setConfig(session::Setting::BackupEachDatabase, kept ? "1" : "0");
        setConfig(session::Setting::BackupCharacter, "~");
        setConfig(session::Setting::BackupBesideDatabase, "1");
    }

    bool anythingLeftOf(const frames::CreationTarget& target) {
        for (const std::string& file : target.companions())
            if (std::filesystem::exists(file))
                return true;
        return std::filesystem::exists(target.file()) ||
               !database::FindDatabaseParts(indexText(), target.path).records.empty();
    }
};

// A creation that completes: its files made before the fill, stored and sealed with its lists,
// the window's ending written, Cancel greyed out and OK waited for.
TEST(FilledCreation, ACreationThatCompletesIsStoredAndWaitsForOk) {
    CreationFixture f;
    const frames::CreationTarget target = frames::CreationTarget::Database(f.db, kKind);
    ASSERT_EQ(f.run(target, Fill::Completes), frames::CreationResult::Created);
    EXPECT_EQ(f.madeBeforeTheFill,
              (std::vector<std::string>{target.file(), target.companions().front(),
                                        target.companions().back()}));
    EXPECT_TRUE(f.sealHolds(f.db));
    EXPECT_EQ(f.databaseText(f.db), "line\r\n");
    for (const std::string& list : target.companions())
        EXPECT_EQ(crypto::DecryptToMemory(list, f.key, crypto::IndexIv(), crypto::StoreCall{}).text,
                  "listed\r\n")
            << list;
    for (const int field : {ids::kScanTotal, ids::kScanFile})
        EXPECT_EQ(f.window.text(field), "Complete.") << field;
    EXPECT_EQ(f.window.textHistory().at(ids::kScanStatus),
              (std::vector<std::string>{"Completing...", ""}));
    EXPECT_EQ(f.window.statusIcon(), ui::Progress::StatusIcon::Complete);
    EXPECT_FALSE(f.window.cancelEnabled());
    EXPECT_TRUE(f.window.proceedEnabled());
    EXPECT_EQ(f.window.waits(), 1);
    EXPECT_TRUE(f.window.finished());
    EXPECT_TRUE(f.prompter.texts().empty());
}

// A creation that ends short leaves nothing of a database of its own and takes its window down;
// a component's stops its run and leaves the window, and the clean-up, to the driver.
TEST(FilledCreation, ACreationThatEndsShortLeavesNothingOrStopsItsRun) {
    const struct Case {
        const char* what;
        Fill fill;
        frames::CreationResult result;
        std::string told; // the start of what the user is told; empty: nothing
    } cases[] = {
        {"cancelled", Fill::Cancelled, frames::CreationResult::Cancelled, ""},
        {"a file error", Fill::FileError, frames::CreationResult::Failed, "/"},
        {"a listing that failed", Fill::ListingFailed, frames::CreationResult::Failed,
         "Couldn't create"},
    };
    for (const Case& c : cases) {
        {
            SCOPED_TRACE(std::string(c.what) + ", a database of its own");
            CreationFixture f;
            const frames::CreationTarget target = frames::CreationTarget::Database(f.db, kKind);
            EXPECT_EQ(f.run(target, c.fill), c.result);
            EXPECT_FALSE(f.anythingLeftOf(target));
            EXPECT_TRUE(f.window.finished());
            EXPECT_EQ(f.window.waits(), 0);
            EXPECT_NE(f.window.text(ids::kScanTotal), "Complete.");
            EXPECT_EQ(f.prompter.texts().size(), c.told.empty() ? 0u : 1u);
            if (!c.told.empty() && !f.prompter.texts().empty()) {
                EXPECT_TRUE(f.prompter.texts()[0].starts_with(c.told)) << f.prompter.texts()[0];
            }
        }
        {
            SCOPED_TRACE(std::string(c.what) + ", a component");
            CreationFixture f;
            const std::string sys = f.databasePath("full");
            session::ComponentCancelState cancel;
            const session::ComponentContext component{
                .completeSystemPath = sys, .progress = f.window, .cancel = cancel};
            EXPECT_EQ(f.run(frames::CreationTarget::Component(component, kKind), c.fill), c.result);
            EXPECT_TRUE(cancel.creationCancelled) << "the run stops";
            EXPECT_FALSE(f.window.finished()) << "the driver's window stays";
            EXPECT_EQ(f.window.waits(), 0);
        }
    }
}

// The run makes each file it will write unless an empty one is there (the create command's, or
// the complete system driver's): anything else at the name is someone else's (a file with
// contents, even one that decrypts under the key to lines a list holds, a symlink, even to an
// empty file, a folder), whichever name it takes (the create command's file replaced, a list, a
// copy). The creation stops on it before its fill, saying that the name is taken, and its clean-up
// removes what it made and its record while that file stays as it was.
TEST(FilledCreation, AnythingButAnEmptyFileAtItsNameStopsTheCreationAndStays) {
    const struct Case {
        const char* what;
        void (*place)(CreationFixture& f, const std::string& at, const std::string& beside);
    } cases[] = {
        {"a file with contents",
         [](CreationFixture&, const std::string& at, const std::string&) {
             testsupport::WriteFile(at, "not ours");
         }},
        {"a file that decrypts under the key to a list's lines",
         [](CreationFixture& f, const std::string& at, const std::string&) {
             crypto::EncryptFromMemory(at, "/listed\r\n", f.key, crypto::IndexIv());
         }},
        {"a symlink to an empty file",
         [](CreationFixture&, const std::string& at, const std::string& beside) {
             std::filesystem::create_symlink(beside, at);
         }},
        {"a folder", [](CreationFixture&, const std::string& at,
                        const std::string&) { std::filesystem::create_directory(at); }},
    };
    const struct Name {
        const char* what;
        std::string (*of)(const frames::CreationTarget& target);
    } names[] = {
        {"the database's file", [](const frames::CreationTarget& t) { return t.file(); }},
        {"a list", [](const frames::CreationTarget& t) { return t.companions().back(); }},
        {"the database's copy", [](const frames::CreationTarget& t) { return t.file() + "~"; }},
        {"a list's copy", [](const frames::CreationTarget& t) { return t.companions()[0] + "~"; }},
    };
    for (const Name& name : names) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at " + name.what);
            CreationFixture f;
            f.keepCopies(true);
            const frames::CreationTarget target = frames::CreationTarget::Database(f.db, kKind);
            const std::string taken = name.of(target);
            const std::string elsewhere = f.databasePath("elsewhere");
            testsupport::WriteFile(elsewhere, "");
            std::filesystem::remove(taken);
            c.place(f, taken, elsewhere);
            const std::optional<std::string> takenBytes =
                std::filesystem::is_regular_file(std::filesystem::symlink_status(taken))
                    ? std::optional(testsupport::ReadFile(taken))
                    : std::nullopt;

            EXPECT_EQ(f.run(target, Fill::Completes), frames::CreationResult::Failed);
            EXPECT_TRUE(f.madeBeforeTheFill.empty()) << "the fill never ran";
            EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{ui::NameTakenText(taken)});
            EXPECT_TRUE(f.window.finished());
            ASSERT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(taken)));
            if (takenBytes) {
                EXPECT_EQ(testsupport::ReadFile(taken), *takenBytes) << "left byte for byte";
            }
            EXPECT_TRUE(std::filesystem::exists(elsewhere)) << "what a link leads to is left alone";
            EXPECT_TRUE(database::FindDatabaseParts(f.indexText(), f.db).records.empty());
            for (const std::string& file : target.companions())
                for (const std::string& made : {file, file + "~"})
                    if (made != taken) {
                        EXPECT_FALSE(std::filesystem::exists(made)) << made;
                    }
            if (taken != f.db) {
                EXPECT_FALSE(std::filesystem::exists(f.db));
            }
        }
    }
}

// Every stored file (the database, its lists and their copies) ends the user's with mode 0600,
// whatever empty file the creation took at its name (another user's, or the user's own open to
// more than the user); with copies of databases off, no copy is made at all.
TEST(FilledCreation, EveryStoredFileEndsTheUsersAndCopiesOnlyWhenKept) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting another user's file takes root";
    struct Planted {
        const char* name;
        uid_t owner;
        mode_t mode;
    };
    const Planted plantings[] = {
        {"another user's, open to all", 12345, 0666},
        {"the user's own, open to all", ::geteuid(), 0666},
        {"the user's own, readable by its group", ::geteuid(), 0640},
    };
    for (const Planted& planting : plantings)
        for (const bool kept : {true, false}) {
            SCOPED_TRACE(planting.name);
            SCOPED_TRACE(kept ? "copies kept" : "copies off");
            CreationFixture f;
            f.keepCopies(kept);
            const frames::CreationTarget target = frames::CreationTarget::Database(f.db, kKind);
            std::vector<std::string> stored{target.file()};
            for (const std::string& list : target.companions())
                stored.push_back(list);
            std::vector<std::string> copies;
            for (const std::string& file : stored)
                copies.push_back(file + "~");
            // Left empty, the create command's file among them.
            std::vector<std::string> planted = stored;
            if (kept)
                planted.insert(planted.end(), copies.begin(), copies.end());
            for (const std::string& file : planted) {
                testsupport::WriteFile(file, "");
                ASSERT_EQ(::chown(file.c_str(), planting.owner,
                                  planting.owner == ::geteuid() ? ::getegid() : planting.owner),
                          0);
                ASSERT_EQ(::chmod(file.c_str(), planting.mode), 0);
            }

            ASSERT_EQ(f.run(target, Fill::Completes), frames::CreationResult::Created);
            for (const std::string& file : stored) {
                struct stat st {};
                ASSERT_EQ(::lstat(file.c_str(), &st), 0) << file;
                EXPECT_EQ(st.st_mode & 07777, 0600u) << file;
                EXPECT_EQ(st.st_uid, ::geteuid()) << file;
            }
            for (const std::string& copy : copies) {
                struct stat st {};
                EXPECT_EQ(::lstat(copy.c_str(), &st) == 0, kept) << copy;
                if (kept) {
                    EXPECT_EQ(st.st_mode & 07777, 0600u) << copy;
                    EXPECT_EQ(st.st_uid, ::geteuid()) << copy;
                    EXPECT_EQ(testsupport::ReadFile(copy),
                              testsupport::ReadFile(copy.substr(0, copy.size() - 1)))
                        << copy;
                }
            }
        }
}

} // namespace
