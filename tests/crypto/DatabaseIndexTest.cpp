#include "crypto/DatabaseIndex.h"

#include "crypto/PreparedCommit.h"
#include "crypto/StorePaths.h"
#include "crypto/StoreTestSupport.h"
#include "platform/FileError.h"
#include "platform/RecordText.h"
#include "support/FixtureTree.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"
#include "ui/DamagedFile.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace crypto;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

const FileKey kKey = storetest::KeyFrom(11);
const std::string kDel = "\x7F";

class DatabaseIndexTest : public ::testing::Test {
protected:
    DatabaseIndexAccess access() {
        return DatabaseIndexAccess{DatabaseIndexPath(paths), kKey, IndexIv(),
                                   CallFor(kDatabaseWorkDecryptFile, &prompter)};
    }
    void storeIndex(const std::string& text) {
        EncryptFromMemory(DatabaseIndexPath(paths), text, kKey, IndexIv());
    }
    std::string index() {
        return DecryptBytes(ReadFile(DatabaseIndexPath(paths)), kKey, IndexIv());
    }
    std::string db(const std::string& name) {
        const std::string path = dir.file(name);
        WriteFile(path, "stored bytes of " + name);
        return path;
    }

    testsupport::TempDir dir;
    InstallationPaths paths{dir.path(), dir.path(), dir.path()};
    testsupport::ScriptedPrompter prompter;
};

const std::string kOldSeal(32, 'e');

std::string Record(const std::string& first, const std::string& kind,
                   const std::string& rest = "1" + kDel + "2" + kDel + kOldSeal + kDel) {
    return first + kDel + kind + kDel + rest + "\n";
}

} // namespace

TEST_F(DatabaseIndexTest, ResealAndLastCheckedTouchOnlyTheExactRecord) {
    const std::string sales = db("sales"), sales2 = db("sales2"), cs = db("cs");
    const std::string salesLine = Record(sales + "*2", "7");
    const std::string sales2Line = Record(
        sales2 + "*0", "8", "1" + kDel + "2" + kDel + "s2" + kDel + "-5" + kDel + "6" + kDel);
    const std::string csLine = Record(cs + "*1", "9");
    const std::string csComponent = Record(cs + "D", "D");
    storeIndex(salesLine + sales2Line + csLine + csComponent);

    UpdateDatabaseIndexDigest(access(), sales);
    const std::string salesSealed =
        Record(sales + "*2", "7", "1" + kDel + "2" + kDel + SealOfFile(sales) + kDel);
    EXPECT_EQ(index(), salesSealed + sales2Line + csLine + csComponent);

    UpdateDatabaseIndexDigest(access(), cs); // the main record, not the component
    const std::string csSealed =
        Record(cs + "*1", "9", "1" + kDel + "2" + kDel + SealOfFile(cs) + kDel);
    EXPECT_EQ(index(), salesSealed + sales2Line + csSealed + csComponent);

    // Seven fields keep fields 6 and 7 through a re-seal.
    UpdateDatabaseIndexDigest(access(), sales2);
    const std::string sales2Sealed =
        Record(sales2 + "*0", "8",
               "1" + kDel + "2" + kDel + SealOfFile(sales2) + kDel + "-5" + kDel + "6" + kDel);
    EXPECT_EQ(index(), salesSealed + sales2Sealed + csSealed + csComponent);

    // A time half of 2^31 or more is written negative and reads back to the same bits.
    const platform::FileTime when = platform::FileTime::FromHalves(0x80000001u, 0xFFFFFFFFu);
    UpdateDatabaseIndexLastChecked(access(), sales, when);
    UpdateDatabaseIndexLastChecked(access(), sales, when);
    const auto record = FindDatabaseIndexRecord(access(), sales);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->lastChecked, when);
    EXPECT_EQ(record->digestDigit, '2');
    EXPECT_EQ(record->backupNumber(), 7);
    EXPECT_EQ(index(), salesSealed.substr(0, salesSealed.size() - 1) + "-2147483647" + kDel + "-1" +
                           kDel + "\n" + sales2Sealed + csSealed + csComponent);
    EXPECT_TRUE(prompter.shown().empty());
}

