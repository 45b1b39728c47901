/*
 * Tests the listing step against database files written into a fixture installation. A test makes
 * a database, often damages it or its backup copy, fills the frame fields that the open step would
 * have left, queues answers for the prompter and then lists. The seal state given to Open steers
 * the listing: 0 starts by reading, 1 says the database was found changed and 2 that it was found
 * missing. The frame, the prompter and the shown database keep their state between calls, so the
 * order of Open, queue and List matters.
 */
#include "filecontents/list/FileContentsListing.h"

#include "support/FixtureTree.h"
#include "support/Installation.h"

#include <gtest/gtest.h>
#include <unistd.h>

using testsupport::DatabaseContents;
using testsupport::Installation;

namespace {

using filecontents::Listing;
using filecontents::ShownDatabase;
using ui::Answer;

// F_OK asks only whether the path exists, so a file that cannot be read still counts as present.
bool Exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

// Holds one installation and one shown database per test. The shown database carries the switch to
// the backup copy from one List call to the next.
class ListingTest : public ::testing::Test {
protected:
    filecontents::ListingContext Context(int64_t rowsPerPage = 5000) {
        return {db.openDatabase(), store, db.indexAccess(), db.Copies(), rowsPerPage};
    }
    // What the open step leaves in the frame for the list view.
    void Open(const std::string& path, int sealState = 0, int page = 1) {
        // Only the frame is set here. The shown database keeps what an earlier List left in it,
        // and the next List has to follow the new path from the frame.
        db.frame.m_databasePath = path;
        db.frame.m_sealState = sealState;
        db.frame.m_currentPage = page;
    }
    Listing List(int64_t rowsPerPage = 5000) {
        return filecontents::ListFileContentsDatabase(shown, Context(rowsPerPage));
    }

