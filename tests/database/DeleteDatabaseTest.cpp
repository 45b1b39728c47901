#include "database/DeleteDatabase.h"

#include "platform/RecordText.h"
#include "store/DatabaseAccess.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "ui/FailureText.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

using database::DeleteDatabase;
using database::DeleteRoute;
using testsupport::Installation;

namespace {

bool Exists(const std::string& path) {
    return std::filesystem::exists(std::filesystem::symlink_status(path));
}

// A line with further fields, ended CR LF as every line of a schedule is.
std::string ScheduleLine(const std::string& path) {
    return path + "\x7F"
                  "1\x7F"
                  "0\x7F\r\n";
}

struct DeleteFixture : ::testing::Test {
    // Writes a database file, its backup database copy and (with a number) its backup store.
    void makeDatabase(const std::string& path, const std::string& number = {}) {
        testsupport::WriteFile(path, "stored " + path);
        testsupport::WriteFile(path + "~", "copy " + path);
        if (!number.empty()) {
            testsupport::WriteFile(inst.backupFolder + "Backup File " + number, "copies");
            testsupport::WriteFile(inst.backupFolder + "Backup Index " + number, "");
        }
    }
    database::DeleteResult run(const std::string& path, DeleteRoute route = DeleteRoute::Dialog) {
        return DeleteDatabase(
            path, route, inst.store(), inst.settings,
            [this](const std::string& removed) { recentRemoved.push_back(removed); });
    }