// A record that has a sixth field but no seventh is resealed like any other, and keeps that field.
TEST_F(DatabaseIndexTest, ASixthFieldWithoutASeventhIsKeptThroughAReseal) {
    const std::string sales = db("sales");
    storeIndex(Record(sales + "*0", "8", "1" + kDel + "2" + kDel + kOldSeal + kDel + "-5" + kDel));
    UpdateDatabaseIndexDigest(access(), sales);
    EXPECT_EQ(index(), Record(sales + "*0", "8",
                              "1" + kDel + "2" + kDel + SealOfFile(sales) + kDel + "-5" + kDel));
}

TEST_F(DatabaseIndexTest, RewritesKeepLongMalformedAndBlankFirstLines) {
    const std::string longDb = db(std::string(200, 'n'));
    const std::string longPath = longDb + "/" + std::string(500, 'p'); // a 700-byte record
    const std::string longLine = Record(longPath + "*3", "12");
    ASSERT_GT(longLine.size(), 700u);
    const std::string malformed = "no separators at all\r\n";
    const std::string other = db("other");
    storeIndex(longLine + malformed + " blank first" + kDel + "D" + kDel + "\n" +
               Record(other, "P"));

    UpdateDatabaseIndexDigest(access(), other);
    EXPECT_EQ(index(), longLine + malformed + " blank first" + kDel + "D" + kDel + "\n" +
                           Record(other, "P", "1" + kDel + "2" + kDel + SealOfFile(other) + kDel));
    EXPECT_EQ(FindDatabaseIndexRecord(access(), longPath)->path, longPath);
    EXPECT_FALSE(FindDatabaseIndexRecord(index(), longPath.substr(0, 600)));
}

TEST_F(DatabaseIndexTest, SealStatesAndFailures) {
    const std::string sales = db("sales");
    const DatabaseIndexAccess a = access();
    AppendDatabaseIndexRecord(
        a, FormatDatabaseIndexRecord(sales, '0', "3", platform::FileTime{5}, SealOfFile(sales)));
    EXPECT_EQ(VerifyDatabaseSeal(a, sales), SealState::Match);
    WriteFile(sales, "changed outside");
    EXPECT_EQ(VerifyDatabaseSeal(a, sales), SealState::Changed);
    EXPECT_EQ(VerifyDatabaseSeal(a, sales + "2"), SealState::NoRecord);

    // The stored database is gone: the re-seal fails and the stored index stays as it was.
    const std::string before = ReadFile(DatabaseIndexPath(paths));
    ::unlink(sales.c_str());
    EXPECT_THROW(UpdateDatabaseIndexDigest(a, sales), platform::FileError);
    EXPECT_EQ(ReadFile(DatabaseIndexPath(paths)), before);

    RemoveDatabaseIndexRecord(a, sales);
    EXPECT_EQ(index(), "");

    // A missing index: the list view's message, then an empty index.
    ::unlink(DatabaseIndexPath(paths).c_str());
    UpdateDatabaseIndexLastChecked(a, sales);
    EXPECT_TRUE(prompter.sawText(MissingFileMessage("LVDN")));
    EXPECT_EQ(ReadFile(DatabaseIndexPath(paths)), "");
}

TEST_F(DatabaseIndexTest, AnUnreadableIndexIsNeverReplacedByAnEmptyOne) {
    const std::string broken = std::string(40, 'x'); // not whole blocks
    WriteFile(DatabaseIndexPath(paths), broken);
    EXPECT_THROW(UpdateDatabaseIndexDigest(access(), db("sales")), platform::FileError);
    EXPECT_EQ(ReadFile(DatabaseIndexPath(paths)), broken);
    EXPECT_TRUE(prompter.shown().empty());
}

