/*
 * Checks how the name of a database's backup copy follows from its path and settings, and how that
 * copy is made, restored and removed. The naming tests work on strings alone, with settings built
 * by Beside and InFolder or read from settings held in memory. The file tests set up an
 * installation with a database and compare the bytes on disk around each call, so a write that
 * should have been refused shows up as changed contents.
 */
#include "store/BackupCopy.h"

#include "store/DatabaseAccess.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/MemorySettings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <unistd.h>

using testsupport::DatabaseContents;
using testsupport::Installation;

using store::BackupCopyName;
using store::BackupCopySettings;

namespace {

// Leaves besideDatabase at its default, which the name table relies on: its first rows expect the
// copy in the database's own folder.
BackupCopySettings Beside(const std::string& character = "~") {
    BackupCopySettings settings;
    settings.keepCopies = true;
    settings.character = character;
    return settings;
}

// Starts from Beside, so the two kinds of settings differ only in where the copy goes.
BackupCopySettings InFolder(const std::string& folder, const std::string& character = "~") {
    BackupCopySettings settings = Beside(character);
    settings.besideDatabase = false;
    settings.folder = folder;
    return settings;
}

TEST(BackupCopyNameTest, PutsTheCharacterIntoTheFileName) {
    struct Case {
        std::string path;
        BackupCopySettings settings;
        std::string expected;
    };
    // The character goes in front of the last dot of the file name: stock.old.dat splits into
    // stock.old and .dat and becomes stock.old~.dat. With a folder given, only the file name is
    // carried over, and a slash at the folder's end is not doubled.
    const Case cases[] = {
        {"/DB/mydb.dat", Beside(), "/DB/mydb~.dat"},
        {"/DB/stock.old.dat", Beside(), "/DB/stock.old~.dat"},
        {"/DB/mydb", Beside(), "/DB/mydb~"},
        {"/DB/.mydb", Beside(), "/DB/.mydb~"},       // a leading dot is no extension
        {"/my.dbs/mydb", Beside(), "/my.dbs/mydb~"}, // a dotted folder is left alone
        {"/DB/mydb", Beside("_bak"), "/DB/mydb_bak"},
        {"/DB/mydb", InFolder("/Copies"), "/Copies/mydb~"},
        {"/DB/mydb", InFolder("/Copies/"), "/Copies/mydb~"},
        {"/DB/mydb.dat", InFolder("/Copies"), "/Copies/mydb~.dat"},
        {"/DB/mydb", InFolder("/my.copies"), "/my.copies/mydb~"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BackupCopyName(c.path, c.settings).value_or("<none>"), c.expected) << c.path;
    // A folder that is no full path names nothing, so no copy is written or removed relative to
    // the folder the program happens to run from.
    for (const char* folder : {"*", "", "Copies", "./Copies"})
        EXPECT_FALSE(BackupCopyName("/DB/mydb", InFolder(folder))) << folder;
}

// The naming settings come through their defaults: the folder is read only when copies do not lie
// beside their databases.
TEST(BackupCopyNameTest, FollowsTheSettingsAsTheyRead) {
    using session::Setting;
    // A BackupEachDatabase of "2" has to read as switched on, not just "1".
    testsupport::MemorySettings inFolder{{Setting::BackupEachDatabase, "2"},
                                         {Setting::BackupCharacter, ""},
                                         {Setting::BackupBesideDatabase, "0"},
                                         {Setting::BackupDatabaseFolder, "/Copies"}};
    const BackupCopySettings copies = store::ReadBackupCopySettings(inFolder);
    EXPECT_TRUE(copies.keepCopies);
    EXPECT_EQ(BackupCopyName("/DB/mydb.dat", copies), "/Copies/mydb~.dat");

    // "x" is no valid answer for BackupBesideDatabase, and the copy is still expected beside the
    // database.
    testsupport::MemorySettings beside{{Setting::BackupEachDatabase, "0"},
                                       {Setting::BackupCharacter, "#"},
                                       {Setting::BackupBesideDatabase, "x"}};
    const BackupCopySettings besideCopies = store::ReadBackupCopySettings(beside);
    EXPECT_FALSE(besideCopies.keepCopies);
    // The name is built even with keepCopies off; the switch holds back the making of copies, not
    // their naming.
    EXPECT_EQ(BackupCopyName("/DB/mydb.dat", besideCopies), "/DB/mydb#.dat");
    // These settings hold no BackupDatabaseFolder, so a lookup of it would have nothing to find.
    EXPECT_EQ(beside.failedReads(), 0);
}

TEST(BackupCopyNameTest, RefusesCharactersThatWouldNameAnotherFile) {
    // The last entry is built with an explicit length, because a plain literal would end at its
    // null byte and test only "x".
    const std::string refused[] = {"",  "/", ".", "..", "a/b", "D",  "P",
                                   "R", "S", "d", "a",  "Bn",  "Dd", std::string("x\0", 2)};
    for (const std::string& character : refused)
        EXPECT_FALSE(BackupCopyName("/DB/mydb", Beside(character))) << character;
    // The refusal goes by the whole string and its case: "s" passes although "S" does not, and
    // "DP" passes although "D" and "P" are each refused alone.
    EXPECT_TRUE(BackupCopyName("/DB/mydb", Beside("s")));
    EXPECT_TRUE(BackupCopyName("/DB/mydb", Beside("DP")));
}

// The steps share one database and depend on their order, each starting from the files the one
// before left behind.
TEST(BackupCopyTest, CopiesTheSealedBytesAndRestoresThem) {
    Installation f;
    const std::string db = f.databasePath("stock.dat");
    const std::string copy = f.databasePath("stock~.dat");
    f.makeDatabase(session::Kind::FileContents, db,
                   DatabaseContents().listing(Installation::Entries(3)));
    const std::string sealed = testsupport::ReadFile(db);

    // With copies switched off the call reports false and leaves no file under the copy's name.
    BackupCopySettings off = Beside();
    off.keepCopies = false;
    EXPECT_FALSE(store::MakeBackupCopy(f.indexAccess(), db, off));
    EXPECT_NE(::access(copy.c_str(), F_OK), 0);

    ASSERT_TRUE(store::MakeBackupCopy(f.indexAccess(), db, Beside()));
    EXPECT_EQ(testsupport::ReadFile(copy), sealed);

    // A stored file that no longer matches its seal never renews the copy: emptied or changed.
    for (const std::string& damaged : {std::string(), sealed.substr(0, 16)}) {
        testsupport::WriteFile(db, damaged);
        EXPECT_FALSE(store::MakeBackupCopy(f.indexAccess(), db, Beside()));
        EXPECT_EQ(testsupport::ReadFile(copy), sealed);
    }
    // The database still holds the 16 bytes of the last damage here, so equal contents afterwards
    // can only have come from the copy.
    store::RestoreFromBackupCopy(copy, db);
    EXPECT_EQ(testsupport::ReadFile(db), sealed);

    // The first removal finds the copy and reports true, the second finds none and reports false;
    // neither may touch the database.
    EXPECT_TRUE(store::RemoveBackupCopy(db, Beside()));
    EXPECT_FALSE(store::RemoveBackupCopy(db, Beside()));
    EXPECT_EQ(testsupport::ReadFile(db), sealed);
}

TEST(BackupCopyTest, NeverCopiesOverADatabaseOrItself) {
    struct Case {
        const char* database;
        const char* character;
        const char* registered; // a database registered after the settings were chosen
        const char* victim;     // the file of it that the copy would overwrite
    };
    // In the last row s.d becomes s~.d, which is also the registered database "s~." with the
    // suffix "d". The victim has no record of its own there, so looking for the copy's name among
    // the registered paths would not be enough.
    const Case cases[] = {
        {"pair", "~", "pair~", "pair~"},
        {"x", "2", "x2", "x2"},
        {"s.d", "~", "s~.", "s~.d"}, // an attached file of a directory structure
    };
    for (const Case& c : cases) {
        Installation f;
        const std::string db = f.databasePath(c.database);
        const std::string victim = f.databasePath(c.victim);
        f.makeDatabase(session::Kind::FileContents, db,
                       DatabaseContents().listing(Installation::Entries(3)));
        // Only the record is added for the second database; the one file written for it is the
        // victim.
        f.appendIndexLine(crypto::FormatDatabaseIndexRecord(
            f.databasePath(c.registered), {}, "D", platform::FileTime{1}, std::string(32, 'a')));
        testsupport::WriteFile(victim, "another database's bytes");
        EXPECT_FALSE(store::MakeBackupCopy(f.indexAccess(), db, Beside(c.character))) << c.database;
        EXPECT_EQ(testsupport::ReadFile(victim), "another database's bytes") << c.database;
    }

    Installation f;
    const std::string db = f.databasePath("mydb");
    f.makeDatabase(session::Kind::FileContents, db,
                   DatabaseContents().listing(Installation::Entries(1)));
    const std::string stored = testsupport::ReadFile(db);
    // The copy's name already is the database under another name.
    ASSERT_EQ(::link(db.c_str(), f.databasePath("mydb~").c_str()), 0);
    // Both names lead to the same file, so writing the copy would write into the database it is
    // read from. Removal refuses such a name as well.
    EXPECT_FALSE(store::MakeBackupCopy(f.indexAccess(), db, Beside()));
    EXPECT_FALSE(store::RemoveBackupCopy(db, Beside()));
    EXPECT_EQ(testsupport::ReadFile(db), stored);
}

} // namespace
