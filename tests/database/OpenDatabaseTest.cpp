/*
 * Runs the checks made before a database is opened against a temporary installation, and reads
 * their outcome from four places: the return value, the recorded progress window, the frame's
 * members and the prompter's texts. CheckChosenDatabase gives a three-way verdict, while
 * CheckDatabaseFromPath answers whether a path may be opened at all and tells the user why not.
 * Both read the index, so a test first registers its database there and only then tampers with the
 * file or the record. The last test needs no installation: it filters an index text built in
 * memory by kind.
 */
#include "database/OpenDatabase.h"

#include "session/PasswordCheck.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/RecordingProgress.h"

#include <gtest/gtest.h>

using testsupport::DatabaseContents;
using testsupport::Installation;

namespace {

using database::SelfCheckResult;

class OpenDatabaseTest : public ::testing::Test {
protected:
    // Builds a fresh context for each call. The window factory captures the fixture, so a context
    // must not outlive its test.
    database::OpenContext Context() {
        return {db.indexAccess(), db.openDatabase(), [this](const std::string& caption) {
                    captions.push_back(caption);
                    window = std::make_shared<testsupport::RecordingProgress>();
                    return window;
                }};
    }

    Installation db;
    // One caption for each window opened, in order; empty means that the check ended before it
    // showed a window.
    std::vector<std::string> captions;
    // The window opened last. Sharing it with the check keeps it readable after the check has
    // returned, but it stays null until a first window is opened.
    std::shared_ptr<testsupport::RecordingProgress> window;
};

TEST_F(OpenDatabaseTest, AnIntactDatabaseShowsItsVerdictUntilAcknowledged) {
    const std::string path = db.databasePath("stock");
    db.makeDatabase(session::Kind::FileContents, path,
                    DatabaseContents().listing(Installation::Entries(3)).withDatabaseCopy());

    EXPECT_EQ(database::CheckChosenDatabase(path, Context()), SelfCheckResult::Intact);
    // The caption carries the file's name without its folder.
    EXPECT_EQ(captions, std::vector<std::string>{"Database: stock"});
    EXPECT_EQ(window->text(ui::progress_ids::kStatus), "Database File Integrity Self Check...OK");
    EXPECT_EQ(window->statusIcon(), ui::Progress::StatusIcon::Intact);
    EXPECT_EQ(window->position(), ui::kProgressUpper);
    EXPECT_TRUE(window->okEnabled());
    // The check waits exactly once for OK and finishes the window only after that, so the verdict
    // can be read.
    EXPECT_EQ(window->waits(), 1);
    EXPECT_TRUE(window->finished());
    EXPECT_EQ(db.frame.m_databasePath, path);
    // The tests here see three seal states: 0 for intact, 1 for changed and 2 for a missing file.
    EXPECT_EQ(db.frame.m_sealState, 0);
    EXPECT_EQ(db.frame.m_databaseSealOk, 1);
    EXPECT_EQ(db.frame.m_showDbIntegrityIcon, 1);
    EXPECT_EQ(db.frame.m_dbIntegrityText, "Database File Integrity ");
    EXPECT_EQ(db.frame.m_currentPage, 1);
    EXPECT_EQ(db.frame.m_pageCount, 1);
}

TEST_F(OpenDatabaseTest, AChangedByteIsReportedToTheCaller) {
    const std::string path = db.databasePath("stock");
    db.makeDatabase(session::Kind::FileContents, path,
                    DatabaseContents().listing(Installation::Entries(3)).withDatabaseCopy());
    Installation::Tamper(path);

    EXPECT_EQ(database::CheckChosenDatabase(path, Context()), SelfCheckResult::Changed);
    EXPECT_EQ(window->text(ui::progress_ids::kStatus), "Self check...Database File Changed!");
    EXPECT_EQ(window->statusIcon(), ui::Progress::StatusIcon::Changed);
    EXPECT_EQ(db.frame.m_sealState, 1);
    EXPECT_EQ(db.frame.m_databaseSealOk, 0);
    EXPECT_EQ(db.frame.m_showDbIntegrityIcon, 1);
}

TEST_F(OpenDatabaseTest, AnEmptyFileIsSealCheckedAndAMissingOneReported) {
    const std::string empty = db.databasePath("empty");
    db.makeDatabase(session::Kind::FileContents, empty,
                    DatabaseContents().listing({}).withDatabaseCopy());
    // Having no entries is not a change in itself: this file was sealed while empty, so its seal
    // still matches.
    EXPECT_EQ(database::CheckChosenDatabase(empty, Context()), SelfCheckResult::Intact);
    EXPECT_EQ(window->text(ui::progress_ids::kStatus), "Database File Integrity Self Check...OK");

    // Emptied since it was sealed with its entries: changed, whichever way it is opened.
    const std::string emptied = db.databasePath("emptied");
    db.makeDatabase(session::Kind::FileContents, emptied,
                    DatabaseContents().listing(Installation::Entries(5)).withDatabaseCopy());
    testsupport::WriteFile(emptied, "");
    EXPECT_EQ(database::CheckChosenDatabase(emptied, Context()), SelfCheckResult::Changed);
    EXPECT_EQ(window->text(ui::progress_ids::kStatus), "Self check...Database File Changed!");
    // The check above has already set the state to 1, so it is cleared to prove that the next call
    // sets it by itself.
    db.frame.m_sealState = 0;
    // True means only that the path may be opened, not that its seal holds: the change is told
    // through m_sealState.
    EXPECT_TRUE(database::CheckDatabaseFromPath(emptied, Context(), db.prompter));
    EXPECT_EQ(db.frame.m_sealState, 1);

    // Earlier checks left their captions here; without this the test could not show that a missing
    // file opens no window.
    captions.clear();
    EXPECT_EQ(database::CheckChosenDatabase(db.databasePath("gone"), Context()),
              SelfCheckResult::Missing);
    EXPECT_EQ(db.frame.m_sealState, 2);
    EXPECT_TRUE(captions.empty());
}

TEST_F(OpenDatabaseTest, OnlyTheDatabasesOwnRecordCounts) {
    // A directory-structure database whose path is two characters longer once carried a record
    // that a cut-short comparison took for this database's.
    const std::string path = db.databasePath("ab");
    db.makeDatabase(session::Kind::FileContents, path,
                    DatabaseContents()
                        .listing(Installation::Entries(2))
                        .digestedWith(crypto::DigestAlgorithm::Sha256));
    db.appendIndexLine(crypto::FormatDatabaseIndexRecord(
        path + "cd", std::nullopt, "D", platform::FileTimeNow(), std::string(32, '0')));

    EXPECT_EQ(database::CheckChosenDatabase(path, Context()), SelfCheckResult::Intact);
    EXPECT_TRUE(database::CheckDatabaseFromPath(path, Context(), db.prompter));
    // The digit comes from the database's own record, made with Sha256. The foreign record
    // appended above carries no digit, so a mix-up would show here.
    EXPECT_EQ(db.frame.m_digestType, "2");

    // The file now exists and its "D" record is in the index, yet opening it by path is still
    // refused, so the refusal can't come from a missing file.
    testsupport::WriteFile(path + "cd", "a directory structure");
    EXPECT_FALSE(database::CheckDatabaseFromPath(path + "cd", Context(), db.prompter));
    EXPECT_EQ(db.prompter.texts(),
              std::vector<std::string>{path + "cd is either a backup database or an old database "
                                              "that is no longer valid."});
}

TEST_F(OpenDatabaseTest, ABackupCopyCannotBeOpenedByPath) {
    const std::string path = db.databasePath("stock");
    db.makeDatabase(session::Kind::FileContents, path,
                    DatabaseContents().listing(Installation::Entries(1)).withDatabaseCopy());
    // The copy lies on disk beside its database, but it is refused before any self-check window
    // opens.
    EXPECT_FALSE(database::CheckDatabaseFromPath(path + "~", Context(), db.prompter));
    EXPECT_TRUE(db.prompter.sawText(
        path + "~ is either a backup database or an old database that is no longer valid."));
    EXPECT_TRUE(captions.empty());
}

// Its record spoilt since start-up: the index is named damaged, with its copy offered as start-up
// offers it, not the database taken for one the index does not know.
TEST_F(OpenDatabaseTest, ASpoiltRecordNamesTheIndexAndOffersItsCopy) {
    const std::string path = db.databasePath("stock");
    db.makeDatabase(session::Kind::FileContents, path,
                    DatabaseContents().listing(Installation::Entries(1)));
    db.spoilIndexRecord(path);
    // The expected question is built by the session's own function once the record is spoilt, so
    // the test compares the whole text without repeating its wording.
    const std::string question =
        session::DatabaseIndexRepairUnder(db.indexPath, db.key, crypto::IndexIv()).question;
    db.prompter.clear();
    // With No the copy is not put back, so the index is still spoilt for the second half of the
    // test.
    db.prompter.queue(ui::Answer::No);
    EXPECT_FALSE(database::CheckDatabaseFromPath(path, Context(), db.prompter));
    EXPECT_EQ(db.prompter.texts(), std::vector<std::string>{question});
    EXPECT_TRUE(captions.empty());

    // Chosen in the dialog, its self-check gives no verdict and leaves the naming to the open.
    db.prompter.clear();
    // Intact here means only that there is nothing to report: the status text stays empty and the
    // integrity icon hidden.
    EXPECT_EQ(database::CheckChosenDatabase(path, Context()), SelfCheckResult::Intact);
    EXPECT_EQ(window->text(ui::progress_ids::kStatus), "");
    EXPECT_EQ(db.frame.m_showDbIntegrityIcon, 0);
    EXPECT_TRUE(db.prompter.texts().empty());
}

// A complete system is offered only with the whole records of every component after its own,
// each named by its path and letter: the components a cut-short creation left ("cut"), followed
// by databases of the later kinds, are none, and one whose record is spoilt ("sp") can't be
// checked. A complete system's components are offered only inside it, never as databases of
// their own kinds, whether it is whole, cut short or has a spoilt record among them.
TEST(DatabasesOfKindTest, ListsTheRegisteredDatabasesOfEachKind) {
    using session::Kind;
    const auto record = [](const std::string& path, std::optional<char> digit,
                           const std::string& kind) {
        return crypto::FormatDatabaseIndexRecord(path, digit, kind, platform::FileTime{},
                                                 std::string(32, '0'));
    };
    // Overwrites 16 of the digest's 32 characters with as many other bytes. The record keeps its
    // length, and its path and letter stay readable, so only its content is spoilt.
    std::string spoilt = record("/db/spD", {}, "D");
    spoilt.replace(spoilt.find(std::string(32, '0')), 16,
                   "\x93\x01q\xEE\x7F\x05\xC4\x11zz\x80\x02=\x1B\xF0\x9A");
    // The order matters, since a system's components are looked for after its own record.
    // "/db/all" is followed by its D, P, R and S. "/db/cut" has only D and P: the next two records
    // are "/db/reg" and "/db/svc", not "/db/cutR" and "/db/cutS".
    const std::string index =
        record("/db/files", '0', "3") + record("/db/dirs", {}, "D") + record("/db/all", '1', "4") +
        record("/db/allD", {}, "D") + record("/db/allP", {}, "P") + record("/db/allR", {}, "R") +
        record("/db/allS", {}, "S") + record("/db/perms", {}, "P") + record("/db/cut", '0', "5") +
        record("/db/cutD", {}, "D") + record("/db/cutP", {}, "P") + record("/db/reg", {}, "R") +
        record("/db/svc", {}, "S") + record("/db/sp", '0', "6") + spoilt +
        record("/db/spP", {}, "P") + record("/db/spR", {}, "R") + record("/db/spS", {}, "S");
    using List = std::vector<std::string>;
    // The file-contents list takes in the systems' own records too, so "/db/cut" and "/db/sp" can
    // be chosen here although they are missing from the complete systems below.
    EXPECT_EQ(database::DatabasesOfKind(index, Kind::FileContents),
              (List{"/db/files", "/db/all", "/db/cut", "/db/sp"}));
    EXPECT_EQ(database::DatabasesOfKind(index, Kind::DirectoryStructure), (List{"/db/dirs"}));
    EXPECT_EQ(database::DatabasesOfKind(index, Kind::Permissions), (List{"/db/perms"}));
    EXPECT_EQ(database::DatabasesOfKind(index, Kind::Registry), (List{"/db/reg"}));
    EXPECT_EQ(database::DatabasesOfKind(index, Kind::CompleteSystem), (List{"/db/all"}));
    EXPECT_EQ(database::DatabasesOfKind(index, Kind::Services), (List{"/db/svc"}));
    EXPECT_EQ(database::DigestDigitOf(index, "/db/all"), '1');
    // A directory-structure record holds no digest digit, and the lookup says so with an empty
    // optional rather than a default.
    EXPECT_EQ(database::DigestDigitOf(index, "/db/dirs"), std::nullopt);
    EXPECT_EQ(session::KindRow(Kind::FileContents).openTitle, "Open Database");
    EXPECT_EQ(session::KindRow(Kind::Services).openHelpTopic, "selectcheck.html");
}

} // namespace