TEST_F(DatabaseIndexTest, EveryChangeLeavesTheCopyEqualToTheIndex) {
    const std::string sales = db("sales"), stock = db("stock");
    const std::string indexPath = DatabaseIndexPath(paths);
    const std::string copyPath = dir.file("Database Index Copy");
    ASSERT_EQ(DatabaseIndexCopyPath(indexPath), copyPath);
    storeIndex(""); // as installed
    const DatabaseIndexAccess a = access();
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"append",
         [&] {
             AppendDatabaseIndexRecord(
                 a, FormatDatabaseIndexRecord(sales, '0', "3", platform::FileTime{5}, kOldSeal));
         }},
        {"second append",
         [&] {
             AppendDatabaseIndexRecord(
                 a, FormatDatabaseIndexRecord(stock, {}, "D", platform::FileTime{6}, kOldSeal));
         }},
        {"reseal", [&] { UpdateDatabaseIndexDigest(a, sales); }},
        {"last checked", [&] { UpdateDatabaseIndexLastChecked(a, stock); }},
        {"removal", [&] { RemoveDatabaseIndexRecord(a, sales); }},
    };
    for (const auto& [what, change] : changes) {
        change();
        EXPECT_EQ(ReadFile(copyPath), ReadFile(indexPath)) << what;
    }
    ASSERT_TRUE(FindDatabaseIndexRecord(a, stock));

    // A damaged index is replaced by its copy whole.
    const std::string good = ReadFile(indexPath);
    WriteFile(indexPath, good.substr(0, 16));
    PutBackDatabaseIndexCopy(indexPath);
    EXPECT_EQ(ReadFile(indexPath), good);

    // An index lost meanwhile is made anew, but never over the copy of what it held.
    ::unlink(indexPath.c_str());
    UpdateDatabaseIndexLastChecked(a, stock);
    EXPECT_TRUE(prompter.sawText(MissingFileMessage("LVDN")));
    EXPECT_EQ(ReadFile(indexPath), "");
    EXPECT_EQ(ReadFile(copyPath), good);
}

// A record is taken only when every field reads as what it holds: garbage is never data.
TEST_F(DatabaseIndexTest, ARecordThatDoesNotReadWholeIsNoRecord) {
    const std::string whole = Record("/db/a*2", "12");
    EXPECT_EQ(ParseDatabaseIndexRecord(whole)->backupNumber(), 12);
    for (const std::string& garbage :
         {Record("/db/a*2", "1x"), Record("/db/a*2", "12", "1" + kDel + "2" + kDel + "seal" + kDel),
          Record("/db/a*2", "12", "1" + kDel + "2q" + kDel + kOldSeal + kDel),
          Record("/db/a", "Dx"), Record("\x93\x01b/a*2", "12")}) {
        EXPECT_FALSE(ParseDatabaseIndexRecord(garbage)) << garbage;
        EXPECT_FALSE(FindDatabaseIndexRecord(garbage, "/db/a")) << garbage;
    }
}

// A path is stored as text: a name that is not UTF-8 is written escaped and found again by its
// bytes, and a path field that is not UTF-8 is what a spoilt cipher block leaves, never a record.
TEST_F(DatabaseIndexTest, PathsAreStoredAsTextAndAnythingElseIsNoRecord) {
    const std::string latin = "/db/caf\xE9 \xFF";
    const std::string line =
        FormatDatabaseIndexRecord(latin, '1', "4", platform::FileTime{7}, kOldSeal);
    EXPECT_TRUE(platform::IsStoredText(line)) << line;
    EXPECT_EQ(ParseDatabaseIndexRecord(line)->path, latin);
    EXPECT_TRUE(LineIsRecordOf(line, latin));
    EXPECT_EQ(FindDatabaseIndexRecord(line, latin)->digestDigit, '1');
    EXPECT_FALSE(ParseDatabaseIndexRecord(Record(latin + "*1", "4")));
    EXPECT_FALSE(ParseDatabaseIndexRecord(Record("/db/\xC3\x28", "D")));
}

// A flipped bit in the stored index spoils the cipher block it lies in: wherever that block falls,
// a path field among them, the index no longer reads whole, so the password screen offers its
// copy rather than a database silently dropping out of every list.
TEST_F(DatabaseIndexTest, NoFlippedBitLeavesAnIndexThatReadsWholeButOtherwise) {
    std::string text;
    for (const std::string name : {"accounts-and-ledgers-of-the-northern-office",
                                   "personnel-records-kept-since-the-first-year-2"})
        text += FormatDatabaseIndexRecord("/srv/stored/" + name, '2', "3", platform::FileTime{9},
                                          kOldSeal) +
                FormatDatabaseIndexRecord("/srv/stored/" + name + "/tree", {}, "D",
                                          platform::FileTime{9}, kOldSeal);
    const std::string stored = EncryptBytes(text, kKey, IndexIv());
    int readWhole = 0;
    for (size_t byte = 0; byte < stored.size(); ++byte)
        for (int bit = 0; bit < 8; ++bit) {
            std::string flipped = stored;
            flipped[byte] = static_cast<char>(flipped[byte] ^ (1 << bit));
            std::string read;
            try {
                read = DecryptBytes(flipped, kKey, IndexIv());
            } catch (const platform::FileError&) {
                continue; // refused whole
            }
            if (read != text && DatabaseIndexReadsWhole(read))
                ++readWhole;
        }
    EXPECT_EQ(readWhole, 0);
}

