/*
 * Runs the fallback from a failed self-check to the backup copy against real files in a temporary
 * installation, with the user's answers queued beforehand. Each scenario damages the database, its
 * copy or its index record, calls the fallback with a self-check result, then compares the
 * outcome, the texts shown and the bytes on disk. Answers have to be queued before the call, and
 * reference bytes read before it, or there is nothing to compare with. Restoring over the database
 * and merely showing the copy are both covered.
 */
#include "frames/FallBackToBackupDatabase.h"

#include "support/FailingStore.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

using testsupport::DatabaseContents;
using testsupport::Installation;

namespace {

using database::SelfCheckResult;
using frames::FallBackOutcome;
using frames::FallBackUse;
using ui::Answer;

// A sealed database with its backup database copy beside it, as every check finds them.
class FallBackTest : public ::testing::Test {
protected:
    // The reference bytes are read once the database is complete and before a test damages it, so
    // a restore can be compared with them byte for byte.
    void SetUp() override {
        db.makeDatabase(session::Kind::FileContents, path,
                        DatabaseContents().listing(Installation::Entries(3)).withDatabaseCopy());
        original = testsupport::ReadFile(path);
    }
    // The result is handed in, not worked out from the file, so a test can pass one that no longer
    // fits what is on disk.
    FallBackOutcome FallBack(SelfCheckResult result, FallBackUse use = FallBackUse::Restore) {
        return frames::FallBackToBackupDatabase(store, path, result, Installation::Copies(), use);
    }
    // Builds the question of the Restore use only; the Show use words it differently. The reason
    // brings its own leading space: " has been changed!" gives "Database  <path> has been
    // changed!", a blank line, then the offer.
    std::string Question(const std::string& why) {
        return "Database  " + path + why + "\n\nWould you like to open the backup database? ";
    }
    // Counts the folder's direct entries without descending. Walking a directory iterator uses it
    // up, so each call opens a new one.
    size_t FilesInDatabaseFolder() {
        const std::filesystem::directory_iterator files(db.databaseFolder);
        return static_cast<size_t>(std::distance(begin(files), end(files)));
    }