    // Has to come first: the members below are initialised from it, and members are built in the
    // order of their declaration.
    Installation db;
    const session::StoreContext store = db.store();
    ShownDatabase shown;
    std::string path = db.databasePath("stock.db");
    // The copy is named like the database with "~" before the extension, so stock.db has stock~.db
    // beside it.
    std::string copy = db.databasePath("stock~.db");
};

TEST_F(ListingTest, ListsThePageAndFillsTheInfoBars) {
    db.makeDatabase(session::Kind::FileContents, path,
                    DatabaseContents().listing(Installation::Entries(3, 1023)).withDatabaseCopy());
    Open(path);
    const Listing listing = List();
    ASSERT_TRUE(listing.listed);
    ASSERT_EQ(listing.rows.size(), 3u);
    EXPECT_EQ(listing.rows[0].path, "/data/file1023.txt");
    EXPECT_EQ(listing.rows[2].size, 1025u);
    EXPECT_EQ(db.frame.m_contentsText, "Database contains 3 Files");
    // The entries are numbered from 1023 and sized by their number: 1023 + 1024 + 1025 = 3072
    // bytes, which is 3.00 KB.
    EXPECT_EQ(db.frame.m_sizeText, "Total size of files: 3.00 KB");
    EXPECT_EQ(db.frame.m_sizePictureIndex, 13);
    EXPECT_EQ(db.frame.m_countPictureIndex, 1);
    EXPECT_EQ(db.frame.m_pageText, "Page: 1 of 1");
    EXPECT_EQ(db.frame.m_fileDatabaseOpen, 1);
    EXPECT_EQ(db.frame.m_databaseSealOk, 1);
    EXPECT_FALSE(Exists(path + ".094313510m")); // no plain copy is left on disk
    // An intact database is listed without a single question.
    EXPECT_TRUE(db.prompter.shown().empty());
}

TEST_F(ListingTest, AnEmptyDatabaseListsNothing) {
    db.makeDatabase(session::Kind::FileContents, path,
                    DatabaseContents().listing({}).withDatabaseCopy());
    Open(path);
    const Listing listing = List();
    EXPECT_TRUE(listing.listed);
    EXPECT_TRUE(listing.rows.empty());
    EXPECT_EQ(db.frame.m_contentsText, "Database contains 0 Files");
    EXPECT_EQ(db.frame.m_sizeText, "Total size of files: 0 Bytes");
    // No entries still make one page, so the text reads 1 of 1 and not 1 of 0.
    EXPECT_EQ(db.frame.m_pageText, "Page: 1 of 1");
    EXPECT_EQ(db.frame.m_countPictureIndex, 0);
    EXPECT_EQ(db.frame.m_sizePictureIndex, 0);
}

TEST_F(ListingTest, PagesHoldFiveThousandRows) {
    db.makeDatabase(session::Kind::FileContents, path,
                    DatabaseContents().listing(Installation::Entries(5001)).withDatabaseCopy());
    Open(path, 0, 2);
    Listing listing = List();
    // 5001 entries at 5000 a page leave one for page 2, and that one is entry 5001.
    EXPECT_EQ(listing.pageCount, 2);
    ASSERT_EQ(listing.rows.size(), 1u);
    EXPECT_EQ(listing.rows[0].path, "/data/file5001.txt");
    EXPECT_EQ(db.frame.m_contentsText, "Database contains 5001 Files");

    const std::string exact = db.databasePath("exact");
    db.makeDatabase(session::Kind::FileContents, exact,
                    DatabaseContents().listing(Installation::Entries(5000)).withDatabaseCopy());
    Open(exact);
    listing = List();
    EXPECT_EQ(listing.rows.size(), 5000u);
    // The page count is the whole quotient plus one: 5000 / 5000 + 1 = 2, just as 5001 entries
    // give 2 and 3 entries give 1.
    EXPECT_EQ(db.frame.m_pageText, "Page: 1 of 2");
    Open(exact, 0, 2);
    EXPECT_TRUE(List().rows.empty()); // the last page of an exact multiple is empty
    // A page beyond the end, after entries went away, shows the last page.
    Open(exact, 0, 7);
    listing = List();
    // Page 7 is cut to the last page, 2, and the frame is corrected with it, so that later paging
    // starts from a page that exists.
    EXPECT_EQ(listing.page, 2);
    EXPECT_EQ(db.frame.m_currentPage, 2);
}

TEST_F(ListingTest, AChangedDatabaseFallsBackToItsIntactCopyAndRestoresIt) {
    db.makeDatabase(session::Kind::FileContents, path,
                    DatabaseContents().listing(Installation::Entries(4)).withDatabaseCopy());
    // Read before the damage is done; the restored file is compared with these bytes at the end.
    const std::string original = testsupport::ReadFile(path);
    Installation::Tamper(path);
    Open(path, 1);
    db.prompter.queue(Answer::Yes); // open the backup database
    Listing listing = List();
    EXPECT_EQ(db.prompter.texts().at(0),
              path + " has been changed!\n\nWould you like to open the backup database? ");
    ASSERT_TRUE(listing.listed);
    // Set for the listing that switches to the copy. The refresh further down lists the same file
    // with the flag false.
    EXPECT_TRUE(listing.copyTakenNow);
    EXPECT_EQ(listing.rows.size(), 4u);
    EXPECT_EQ(db.frame.m_databasePath, copy);
    EXPECT_TRUE(shown.isBackupCopy());

    // A declined restore returns false and leaves the copy shown, which the refresh below relies
    // on.
    db.prompter.queue(Answer::No);
    EXPECT_FALSE(filecontents::OfferRestoreFromCopy(shown, Context()));
    EXPECT_EQ(db.prompter.texts().back(),
              "Would you like to restore the database from this backup copy?");

    // The open step has cleared the self-check result; a refresh keeps reading the copy under the
    // vector of the database's own path.
    db.frame.m_sealState = 0;
    // Drops the earlier prompts, so that the last check of this refresh sees only what the refresh
    // itself asked.
    db.prompter.clear();
    listing = List();
    EXPECT_TRUE(listing.listed);
    EXPECT_FALSE(listing.copyTakenNow);
    EXPECT_EQ(listing.rows.size(), 4u);
    EXPECT_EQ(listing.rows[3].path, "/data/file4.txt");
    EXPECT_TRUE(db.prompter.shown().empty());

    db.prompter.queue(Answer::Yes);
    // Accepting puts the original contents back byte for byte and turns both the frame's path and
    // the shown database back to the original.
    EXPECT_TRUE(filecontents::OfferRestoreFromCopy(shown, Context()));
    EXPECT_EQ(testsupport::ReadFile(path), original);
    EXPECT_EQ(db.frame.m_databasePath, path);
    EXPECT_FALSE(shown.isBackupCopy());
}

TEST_F(ListingTest, ACopyThatChangedTooIsRefused) {
    db.makeDatabase(session::Kind::FileContents, path,
                    DatabaseContents().listing(Installation::Entries(2)).withDatabaseCopy());
    Installation::Tamper(path);
    Installation::Tamper(copy);
    Open(path, 1);
    db.prompter.queue(Answer::Yes);
    const Listing listing = List();
    EXPECT_FALSE(listing.listed);
    // The user said Yes, yet the flag is set: it covers a copy that was refused as well as a
    // question answered with No.
    EXPECT_TRUE(listing.fallbackDeclined);
    EXPECT_EQ(db.prompter.texts().back(), copy + " has also been changed!");
    EXPECT_EQ(db.frame.m_databasePath, path);
}

TEST_F(ListingTest, DecliningTheCopyLeavesTheListEmpty) {
    db.makeDatabase(session::Kind::FileContents, path,
                    DatabaseContents().listing(Installation::Entries(2)).withDatabaseCopy());
    Installation::Tamper(path);
    Open(path, 1);
    db.prompter.queue(Answer::No);
    const Listing listing = List();
    EXPECT_TRUE(listing.fallbackDeclined);
    EXPECT_TRUE(listing.rows.empty());
    EXPECT_EQ(db.frame.m_contentsText, "Database contains 0 Files");
    // One question and no more: a No ends the fall back without a further message.
    EXPECT_EQ(db.prompter.shown().size(), 1u);
}

TEST_F(ListingTest, AMissingDatabaseAsksWithOrWithoutAReason) {
    db.makeDatabase(session::Kind::FileContents, path,
                    DatabaseContents().listing(Installation::Entries(2)).withDatabaseCopy());
    ::unlink(path.c_str());
    Open(path, 2); // the open step found it missing
    db.prompter.queue(Answer::No);
    List();
    Open(path, 0); // it went away after the open step
    db.prompter.queue(Answer::Yes);
    const Listing listing = List();
    // The prompter was not cleared in between, so text 0 belongs to the first listing and text 1
    // to the second. The reason is given only where the listing itself failed to open the file.
    EXPECT_EQ(db.prompter.texts().at(0), path + "\n\nWould you like to open the backup database? ");
    EXPECT_EQ(db.prompter.texts().at(1),
              path + " could not be opened. \n\nReason: FileNotFound.\n\nWould you like to open "
                     "the backup database? ");
    EXPECT_EQ(listing.rows.size(), 2u); // the copy, whose seal is the database's
}

TEST_F(ListingTest, WithoutACopyTheFallBackEndsWithItsReason) {
    // Without withDatabaseCopy no copy is written, so the Yes below leads to a file that is not
    // there.
    db.makeDatabase(session::Kind::FileContents, path,
                    DatabaseContents().listing(Installation::Entries(2)));
    Installation::Tamper(path);
    Open(path, 1);
    db.prompter.queue(Answer::Yes);
    EXPECT_TRUE(List().fallbackDeclined);
    EXPECT_EQ(db.prompter.texts().back(), copy + " could not be opened. \n\nReason: FileNotFound.");
}

TEST_F(ListingTest, TheCopyIsNeverShownUnverified) {
    // A database without a record: its copy cannot be checked against a seal, so it is refused.
    db.makeDatabase(session::Kind::FileContents, path,
                    DatabaseContents().listing(Installation::Entries(2)).withDatabaseCopy());
    Installation::Tamper(path);
    // The seal is kept in the index record. With the record gone there is nothing to hold the copy
    // against, although the copy itself was not touched.
    crypto::RemoveDatabaseIndexRecord(db.indexAccess(), path);
    Open(path, 1);
    db.prompter.queue(Answer::Yes);
    Listing listing = List();
    EXPECT_FALSE(listing.listed);
    EXPECT_TRUE(listing.fallbackDeclined);
    EXPECT_EQ(db.prompter.texts().back(),
              path + " has no record in the Database Index, so neither it nor its backup "
                     "database copy can be verified, and the copy is not used.");
    EXPECT_EQ(db.frame.m_databasePath, path);

    // Reported missing, there again but changed: it is self-checked, not listed as it is.
    const std::string other = db.databasePath("other.db");
    db.makeDatabase(session::Kind::FileContents, other,
                    DatabaseContents().listing(Installation::Entries(3)).withDatabaseCopy());
    Installation::Tamper(other);
    // State 2 says missing, but the file is there and damaged. The question must therefore speak
    // of a change and not use the text for a missing file.
    Open(other, 2);
    db.prompter.clear();
    db.prompter.queue(Answer::Yes);
    listing = List();
    EXPECT_EQ(db.prompter.texts().at(0),
              other + " has been changed!\n\nWould you like to open the backup database? ");
    ASSERT_TRUE(listing.listed);
    EXPECT_TRUE(listing.copyTakenNow);
    EXPECT_EQ(db.frame.m_databasePath, db.databasePath("other~.db"));
}

TEST_F(ListingTest, WritingTheCopyBackNeverSealsIt) {
    db.makeDatabase(session::Kind::FileContents, path,
                    DatabaseContents().listing(Installation::Entries(2)).withDatabaseCopy());
    Installation::Tamper(path);
    Open(path, 1);
    db.prompter.queue(Answer::Yes);
    ASSERT_TRUE(List().listed);
    // Taken before the write, to show afterwards that the record still carries the seal of the
    // original contents.
    const std::string sealBefore = crypto::FindDatabaseIndexRecord(db.indexAccess(), path)->seal;

    store::StoredDatabase opened = filecontents::OpenShownDatabase(shown, db.store());
    // Entry number 9 gives /data/file9.txt, a name the two entries already listed do not have, and
    // its line ends with CR LF.
    opened.append(filecontents::FormatEntryLine(Installation::Entries(1, 9)[0]) + "\r\n");
    filecontents::CommitShownDatabase(shown, opened, db.indexAccess(), db.Copies());

    EXPECT_EQ(crypto::FindDatabaseIndexRecord(db.indexAccess(), path)->seal, sealBefore);
    // Committing to a shown copy makes no copy of the copy, which would have been named
    // stock~~.db.
    EXPECT_FALSE(Exists(db.databasePath("stock~~.db")));
    // The copy still decrypts under the database's own vector, now with the new entry.
    EXPECT_NE(db.databaseText(copy, path).find("/data/file9.txt"), std::string::npos);
}

} // namespace