// The copy is the last index that read whole, with every change made since: while the index holds
// a line that does not read whole, or has lost a record the copy holds (cut short where a line
// ends, it still reads whole), the copy never takes it over; it takes each change itself, stored
// at once or by a commit, so putting it back gives up only what the damage took.
TEST_F(DatabaseIndexTest, ACopyBesideADamagedIndexTakesItsChangesButNeverItsDamage) {
    const std::string sales = db("sales"), stock = db("stock");
    const std::string indexPath = DatabaseIndexPath(paths);
    const std::string copyPath = DatabaseIndexCopyPath(indexPath);
    const auto copy = [&] { return DecryptBytes(ReadFile(copyPath), kKey, IndexIv()); };
    const std::string stockRecord =
        FormatDatabaseIndexRecord(stock, {}, "D", platform::FileTime{6}, kOldSeal);
    const struct {
        const char* damage;
        std::function<void()> spoil;
    } damages[] = {
        // Byte 5 flipped: the first record's first block decrypts to garbage.
        {"a spoilt line",
         [&] {
             std::string damaged = ReadFile(indexPath);
             damaged[5] = static_cast<char>(damaged[5] ^ 0x20);
             WriteFile(indexPath, damaged);
         }},
        // The garbage a flip leaves can begin with a blank, a line no rewrite may drop.
        {"a blank-first line",
         [&] { storeIndex(" " + index().substr(1)); }},
        // The last record cut off where a line ends, at the end of a cipher block.
        {"a lost record", [&] { storeIndex(index().substr(0, index().size() - stockRecord.size())); }},
    };
    for (const auto& d : damages) {
        storeIndex(""); // as installed
        ::unlink(copyPath.c_str());
        AppendDatabaseIndexRecord(
            access(), FormatDatabaseIndexRecord(sales, '0', "3", platform::FileTime{5}, kOldSeal));
        AppendDatabaseIndexRecord(access(), stockRecord);
        ASSERT_EQ(copy(), index()) << d.damage;
        d.spoil();

        UpdateDatabaseIndexLastChecked(access(), stock, platform::FileTime{9});
        AppendDatabaseIndexRecord(access(), Record("/db/new", "D"));
        {
            PreparedCommit commit(paths.backupFolder);
            commit.plan({indexPath});
            PrepareDatabaseIndexReseal(access(), stock, commit);
            commit.commit();
        }
        const std::string kept = copy();
        EXPECT_TRUE(DatabaseIndexReadsWhole(kept)) << d.damage;
        ASSERT_TRUE(FindDatabaseIndexRecord(kept, sales)) << d.damage;
        const auto stockNow = FindDatabaseIndexRecord(kept, stock);
        ASSERT_TRUE(stockNow) << d.damage;
        EXPECT_EQ(stockNow->seal, SealOfFile(stock)) << d.damage;
        EXPECT_EQ(stockNow->lastChecked, platform::FileTime{9}) << d.damage;
        EXPECT_TRUE(FindDatabaseIndexRecord(kept, "/db/new")) << d.damage;

        PutBackDatabaseIndexCopy(indexPath);
        EXPECT_EQ(index(), kept) << d.damage;
    }
}

// A commit still pending (its new index could not take its place yet) is finished before a record
// is added or removed, so the next start does not put the older index back over the change.
TEST_F(DatabaseIndexTest, AChangeAfterACommitLeftPendingKeepsBoth) {
    const std::string pending = Record("/db/pending", "D");
    const struct {
        const char* change;
        std::function<void()> run;
        std::string expected;
    } cases[] = {
        {"record added", [&] { AppendDatabaseIndexRecord(access(), Record("/db/new", "D")); },
         Record("/db/old", "D") + pending + Record("/db/new", "D")},
        {"record removed", [&] { RemoveDatabaseIndexRecord(access(), "/db/old"); }, pending},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        storeIndex(Record("/db/old", "D"));
        const std::string indexPath = DatabaseIndexPath(paths);
        EncryptFromMemory(PreparedCommit::preparedPath(indexPath), Record("/db/old", "D") + pending,
                          kKey, IndexIv());
        WriteFile(CommitJournalPath(paths.backupFolder), "commit\n" + indexPath + "\n");

        c.run();
        CompletePendingCommit(paths); // the next start
        EXPECT_EQ(index(), c.expected);
    }
}