    // Declared first because members are initialised in declaration order, and the store and both
    // paths below are taken from it.
    Installation db;
    const session::StoreContext store = db.store();
    std::string path = db.databasePath("stock.db");
    std::string copy = db.databasePath("stock~.db");
    std::string original;
};

constexpr const char* kRestored =
    "The backup database is unchanged. Darirudizi has restored the database from backup.";

// Both cases share one database. The second starts from an intact file only because the first
// restored it, so a failed restore in the first also spoils the second.
TEST_F(FallBackTest, AnIntactCopyIsVerifiedAndRestoredOverAChangedOrMissingDatabase) {
    struct Case {
        const char* what;
        SelfCheckResult result;
        std::function<void()> damage;
        std::string why;
    };
    const Case cases[] = {
        {"changed", SelfCheckResult::Changed, [&] { Installation::Tamper(path); },
         " has been changed!"},
        {"missing", SelfCheckResult::Missing, [&] { ::unlink(path.c_str()); },
         " could not be opened. \n\nReason: FileNotFound."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.damage();
        // Drops the texts of the previous round, so that exactly two are expected each time: the
        // question, then the report of the restore.
        db.prompter.clear();
        db.prompter.queue(Answer::Yes);
        const FallBackOutcome outcome = FallBack(c.result);
        EXPECT_TRUE(outcome.goesOn);
        EXPECT_TRUE(outcome.restored);
        EXPECT_EQ(outcome.path, path);
        EXPECT_EQ(db.prompter.texts(), (std::vector<std::string>{Question(c.why), kRestored}));
        EXPECT_EQ(db.prompter.shown().at(0).icon, ui::Icon::Warning);
        EXPECT_EQ(testsupport::ReadFile(path), original);
    }
}

// Uses no shared fixture: each of the four runs (two uses by two cases) needs an installation of
// its own, since its damage is not undone.
TEST(FallBack, NothingUnverifiedIsRestoredOrShown) {
    struct Case {
        const char* what;
        std::function<void(Installation&, const std::string& own, const std::string& copy)> damage;
        std::function<std::string(const std::string& own, const std::string& copy)> said;
    };
    const Case cases[] = {
        {"the copy changed too",
         [](Installation&, const std::string&, const std::string& copy) {
             Installation::Tamper(copy);
         },
         [](const std::string&, const std::string& copy) {
             return copy + " has also been changed!";
         }},
        {"no record",
         [](Installation& db, const std::string& own, const std::string&) {
             // Takes away the record that holds the seal, while the copy itself stays intact: a
             // good copy without a record is still refused.
             crypto::RemoveDatabaseIndexRecord(db.indexAccess(), own);
         },
         [](const std::string& own, const std::string&) {
             return own + " has no record in the Database Index, so neither it nor its backup "
                          "database copy can be verified, and the copy is not used.";
         }},
    };
    for (const FallBackUse use : {FallBackUse::Restore, FallBackUse::Show}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Installation db;
            const std::string own = db.databasePath("stock.db");
            const std::string copy = db.databasePath("stock~.db");
            db.makeDatabase(
                session::Kind::FileContents, own,
                DatabaseContents().listing(Installation::Entries(3)).withDatabaseCopy());
            Installation::Tamper(own);
            c.damage(db, own, copy);
            // Both files are read after the damage, so the later comparisons show that the
            // fallback itself wrote to neither.
            const std::string tampered = testsupport::ReadFile(own);
            const std::string copyBefore = testsupport::ReadFile(copy);
            // The user agrees to the copy, so the refusal comes from the verification and not from
            // the answer.
            db.prompter.queue(Answer::Yes);
            const FallBackOutcome outcome = frames::FallBackToBackupDatabase(
                db.store(), own, SelfCheckResult::Changed, Installation::Copies(), use);
            EXPECT_FALSE(outcome.goesOn);
            EXPECT_FALSE(outcome.restored);
            // Stops the test here if the count is wrong, because taking the last of an empty list
            // is undefined. The two texts are the question and the refusal.
            ASSERT_EQ(db.prompter.texts().size(), 2u);
            EXPECT_EQ(db.prompter.texts().back(), c.said(own, copy));
            EXPECT_EQ(testsupport::ReadFile(own), tampered);
            EXPECT_EQ(testsupport::ReadFile(copy), copyBefore);
        }
    }
}

// The result says missing in all three calls although the file is there, so the differing outcomes
// come from what the fallback finds at the path. The steps build on each other: intact, then
// tampered, then without its record.
TEST_F(FallBackTest, AMissingDatabaseThatOpensAgainIsSelfChecked) {
    // There again as sealed: the work goes on with it, and nothing is asked.
    FallBackOutcome outcome = FallBack(SelfCheckResult::Missing);
    EXPECT_TRUE(outcome.goesOn);
    EXPECT_FALSE(outcome.restored);
    EXPECT_EQ(outcome.path, path);
    EXPECT_TRUE(db.prompter.shown().empty());

    // There again but changed: it is a changed database.
    Installation::Tamper(path);
    db.prompter.queue(Answer::No);
    outcome = FallBack(SelfCheckResult::Missing);
    EXPECT_FALSE(outcome.goesOn);
    EXPECT_TRUE(outcome.declined);
    EXPECT_EQ(db.prompter.texts(), (std::vector<std::string>{Question(" has been changed!")}));

    // Without a record it cannot be checked, and the work does not go on with it.
    db.prompter.clear();
    crypto::RemoveDatabaseIndexRecord(db.indexAccess(), path);
    EXPECT_FALSE(FallBack(SelfCheckResult::Missing).goesOn);
    // One text and no queued answer: the missing record is reported without offering the copy.
    EXPECT_EQ(db.prompter.texts().size(), 1u);
    EXPECT_TRUE(
        db.prompter.texts().at(0).starts_with(path + " has no record in the Database Index"));
}

// Declining is told apart from a failure by its own flag, and the question is the only thing
// shown.
TEST_F(FallBackTest, DecliningTheCopyEndsTheWorkAndChangesNothing) {
    Installation::Tamper(path);
    const std::string tampered = testsupport::ReadFile(path);
    db.prompter.queue(Answer::No);
    const FallBackOutcome outcome = FallBack(SelfCheckResult::Changed);
    EXPECT_FALSE(outcome.goesOn);
    EXPECT_TRUE(outcome.declined);
    EXPECT_EQ(db.prompter.shown().size(), 1u);
    EXPECT_EQ(testsupport::ReadFile(path), tampered);
}

TEST_F(FallBackTest, ACopyThatCannotBeRestoredIsSaidAndTheDatabaseStaysAsItWas) {
    Installation::Tamper(path);
    const std::string tampered = testsupport::ReadFile(path);
    // Counted after the tampering and before the attempt, so that a leftover temporary file would
    // raise the number.
    const size_t files = FilesInDatabaseFolder();
    db.prompter.queue(Answer::Yes);
    FallBackOutcome outcome;
    {
        // Lives only in this block, so the failure it causes is over before the files are read and
        // counted below.
        testsupport::FailingStore full(db.databaseFolder + "/", 0);
        outcome = FallBack(SelfCheckResult::Changed);
    }
    EXPECT_FALSE(outcome.goesOn);
    EXPECT_FALSE(outcome.restored);
    ASSERT_EQ(db.prompter.texts().size(), 2u);
    // Only the start is compared, as the reason that follows depends on the error; the full text
    // is printed if the check fails.
    EXPECT_TRUE(db.prompter.texts().back().starts_with("Couldn't restore " + path + "\nReason: "))
        << db.prompter.texts().back();
    EXPECT_EQ(db.prompter.shown().back().icon, ui::Icon::Error);
    EXPECT_EQ(testsupport::ReadFile(path), tampered);
    EXPECT_EQ(FilesInDatabaseFolder(), files); // no half-written database is left beside it
}

// Showing leaves the changed database in place and returns the copy's path, where restoring
// returns the database's own. Nothing is restored, so no second text follows the question.
TEST_F(FallBackTest, TheListViewIsShownTheVerifiedCopyWithItsOwnWords) {
    Installation::Tamper(path);
    const std::string tampered = testsupport::ReadFile(path);
    db.prompter.queue(Answer::Yes);
    const FallBackOutcome outcome = FallBack(SelfCheckResult::Changed, FallBackUse::Show);
    EXPECT_TRUE(outcome.goesOn);
    EXPECT_TRUE(outcome.copyVerified);
    EXPECT_FALSE(outcome.restored);
    EXPECT_EQ(outcome.path, copy);
    EXPECT_EQ(db.prompter.texts(),
              (std::vector<std::string>{
                  path + " has been changed!\n\nWould you like to open the backup database? "}));
    EXPECT_EQ(testsupport::ReadFile(path), tampered);
}

} // namespace
