// The clean-up of a creation that does not complete: its record and files go, nothing else.
#include "database/DeleteDatabase.h"
#include "platform/FileFacts.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"

#include <filesystem>
#include <gtest/gtest.h>

using session::Kind;
using testsupport::Installation;

namespace {

using Words = std::vector<std::string>;

bool Exists(const std::string& path) {
    return std::filesystem::exists(std::filesystem::symlink_status(path));
}

struct CleanUpFixture : ::testing::Test {
    // A stored file and its backup copy.
    void makeFile(const std::string& path) {
        testsupport::WriteFile(path, "stored " + path);
        testsupport::WriteFile(path + "~", "copy " + path);
    }
    // Every file at one of its names taken as the creation's: which names go is what is tested.
    bool cleanUp(const std::string& path, Kind kind) {
        return database::CleanUpCreation(path, kind, f.store(), f.settings,
                                         [](const platform::FileFacts&) { return true; });
    }

    Installation f;
};

// A cancelled directory-structure creation drops exactly its own record and its four lists:
// "tree2" and "tre", whose names begin alike, keep theirs.
TEST_F(CleanUpFixture, ACancelledCreationDropsExactlyItsRecordAndFiles) {
    const std::string db = f.databasePath("tree");
    const std::string others[] = {f.databasePath("tre"), db + "2"};
    for (const std::string& path : {others[0], db, others[1]})
        for (const std::string suffix : {"", "d", "a", "Bn"})
            makeFile(path + suffix);
    const std::string othersIndex =
        Installation::Record(others[0], "D") + Installation::Record(others[1], "D");
    f.writeIndex(Installation::Record(others[0], "D") + Installation::Record(db, "D") +
                 Installation::Record(others[1], "D"));

    EXPECT_TRUE(cleanUp(db, Kind::DirectoryStructure));
    EXPECT_EQ(f.indexText(), othersIndex);
    for (const std::string suffix : {"", "d", "a", "Bn"}) {
        EXPECT_FALSE(Exists(db + suffix)) << suffix;
        EXPECT_FALSE(Exists(db + suffix + "~")) << suffix;
        for (const std::string& other : others)
            EXPECT_TRUE(Exists(other + suffix) && Exists(other + suffix + "~")) << other << suffix;
    }
    EXPECT_TRUE(f.prompter.texts().empty());
}

// A complete-system creation cancelled in a component removes its whole family, the component
// files that have no record yet included, its records and its backup store; "full2" stays whole.
TEST_F(CleanUpFixture, ACancelledComponentCreationRemovesTheCompleteSystemsParts) {
    const std::string sys = f.databasePath("full"), other = sys + "2";
    const Words family = {"", "D", "Dd", "a", "Bn", "P"}; // the permissions component was running
    for (const std::string& suffix : family) {
        makeFile(sys + suffix);
        makeFile(other + suffix);
    }
    for (const std::string number : {"9", "10"}) {
        testsupport::WriteFile(f.backupFolder + "Backup File " + number, "copies");
        testsupport::WriteFile(f.backupFolder + "Backup Index " + number, "");
    }
    const std::string othersIndex =
        Installation::Record(other + "*1", "10") + Installation::Record(other + "D", "D");
    f.writeIndex(Installation::Record(sys + "*1", "9") + Installation::Record(sys + "D", "D") +
                 othersIndex);

    EXPECT_TRUE(cleanUp(sys, Kind::CompleteSystem));
    EXPECT_EQ(f.indexText(), othersIndex);
    for (const std::string& suffix : family) {
        EXPECT_FALSE(Exists(sys + suffix)) << suffix;
        EXPECT_FALSE(Exists(sys + suffix + "~")) << suffix;
        EXPECT_TRUE(Exists(other + suffix) && Exists(other + suffix + "~")) << suffix;
    }
    EXPECT_FALSE(Exists(f.backupFolder + "Backup File 9"));
    EXPECT_FALSE(Exists(f.backupFolder + "Backup Index 9"));
    EXPECT_TRUE(Exists(f.backupFolder + "Backup File 10"));
    EXPECT_TRUE(f.prompter.texts().empty());
}

// A file that can't be removed is named; the rest goes, the record first.
TEST_F(CleanUpFixture, AFileThatCannotBeRemovedIsSaid) {
    const std::string db = f.databasePath("tree");
    makeFile(db);
    // The stream list's name is taken by a folder with something in it.
    testsupport::WriteFile(db + "a/inside", "x");
    f.writeIndex(Installation::Record(db, "D"));

    EXPECT_FALSE(cleanUp(db, Kind::DirectoryStructure));
    const Words texts = f.prompter.texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind(db + " was not deleted completely.", 0), 0u) << texts[0];
    EXPECT_NE(texts[0].find(db + "a\n"), std::string::npos) << texts[0];
    EXPECT_EQ(f.indexText(), "");
    EXPECT_FALSE(Exists(db));
}

} // namespace