    Installation inst;
    std::vector<std::string> recentRemoved;
};

TEST_F(DeleteFixture, DeletingDataLeavesData2Alone) {
    const std::string data = inst.databasePath("Data"), data2 = inst.databasePath("Data2");
    makeDatabase(data, "7");
    makeDatabase(data2, "8");
    inst.writeIndex(Installation::Record(data2 + "*0", "8") +
                    Installation::Record(data + "*0", "7"));
    inst.writeSchedule(ScheduleLine(data2) + ScheduleLine(data) + ScheduleLine(data2));

    inst.prompter.queue(ui::Answer::Yes);
    EXPECT_EQ(run(data), database::DeleteResult::Deleted);

    EXPECT_EQ(inst.prompter.texts(),
              (std::vector<std::string>{"Are you sure you would like to delete database: " + data +
                                            "  and its backups?",
                                        data + ", and its backups successfully deleted."}));
    EXPECT_EQ(inst.indexText(), Installation::Record(data2 + "*0", "8"));
    EXPECT_EQ(inst.scheduleText(), ScheduleLine(data2) + ScheduleLine(data2));
    EXPECT_EQ(recentRemoved, std::vector<std::string>{data});
    for (const std::string& gone : {data, data + "~", inst.backupFolder + "Backup File 7",
                                    inst.backupFolder + "Backup Index 7"})
        EXPECT_FALSE(Exists(gone)) << gone;
    for (const std::string& kept : {data2, data2 + "~", inst.backupFolder + "Backup File 8",
                                    inst.backupFolder + "Backup Index 8"})
        EXPECT_TRUE(Exists(kept)) << kept;
}

// The schedule is read and written under its own vector: a line at its very start, the one a
// wrong vector garbles, goes as well.
TEST_F(DeleteFixture, TheFirstScheduleLineOfTheDatabaseGoesToo) {
    const std::string data = inst.databasePath("Data"), data2 = inst.databasePath("Data2");
    makeDatabase(data, "7");
    inst.writeIndex(Installation::Record(data + "*0", "7"));
    inst.writeSchedule(ScheduleLine(data) + ScheduleLine(data2));

    inst.prompter.queue(ui::Answer::Yes);
    EXPECT_EQ(run(data), database::DeleteResult::Deleted);
    EXPECT_EQ(inst.scheduleText(), ScheduleLine(data2));
}

TEST_F(DeleteFixture, ADatabaseNamedAsAnotherOnesCopyIsNotDeletedWithIt) {
    const std::string pair = inst.databasePath("pair"), other = inst.databasePath("pair~");
    makeDatabase(pair, "7");
    makeDatabase(other, "8");
    inst.writeIndex(Installation::Record(pair + "*0", "7") +
                    Installation::Record(other + "*0", "8"));
    inst.prompter.queue(ui::Answer::Yes);
    EXPECT_EQ(run(pair), database::DeleteResult::Deleted);
    EXPECT_FALSE(Exists(pair));
    EXPECT_EQ(testsupport::ReadFile(other), "stored " + other);
    EXPECT_EQ(inst.indexText(), Installation::Record(other + "*0", "8"));
}

// The directory component keeps its folder list at P + "Dd" and its stream and Recycle Bin lists
// beside the complete system, at P + "a" and P + "Bn"; the names are exact, so files that only
// look alike stay.
TEST_F(DeleteFixture, CompleteSystemLosesItsComponentsAndTheirFiles) {
    const std::string sys = inst.databasePath("system");
    makeDatabase(sys, "9");
    const std::vector<std::string> family = {"", "D", "Dd", "a", "Bn", "DLs", "P", "R", "S"};
    for (const std::string& part : family)
        makeDatabase(sys + part);
    const std::vector<std::string> alike = {"Da", "DBn", "B", "d"};
    for (const std::string& part : alike)
        testsupport::WriteFile(sys + part, "someone else's");
    const std::string other = inst.databasePath("systemX");
    makeDatabase(other);
    inst.writeIndex(Installation::Record(sys + "*1", "9") + Installation::Record(sys + "D", "D") +
                    Installation::Record(sys + "P", "P") + Installation::Record(sys + "R", "R") +
                    Installation::Record(sys + "S", "S") + Installation::Record(other, "R"));

    inst.prompter.queue(ui::Answer::Yes);
    EXPECT_EQ(run(sys), database::DeleteResult::Deleted);
    EXPECT_EQ(inst.indexText(), Installation::Record(other, "R"));
    for (const std::string& part : family) {
        EXPECT_FALSE(Exists(sys + part)) << part;
        EXPECT_FALSE(Exists(sys + part + "~")) << part;
    }
    for (const std::string& part : alike)
        EXPECT_EQ(testsupport::ReadFile(sys + part), "someone else's") << part;
    EXPECT_TRUE(Exists(other));
    EXPECT_FALSE(Exists(inst.backupFolder + "Backup File 9"));
}

// A component is part of its complete system: deleting it alone would leave a complete system that
// can't be checked, so it is refused with the complete system named and nothing changes. Deleting
// the complete system whose record has lost some of its components' records (as an earlier
// version let a component go alone) still removes every file of its family.
TEST_F(DeleteFixture, AComponentGoesOnlyWithItsCompleteSystemAndThatTakesItsWholeFamily) {
    const std::string sys = inst.databasePath("m");
    makeDatabase(sys, "9");
    const std::vector<std::string> family = {"", "D", "Dd", "a", "Bn", "DLs", "P", "R", "S"};
    for (const std::string& part : family)
        makeDatabase(sys + part);
    const std::string whole =
        Installation::Record(sys + "*1", "9") + Installation::Record(sys + "D", "D") +
        Installation::Record(sys + "P", "P") + Installation::Record(sys + "R", "R") +
        Installation::Record(sys + "S", "S");
    inst.writeIndex(whole);
    for (const std::string part : {"D", "P", "R", "S"}) {
        inst.prompter.clear();
        EXPECT_EQ(run(sys + part), database::DeleteResult::NotDone) << part;
        EXPECT_EQ(inst.prompter.texts(),
                  std::vector<std::string>{database::ComponentNotDeletedAloneText(sys + part, sys)})
            << part;
    }
    EXPECT_EQ(inst.indexText(), whole);
    for (const std::string& part : family)
        EXPECT_TRUE(Exists(sys + part)) << part;

    inst.writeIndex(Installation::Record(sys + "*1", "9") + Installation::Record(sys + "P", "P") +
                    Installation::Record(sys + "S", "S"));
    inst.prompter.clear();
    inst.prompter.queue(ui::Answer::Yes);
    EXPECT_EQ(run(sys), database::DeleteResult::Deleted);
    EXPECT_EQ(inst.indexText(), "");
    for (const std::string& part : family) {
        EXPECT_FALSE(Exists(sys + part)) << part;
        EXPECT_FALSE(Exists(sys + part + "~")) << part;
    }
}

// A spoilt component record does not hide its complete system's family: the other components
// are offered only inside it, and deleting the complete system removes every record and file of
// its family, the spoilt records too, so that nothing is left and the name is free again.
TEST_F(DeleteFixture, SpoiltComponentRecordsHideNothingOfTheirFamily) {
    const std::vector<std::string> family = {"", "D", "Dd", "a", "Bn", "P", "R", "S"};
    for (const std::vector<std::string>& spoilt :
         std::vector<std::vector<std::string>>{{"D"}, {"P", "R"}, {"S"}, {"D", "P", "R", "S"}}) {
        SCOPED_TRACE(testing::PrintToString(spoilt));
        const std::string sys = inst.databasePath("system"), other = inst.databasePath("other");
        makeDatabase(sys, "9");
        for (const std::string& part : family)
            makeDatabase(sys + part);
        makeDatabase(other);
        inst.writeIndex(
            Installation::Record(sys + "*1", "9") + Installation::Record(sys + "D", "D") +
            Installation::Record(sys + "P", "P") + Installation::Record(sys + "R", "R") +
            Installation::Record(sys + "S", "S") + Installation::Record(other, "R"));
        for (const std::string& part : spoilt)
            inst.spoilIndexRecord(sys + part);

        EXPECT_EQ(store::ListRegisteredDatabases(inst.store()),
                  (std::vector<std::string>{other, sys}));
        inst.prompter.clear();
        inst.prompter.queue(ui::Answer::Yes);
        EXPECT_EQ(run(sys), database::DeleteResult::Deleted);
        EXPECT_EQ(inst.prompter.texts().back(), sys + ", and its backups successfully deleted.");
        EXPECT_EQ(inst.indexText(), Installation::Record(other, "R"));
        for (const std::string& part : family) {
            EXPECT_FALSE(Exists(sys + part)) << part;
            EXPECT_FALSE(Exists(sys + part + "~")) << part;
        }
        EXPECT_FALSE(Exists(inst.backupFolder + "Backup File 9"));
    }
}

// Only a complete system takes the spoilt records after its own: the spoilt record of another
// database after a database of its own stays, with a file that happens to bear a component's name.
TEST_F(DeleteFixture, ADatabaseOfItsOwnLeavesTheSpoiltRecordAfterIt) {
    const std::string files = inst.databasePath("files"), other = inst.databasePath("other");
    makeDatabase(files, "3");
    makeDatabase(other);
    testsupport::WriteFile(files + "D", "someone else's");
    const std::string last = Installation::Record(inst.databasePath("last"), "S");
    inst.writeIndex(Installation::Record(files + "*0", "3") + Installation::Record(other, "D") +
                    last);
    inst.spoilIndexRecord(other);
    const std::string spoilt =
        inst.indexText().substr(Installation::Record(files + "*0", "3").size());
    ASSERT_TRUE(spoilt.ends_with(last));

    inst.prompter.queue(ui::Answer::Yes);
    EXPECT_EQ(run(files), database::DeleteResult::Deleted);
    EXPECT_EQ(inst.indexText(), spoilt);
    EXPECT_EQ(testsupport::ReadFile(files + "D"), "someone else's");
    EXPECT_TRUE(Exists(other));
}

// A directory-structure database takes its three lists and their seal by their exact names.
TEST_F(DeleteFixture, DirectoryStructureLosesItsListsByTheirExactNames) {
    const std::string db = inst.databasePath("tree");
    for (const std::string part : {"", "d", "a", "Bn", "Ls"})
        makeDatabase(db + part);
    for (const std::string part : {"B", "D", "Dd"})
        testsupport::WriteFile(db + part, "someone else's");
    inst.writeIndex(Installation::Record(db, "D"));
    inst.prompter.queue(ui::Answer::Yes);
    EXPECT_EQ(run(db), database::DeleteResult::Deleted);
    for (const std::string part : {"", "d", "a", "Bn", "Ls"}) {
        EXPECT_FALSE(Exists(db + part)) << part;
        EXPECT_FALSE(Exists(db + part + "~")) << part;
    }
    for (const std::string part : {"B", "D", "Dd"})
        EXPECT_EQ(testsupport::ReadFile(db + part), "someone else's") << part;
}

// What stands at one of a database's names and is not a file the program makes (another user's
// file, a symlink, a folder) stays as it is, on either route, and is named in place of the success
// message; everything else of the database goes.
TEST_F(DeleteFixture, WhatTheProgramDidNotMakeStaysAndIsNamed) {
    struct Row {
        const char* name;
        std::function<void(const std::string& at)> plant;
    };
    const Row rows[] = {
        {"another user's file",
         [](const std::string& at) {
             testsupport::WriteFile(at, "another user's");
             ASSERT_EQ(::chown(at.c_str(), 65534, 65534), 0);
         }},
        {"a symlink",
         [this](const std::string& at) {
             std::filesystem::create_symlink(inst.root + "/elsewhere", at);
         }},
        {"a folder", [](const std::string& at) { std::filesystem::create_directory(at); }},
    };
    for (const DeleteRoute route : {DeleteRoute::Dialog, DeleteRoute::ListView}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            const std::string sys = inst.databasePath("system");
            makeDatabase(sys, "9");
            for (const std::string part : {"D", "R", "S"})
                makeDatabase(sys + part);
            const std::string left = sys + "P";
            row.plant(left);
            inst.writeIndex(
                Installation::Record(sys + "*1", "9") + Installation::Record(sys + "D", "D") +
                Installation::Record(sys + "P", "P") + Installation::Record(sys + "R", "R") +
                Installation::Record(sys + "S", "S"));
            inst.prompter.clear();
            inst.prompter.queue(ui::Answer::Yes);
            EXPECT_EQ(run(sys, route), database::DeleteResult::Incomplete);
            ASSERT_EQ(inst.prompter.texts().size(), 2u);
            EXPECT_EQ(inst.prompter.texts().back(),
                      sys + " was not deleted completely. These could not be removed:\n" + left +
                          "\nIt is not a file this program made, so it was left as it is.");
            EXPECT_EQ(inst.indexText(), "");
            for (const std::string part : {"", "D", "R", "S"})
                EXPECT_FALSE(Exists(sys + part)) << part;
            ASSERT_TRUE(Exists(left));
            if (std::filesystem::is_regular_file(std::filesystem::symlink_status(left))) {
                EXPECT_EQ(testsupport::ReadFile(left), "another user's");
            }
            std::filesystem::remove(left);
        }
    }
}

