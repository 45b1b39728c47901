/*
 * Exercises CreateDatabasePass, which either registers a new database and makes its files or
 * refuses the request. Each test sets up an Installation with its index and folders, runs the
 * pass, and then compares the outcome, the prompter's texts, the index and the files on disk.
 * Refusals cover bad names and locations, and names that clash with a record, with another
 * database's attached files or backup copies, or with a file that merely lies there. Several tests
 * create one database first, because the request under test must meet its record and its files.
 */
#include "database/CreateDatabase.h"

#include "crypto/StorePaths.h"
#include "platform/FileTime.h"
#include "platform/RecordText.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using database::CreateDatabasePass;
using database::NewDatabaseRequest;
using testsupport::Installation;

namespace {

// The digit matters for file contents databases, whose record path ends in "*" and the digit, such
// as "stock*3"; a permissions database is recorded under its plain path.
NewDatabaseRequest Request(const std::string& location, const std::string& name,
                           session::Kind kind = session::Kind::FileContents, char digit = '0') {
    return NewDatabaseRequest{location, name, kind, digit};
}

bool Exists(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling symbolic link counts as existing. Any failure of
    // the call, not only a missing file, counts as absent.
    return ::lstat(path.c_str(), &st) == 0;
}

TEST(CreateDatabaseTest, RefusedNamesLeaveNothingBehind) {
    Installation inst;
    // Three kinds of obstacle are laid out: "plain" is a file without a record, "stock" and "mD"
    // are records without files. The cases below meet each of them.
    testsupport::WriteFile(inst.databasePath("plain"), "not a database");
    inst.writeIndex(Installation::Record(inst.databasePath("stock") + "*0", "3") +
                    Installation::Record(inst.databasePath("mD"), "D"));
    // Taken once and compared after the whole table, so anything left behind by any single refusal
    // shows up at the end.
    const std::string before = inst.indexText();
    const std::vector<std::string> filesBefore = inst.files();
    const std::string forbidden = "The name of the database should not contain \\/:*?\"<>|";
    const std::string tooLong = "The name of the database plus the location for the database must "
                                "total less than 260 characters.";
    const std::string folder = inst.databaseFolder;
    // A name that fills the 260 characters together with the location.
    const std::string longName(database::kMaxPathLength - folder.size(), 'n');

    struct Case {
        std::string location, name;
        std::vector<std::string> messages;
        bool clearName, clearLocation;
    };
    std::vector<Case> cases;
    // One case for each character, placed in the middle of the name. The last three are not listed
    // in the message but get the same one: 0x7F closes a field of an index record and CR LF ends
    // the record, so a name holding them would break the index apart.
    for (const char c : std::string("\\/:*?\"<>|\x7F\r\n"))
        cases.push_back({folder, std::string("db") + c + "x", {forbidden}, true, false});
    // Neither entry is cleared for a name that is too long or a location that is not valid, so
    // what was typed can be corrected. A forbidden character clears the name alone, and a name
    // already taken clears both.
    cases.push_back({folder, longName, {tooLong}, false, false});
    cases.push_back(
        {folder + "/missing", "x", {folder + "/missing  is not a valid location."}, false, false});
    cases.push_back({"relative", "x", {"relative  is not a valid location."}, false, false});
    // The location exists but is a file, not a folder, and gets the same message as a missing one.
    cases.push_back({inst.databasePath("plain"),
                     "x",
                     {inst.databasePath("plain") + "  is not a valid location."},
                     false,
                     false});
    // An empty entry is refused without a message and without clearing anything.
    cases.push_back({"", "x", {}, false, false});
    cases.push_back({folder, "", {}, false, false});
    // The record reads "stock*0", so the "*" and the digit must be left out before the paths are
    // compared.
    cases.push_back({folder,
                     "stock",
                     {inst.databasePath("stock") + "  is the name of an existing database."},
                     true,
                     true});
    // A name beside another database's names the one in the way.
    cases.push_back({folder + "/",
                     "stockBn",
                     {inst.databasePath("stockBn") +
                      "  can't be used: it would share file names with the existing database " +
                      inst.databasePath("stock") + "."},
                     true,
                     true});
    // The clash the other way round: the registered "mD" has the name that a component file of the
    // new "m" would have. It is refused although "m" is requested as a file contents database,
    // which has no such component.
    cases.push_back({folder,
                     "m",
                     {inst.databasePath("m") +
                      "  can't be used: it would share file names with the existing database " +
                      inst.databasePath("mD") + "."},
                     true,
                     true});
    // No record mentions this file; it is found on disk and must not be overwritten.
    cases.push_back({folder,
                     "plain",
                     {"The file " + inst.databasePath("plain") + " already exists."},
                     true,
                     true});

    for (const Case& c : cases) {
        // The installation is shared by all cases, so the texts of the case before have to be
        // dropped first.
        inst.prompter.clear();
        const auto outcome = CreateDatabasePass(Request(c.location, c.name), inst.openDatabase(),
                                                inst.store(), inst.settings);
        const std::vector<std::string> shown = inst.prompter.texts();
        const std::string label = c.location + " | " + c.name;
        EXPECT_FALSE(outcome.created) << label;
        EXPECT_EQ(shown, c.messages) << label;
        EXPECT_EQ(outcome.clearName, c.clearName) << label;
        EXPECT_EQ(outcome.clearLocation, c.clearLocation) << label;
    }
    EXPECT_EQ(inst.indexText(), before);
    EXPECT_EQ(inst.files(), filesBefore);
}

TEST(CreateDatabaseTest, LengthLimitCountsLocationAndNameAsTyped) {
    Installation inst;
    const std::string folder = inst.databaseFolder;
    // One character shorter than the refused name above: location and name come to 259. The slash
    // that joins them is not counted, so the finished path is 260 characters long and still
    // accepted.
    const std::string name(database::kMaxPathLength - 1 - folder.size(), 'n');
    const auto outcome =
        CreateDatabasePass(Request(folder, name), inst.openDatabase(), inst.store(), inst.settings);
    EXPECT_TRUE(outcome.created);
    EXPECT_EQ(outcome.databasePath, folder + "/" + name);
    EXPECT_TRUE(inst.prompter.texts().empty());
}

TEST(CreateDatabaseTest, FileContentsDatabaseGetsRecordBackupStoreAndEmptyFile) {
    Installation inst;
    // A record that is already there, so the test can see that the new one is added after it and
    // does not replace it.
    inst.writeIndex(Installation::Record(inst.databasePath("other"), "R"));
    // Taken before the pass, as a lower bound for the creation time in the record.
    const platform::FileTime before = platform::FileTimeNow();
    const auto outcome =
        CreateDatabasePass(Request(inst.databaseFolder, "stock", session::Kind::FileContents, '3'),
                           inst.openDatabase(), inst.store(), inst.settings);
    ASSERT_TRUE(outcome.created);
    EXPECT_TRUE(inst.prompter.texts().empty());
    // The number is reported in the outcome, kept in the setting and used in the names of both
    // backup store files, and all of these must agree.
    EXPECT_EQ(outcome.backupNumber, 6);
    EXPECT_EQ(inst.config("Backup\\Backup Database Index"), "6");

    const std::vector<std::string> lines = testsupport::Lines(inst.indexText());
    ASSERT_EQ(lines.size(), 2u);
    // The fields are the path with its digit, the backup number, the two halves of the creation
    // time and the seal. The 0x7F at the end of the line closes the fifth field and does not start
    // an empty sixth.
    const std::vector<std::string_view> fields = platform::SplitFields(lines[1]);
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_EQ(fields[0], inst.databasePath("stock") + "*3");
    EXPECT_EQ(fields[1], "6");
    const auto high = platform::ParseFileTimeHalf(fields[2]);
    const auto low = platform::ParseFileTimeHalf(fields[3]);
    ASSERT_TRUE(high && low);
    // The time is stored as two separate halves, high before low; they must be joined again before
    // it can be compared.
    EXPECT_GE(platform::FileTime::FromHalves(*high, *low).value, before.value);
    EXPECT_EQ(fields[4], "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(lines[1].back(), '\x7F');

    EXPECT_EQ(testsupport::ReadFile(inst.databasePath("stock")), "");
    EXPECT_EQ(testsupport::ReadFile(inst.backupFolder + "Backup File 6"), "");
    EXPECT_EQ(testsupport::ReadFile(inst.backupFolder + "Backup Index 6"), "");
    // The pass also leaves the frame on the new database. An empty database counts as one page, so
    // the frame stands at page 1 of 1.
    EXPECT_EQ(inst.frame.m_databasePath, inst.databasePath("stock"));
    EXPECT_EQ(inst.frame.m_digestType, "3");
    EXPECT_EQ(inst.frame.m_currentPage, 1);
    EXPECT_EQ(inst.frame.m_pageCount, 1);
}

TEST(CreateDatabaseTest, PermissionsDatabaseHasKindLetterAndNoBackupStore) {
    Installation inst;
    const auto outcome =
        CreateDatabasePass(Request(inst.databaseFolder, "perms", session::Kind::Permissions),
                           inst.openDatabase(), inst.store(), inst.settings);
    ASSERT_TRUE(outcome.created);
    const std::string text = inst.indexText();
    EXPECT_EQ(platform::FieldAt(text, 0), inst.databasePath("perms"));
    // The second field holds the kind letter where a file contents record has its backup number.
    // That is how a reader of the index can tell that there is no backup store.
    EXPECT_EQ(platform::FieldAt(text, 1), "P");
    EXPECT_EQ(inst.config("Backup\\Backup Database Index"), "6");
    EXPECT_FALSE(Exists(inst.backupFolder + "Backup File 6"));
    EXPECT_FALSE(Exists(inst.backupFolder + "Backup Index 6"));
}

TEST(CreateDatabaseTest, CounterSkipsNumbersWhoseStoreExists) {
    Installation inst;
    // Each number is only half taken: 6 has a file but no index, 7 an index but no file. Either
    // half is enough to skip the number, so the first free one is 8; using 6 would have
    // overwritten the old copies.
    testsupport::WriteFile(inst.backupFolder + "Backup File 6", "old copies");
    testsupport::WriteFile(inst.backupFolder + "Backup Index 7", "old index");
    const auto outcome = CreateDatabasePass(Request(inst.databaseFolder, "stock"),
                                            inst.openDatabase(), inst.store(), inst.settings);
    ASSERT_TRUE(outcome.created);
    EXPECT_EQ(outcome.backupNumber, 8);
    EXPECT_EQ(platform::FieldAt(inst.indexText(), 1), "8");
    EXPECT_EQ(testsupport::ReadFile(inst.backupFolder + "Backup File 6"), "old copies");
    // The setting moves on to the number really used, past the skipped ones.
    EXPECT_EQ(inst.config("Backup\\Backup Database Index"), "8");
}

TEST(CreateDatabaseTest, ComparesRegisteredPathsExactlyAndGuardsAttachedNames) {
    Installation inst;
    // "stock2" begins with the name that is created first below, and "dirs" is a directory
    // structure whose lists take the suffixes "d", "a" and "Bn".
    inst.writeIndex(Installation::Record(inst.databasePath("stock2") + "*0", "6") +
                    Installation::Record(inst.databasePath("dirs"), "D"));
    // A name that merely begins another database's name is free.
    EXPECT_TRUE(CreateDatabasePass(Request(inst.databaseFolder, "stock"), inst.openDatabase(),
                                   inst.store(), inst.settings)
                    .created);
    // Names of files that belong to a registered database are not.
    for (const std::string name : {"dirsd", "dirsa", "dirsBn", "stockD", "stockS", "dir"}) {
        // "dir" is free because no suffix turns it into "dirs": the component letter is a capital
        // S and names are compared with case. "stockD" and "stockS" are refused because of the
        // "stock" registered just above, though a file contents database has no such files.
        const bool refused = name != "dir";
        const auto outcome = CreateDatabasePass(Request(inst.databaseFolder, name),
                                                inst.openDatabase(), inst.store(), inst.settings);
        EXPECT_EQ(outcome.created, !refused) << name;
        EXPECT_EQ(Exists(inst.databasePath(name)), !refused) << name;
    }
    // "dirs" + "a": a new "dir" does not collide, but "dirsa" was refused above; and a database
    // whose companion would be an existing database's file is refused too.
    EXPECT_FALSE(CreateDatabasePass(Request(inst.databaseFolder, "dirs"), inst.openDatabase(),
                                    inst.store(), inst.settings)
                     .created);
}

TEST(CreateDatabaseTest, NoNameTakesTheBackupCopyNameOfAnotherDatabase) {
    struct Case {
        const char* character; // Config1
        const char* first;
        const char* second;
        const char* refusal; // after the second path
        bool copiesInOneFolder = false;
    };
    // The first two rows ask for a name that an existing copy has; the others ask for a name whose
    // own copy would land on something. The copy character goes before an extension, so "s.d" is
    // copied to "s~.d", which is also the "d" list of "s~.". In the last row both databases are
    // called "stock" in different folders, and their copies would meet as "stock~" in the one
    // backup folder.
    const Case cases[] = {
        {"~", "pair", "pair~", "  is the name of the backup copy of the existing database "},
        {"2", "x", "x2", "  is the name of the backup copy of the existing database "},
        {"~", "pair~", "pair", "  can't be used: its backup copy "},
        {"~", "s~.", "s.d", "  can't be used: its backup copy "}, // onto an attached file
        {"~", "sub/stock", "stock", "  can't be used: its backup copy ", true}, // copy onto copy
    };
    for (const Case& c : cases) {
        // Each row needs its own installation, since the backup character and the copy folder
        // differ and the first database must be the only one registered.
        Installation inst;
        inst.setConfig(session::Setting::BackupCharacter, c.character);
        // With copies beside their databases, "sub/stock" and "stock" would not clash; only a
        // common folder brings their copies together. The folder "sub" must exist before the pass,
        // or its location would be refused.
        if (c.copiesInOneFolder) {
            inst.setConfig(session::Setting::BackupBesideDatabase, "0");
            inst.setConfig(session::Setting::BackupDatabaseFolder, inst.backupFolder);
            std::filesystem::create_directories(inst.databasePath("sub"));
        }
        const std::string first(c.first);
        // For "sub/stock" the slash is at 3, giving the folder "sub" and the name "stock". Without
        // a slash rfind returns npos, and npos + 1 wraps round to 0, so the substr below yields
        // the whole name.
        const size_t slash = first.rfind('/');
        const std::string folder = slash == std::string::npos
                                       ? inst.databaseFolder
                                       : inst.databasePath(first.substr(0, slash));
        ASSERT_TRUE(CreateDatabasePass(Request(folder, first.substr(slash + 1)),
                                       inst.openDatabase(), inst.store(), inst.settings)
                        .created)
            << c.first;
        // Read after the first creation, so the comparison below sees only what the second request
        // did.
        const std::string indexBefore = inst.indexText();
        inst.prompter.clear();
        const auto outcome = CreateDatabasePass(Request(inst.databaseFolder, c.second),
                                                inst.openDatabase(), inst.store(), inst.settings);
        EXPECT_FALSE(outcome.created) << c.second;
        EXPECT_TRUE(outcome.clearName && outcome.clearLocation);
        EXPECT_FALSE(Exists(inst.databasePath(c.second))) << c.second;
        EXPECT_EQ(inst.indexText(), indexBefore);
        ASSERT_EQ(inst.prompter.texts().size(), 1u) << c.second;
        // rfind with position 0 tests for a beginning, so the message is compared up to the
        // refusal text and the name that follows it is left open.
        EXPECT_EQ(inst.prompter.texts()[0].rfind(inst.databasePath(c.second) + c.refusal, 0), 0u)
            << inst.prompter.texts()[0];
    }
}

// A database is refused beside any file that its creation would make or, when it does not
// complete, remove: the files of a complete system's components, a directory structure's lists,
// and the backup copies' names of all its files (an earlier database's copy among them). The file
// stays as it was and nothing is registered; a name outside the family is no obstacle, nor is the
// family's name to a kind that has no such file.
TEST(CreateDatabaseTest, ADatabaseIsRefusedBesideAFileOfItsFamily) {
    struct Case {
        const char* existing;
        session::Kind kind = session::Kind::CompleteSystem;
        bool refused = true;
    };
    // The kind decides which names are in the way: "sysd" stops a directory structure, which has a
    // list of that name, but not a registry database. "sys~" stops every kind tried here, because
    // each has a backup copy of its main file.
    const Case cases[] = {
        {"sysD"},
        {"sysDd"},
        {"sysa"},
        {"sysBn"},
        {"sysP"},
        {"sysR"},
        {"sysS"},
        {"sysR~"},
        {"sys~"},
        {"sysBn~"},
        {"sys~", session::Kind::Registry},
        {"sys~", session::Kind::FileContents},
        {"sysd", session::Kind::DirectoryStructure},
        {"sysd~", session::Kind::DirectoryStructure},
        {"sysX", session::Kind::CompleteSystem, false},
        {"sysR", session::Kind::Services, false},
        {"sysd", session::Kind::Registry, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.existing);
        Installation inst;
        const std::string existing = inst.databasePath(c.existing);
        // The file is not in the index, so it can only be found by looking on disk for each name
        // of the family.
        testsupport::WriteFile(existing, "someone's notes");
        const std::string indexBefore = inst.indexText();
        const auto outcome = CreateDatabasePass(Request(inst.databaseFolder, "sys", c.kind),
                                                inst.openDatabase(), inst.store(), inst.settings);
        EXPECT_EQ(outcome.created, !c.refused);
        // Checked for the accepted rows as well: a creation that goes ahead must not touch a
        // neighbouring file either.
        EXPECT_EQ(testsupport::ReadFile(existing), "someone's notes");
        if (!c.refused)
            continue;
        // The message names the file that is in the way, not the database asked for.
        EXPECT_EQ(inst.prompter.texts(),
                  std::vector<std::string>{"The file " + existing + " already exists."});
        EXPECT_TRUE(outcome.clearName && outcome.clearLocation);
        EXPECT_FALSE(Exists(inst.databasePath("sys")));
        EXPECT_EQ(inst.indexText(), indexBefore);
    }
}

TEST(CreateDatabaseTest, UnreadableIndexIsNeverReplaced) {
    Installation inst;
    // An index that can't be read must not be taken for an empty one: writing the new record would
    // then replace the file and lose every record in it. So the pass has to stop before it writes
    // the index or makes the database file.
    testsupport::WriteFile(inst.indexPath, "seventeen bytes!!"); // not whole cipher blocks
    const auto outcome = CreateDatabasePass(Request(inst.databaseFolder, "stock"),
                                            inst.openDatabase(), inst.store(), inst.settings);
    EXPECT_FALSE(outcome.created);
    EXPECT_EQ(testsupport::ReadFile(inst.indexPath), "seventeen bytes!!");
    EXPECT_FALSE(Exists(inst.databasePath("stock")));
    // Only the number of messages is fixed here, not the wording.
    ASSERT_EQ(inst.prompter.texts().size(), 1u);
}

TEST(CreateDatabaseTest, MissingIndexIsReportedAndStartedAfresh) {
    Installation inst;
    ::unlink(inst.indexPath.c_str());
    // Unlike an unreadable index, a missing one holds no records to lose, so the pass reports it
    // and goes on; the new index then has the new record as its single line.
    const auto outcome = CreateDatabasePass(Request(inst.databaseFolder, "stock"),
                                            inst.openDatabase(), inst.store(), inst.settings);
    EXPECT_TRUE(outcome.created);
    EXPECT_TRUE(inst.prompter.sawText(
        "A required file does not exist!\n\nDarirudizi support reference code: CCDN"));
    EXPECT_EQ(testsupport::Lines(inst.indexText()).size(), 1u);
}

} // namespace
