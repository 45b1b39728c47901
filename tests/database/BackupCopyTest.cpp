/*
 * Checks how a backup copy's name is derived from a database path and its settings, then makes,
 * restores and removes real copies in a temporary directory. The settings come from two helpers,
 * one building on the other, so a case states just what differs. The file tests compare contents
 * as well as return values, because a refused call must also leave the database as it was.
 */
#include "database/BackupCopy.h"

#include "support/FixtureTree.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <unistd.h>

using database::BackupCopyName;
using database::BackupCopySettings;

namespace {

BackupCopySettings Beside(const std::string& character = "~") {
    BackupCopySettings settings;
    settings.keepCopies = true;
    settings.character = character;
    return settings;
}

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
    // The character goes before the last dot of the file name alone: stock.old.dat splits into
    // stock.old and .dat, giving stock.old~.dat.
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
}

TEST(BackupCopyNameTest, RefusesCharactersThatWouldNameAnotherFile) {
    // The explicit length 2 keeps the NUL in the string; without it the constructor would stop
    // there and test a plain "x".
    const std::string refused[] = {"",  "/", ".", "..", "a/b", "D",
                                   "P", "R", "S", "d",  "a",   std::string("x\0", 2)};
    for (const std::string& character : refused)
        EXPECT_FALSE(BackupCopyName("/DB/mydb", Beside(character))) << character;
    // Case and length both count: "s" passes where "S" is refused, and "DP" passes though neither
    // letter does alone.
    EXPECT_TRUE(BackupCopyName("/DB/mydb", Beside("s")));
    EXPECT_TRUE(BackupCopyName("/DB/mydb", Beside("DP")));
}

TEST(BackupCopyTest, CopiesTheStoredBytesAndRestoresThem) {
    testsupport::TempDir dir;
    const std::string db = dir.file("stock.dat");
    testsupport::WriteFile(db, "encrypted bytes");

    BackupCopySettings off = Beside();
    off.keepCopies = false;
    EXPECT_FALSE(database::MakeBackupCopy(db, off));
    EXPECT_NE(::access(dir.file("stock~.dat").c_str(), F_OK), 0);

    ASSERT_TRUE(database::MakeBackupCopy(db, Beside()));
    EXPECT_EQ(testsupport::ReadFile(dir.file("stock~.dat")), "encrypted bytes");

    // Different contents here prove that the bytes read back after the restore came from the copy.
    testsupport::WriteFile(db, "damaged");
    database::RestoreFromBackupCopy(dir.file("stock~.dat"), db);
    EXPECT_EQ(testsupport::ReadFile(db), "encrypted bytes");

    // The second removal returns false because the first already took the copy away.
    EXPECT_TRUE(database::RemoveBackupCopy(db, Beside()));
    EXPECT_FALSE(database::RemoveBackupCopy(db, Beside()));
    EXPECT_EQ(testsupport::ReadFile(db), "encrypted bytes");
}

TEST(BackupCopyTest, NeverCopiesADatabaseOntoItself) {
    testsupport::TempDir dir;
    const std::string db = dir.file("mydb");
    testsupport::WriteFile(db, "stored");
    // The copy's name already is the database under another name.
    ASSERT_EQ(::link(db.c_str(), dir.file("mydb~").c_str()), 0);
    // Both names share one inode although the paths differ, so comparing strings would not reveal
    // it, and truncating the copy for writing would empty the database.
    EXPECT_FALSE(database::MakeBackupCopy(db, Beside()));
    EXPECT_FALSE(database::RemoveBackupCopy(db, Beside()));
    EXPECT_EQ(testsupport::ReadFile(db), "stored");
}

} // namespace