TEST_F(DeleteFixture, ListViewRouteWipesAndUsesItsTexts) {
    const std::string db = inst.databasePath("stock.dat");
    makeDatabase(db, "3");
    inst.writeIndex(Installation::Record(db + "*2", "3"));
    const std::string witness = inst.databasePath("witness");
    testsupport::MakeHardLink(db, witness);
    inst.prompter.queue(ui::Answer::Yes);
    EXPECT_EQ(run(db, DeleteRoute::ListView), database::DeleteResult::Deleted);
    EXPECT_TRUE(testsupport::HoldsOnlyWipedBytes(witness, ("stored " + db).size()));
    EXPECT_EQ(inst.prompter.texts(),
              (std::vector<std::string>{"Are you sure you would like to delete this database, its "
                                        "backup, and the backups of the files listed within it?",
                                        db + ", its backup, and the backups of the files listed "
                                             "within it successfully deleted."}));
    EXPECT_FALSE(Exists(db));
    EXPECT_FALSE(Exists(inst.databasePath("stock~.dat")));
}

TEST_F(DeleteFixture, NothingChangesWithoutARegisteredDatabaseOrAYes) {
    const std::string db = inst.databasePath("stock");
    makeDatabase(db, "3");
    testsupport::WriteFile(inst.databasePath("unknown"), "someone's file");
    inst.writeIndex(Installation::Record(db + "*0", "3"));
    const std::vector<std::string> files = inst.files();
    const std::string index = inst.indexText();

    EXPECT_EQ(run(""), database::DeleteResult::NotDone);
    EXPECT_TRUE(inst.prompter.texts().empty());
    EXPECT_EQ(run(inst.databasePath("unknown")), database::DeleteResult::NotDone);
    EXPECT_EQ(inst.prompter.texts(),
              std::vector<std::string>{inst.databasePath("unknown") +
                                       " is not a valid database. A valid database can be selected "
                                       "from the drop-down box."});
    inst.prompter.queue(ui::Answer::No);
    EXPECT_EQ(run(db), database::DeleteResult::NotDone);
    EXPECT_EQ(inst.files(), files);
    EXPECT_EQ(inst.indexText(), index);
    EXPECT_TRUE(recentRemoved.empty());
}

