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
// contents, a symlink, even to an empty file, a folder), and the creation stops on it before its
// fill, saying which.
TEST(FilledCreation, AnythingButAnEmptyFileAtItsNameStopsTheCreation) {
    const struct Case {
        const char* what;
        void (*place)(const std::string& at, const std::string& beside);
    } cases[] = {
        {"a file with contents",
         [](const std::string& at, const std::string&) { testsupport::WriteFile(at, "not ours"); }},
        {"a symlink to an empty file",
         [](const std::string& at, const std::string& beside) {
             std::filesystem::create_symlink(beside, at);
         }},
        {"a folder",
         [](const std::string& at, const std::string&) { std::filesystem::create_directory(at); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CreationFixture f;
        const frames::CreationTarget target = frames::CreationTarget::Database(f.db, kKind);
        const std::string taken = target.companions().back();
        const std::string elsewhere = f.databasePath("elsewhere");
        testsupport::WriteFile(elsewhere, "");
        c.place(taken, elsewhere);
        EXPECT_EQ(f.run(target, Fill::Completes), frames::CreationResult::Failed);
        EXPECT_TRUE(f.madeBeforeTheFill.empty()) << "the fill never ran";
        // The first word names the file; a folder left behind is named again by the clean-up.
        ASSERT_GE(f.prompter.texts().size(), 1u);
        EXPECT_NE(f.prompter.texts()[0].find(taken), std::string::npos) << f.prompter.texts()[0];
        EXPECT_TRUE(f.window.finished());
        EXPECT_TRUE(std::filesystem::exists(elsewhere)) << "what a link leads to is left alone";
    }
}

} // namespace