TEST_F(DeleteFixture, FailuresAreReportedNeverSuccess) {
    const std::string db = inst.databasePath("stock");
    makeDatabase(db, "3");
    inst.writeIndex(Installation::Record(db + "*0", "3"));
    testsupport::WriteFile(inst.schedulePath, "not whole cipher blocks");
    // The backup copy's name is taken by a folder with something in it: it cannot be removed.
    std::filesystem::remove(db + "~");
    testsupport::WriteFile(db + "~/inside", "x");

    inst.prompter.queue(ui::Answer::Yes);
    EXPECT_EQ(run(db), database::DeleteResult::Incomplete);
    const std::vector<std::string> texts = inst.prompter.texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].rfind(db + " was not deleted completely.", 0), 0u) << texts[1];
    EXPECT_NE(texts[1].find(inst.schedulePath), std::string::npos);
    EXPECT_NE(texts[1].find(db + "~"), std::string::npos);
    // The schedule that could not be read was not replaced; what could go, went.
    EXPECT_EQ(testsupport::ReadFile(inst.schedulePath), "not whole cipher blocks");
    EXPECT_FALSE(Exists(db));
    EXPECT_EQ(inst.indexText(), "");
}

// A damaged schedule is named among what could not be done, and nothing is written from it.
TEST_F(DeleteFixture, ADamagedScheduleIsNamedAndLeftAsItIs) {
    const std::string db = inst.databasePath("stock");
    makeDatabase(db, "3");
    inst.writeIndex(Installation::Record(db + "*0", "3"));
    const std::string damaged = testsupport::RandomBytes(4096, 29);
    testsupport::WriteFile(inst.schedulePath, damaged);

    inst.prompter.queue(ui::Answer::Yes);
    EXPECT_EQ(run(db), database::DeleteResult::Incomplete);
    ASSERT_EQ(inst.prompter.texts().size(), 2u);
    EXPECT_EQ(inst.prompter.texts()[1], db +
                                            " was not deleted completely. These could not be "
                                            "removed:\n" +
                                            ui::DamagedFileText(inst.schedulePath));
    EXPECT_EQ(testsupport::ReadFile(inst.schedulePath), damaged);
    EXPECT_FALSE(Exists(db));
}

TEST_F(DeleteFixture, UnreadableIndexStopsTheDeletion) {
    const std::string db = inst.databasePath("stock");
    makeDatabase(db, "3");
    testsupport::WriteFile(inst.indexPath, "not whole cipher blocks");
    EXPECT_EQ(run(db), database::DeleteResult::NotDone);
    EXPECT_EQ(inst.prompter.texts().size(), 1u);
    EXPECT_TRUE(Exists(db));
    EXPECT_EQ(testsupport::ReadFile(inst.indexPath), "not whole cipher blocks");
}

TEST_F(DeleteFixture, DialogListsEveryRegisteredPathSorted) {
    inst.writeIndex(Installation::Record(inst.databasePath("b") + "*0", "3") +
                    Installation::Record(inst.databasePath("a"), "R"));
    EXPECT_EQ(store::ListRegisteredDatabases(inst.store()),
              (std::vector<std::string>{inst.databasePath("a"), inst.databasePath("b")}));
}

} // namespace
