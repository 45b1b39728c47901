// What tells the start that brings an earlier build's files up from every later one, and that no
// single file deleted or spoilt makes a later start look like that first one.
#include "crypto/BroughtUp.h"

#include "crypto/BackupStore.h"
#include "crypto/PreparedCommit.h"
#include "support/FixtureTree.h"
#include "support/TempDir.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace crypto;
using testsupport::WriteFile;

// Three empty folders under a temporary root of their own, so an installation starts with no mark
// and no seal in it. Whatever a test finds there, it or bringUp() has put there.
struct Installation {
    testsupport::TempDir root;
    InstallationPaths folders;

    Installation() {
        folders.backupFolder = root.file("backup");
        folders.installFolder = root.file("install");
        folders.checkingScheduleFolder = root.file("schedule");
        for (const std::string& folder :
             {folders.backupFolder, folders.installFolder, folders.checkingScheduleFolder})
            std::filesystem::create_directory(folder);
    }
    std::string installMark() const { return BroughtUpMarkPath(folders.installFolder); }
    std::string backupMark() const { return BroughtUpMarkPath(folders.backupFolder); }
    // MarkBroughtUp only hands the marks to the commit; they count once commit() has run. Leaving
    // that last call out gives the interrupted bring-up, which still reads as NotYet.
    void bringUp() const {
        PreparedCommit commit(folders.backupFolder);
        MarkBroughtUp(folders, commit);
        commit.commit();
    }
};

TEST(BroughtUp, TheMarksWrittenInOneCommitTellEveryLaterStart) {
    Installation installation;
    EXPECT_EQ(BroughtUp(installation.folders).state, BringUpState::NotYet);
    installation.bringUp();
    EXPECT_EQ(BroughtUp(installation.folders).state, BringUpState::Done);
}

TEST(BroughtUp, ACommitCutShortLeavesTheBringUpToRunAgain) {
    Installation installation;
    {
        // The inner block destroys the commit before BroughtUp looks, so the state read is the one
        // an abandoned commit leaves behind.
        PreparedCommit commit(installation.folders.backupFolder);
        MarkBroughtUp(installation.folders, commit);
    } // never committed
    EXPECT_EQ(BroughtUp(installation.folders).state, BringUpState::NotYet);
}

// Each witness deleted or spoilt after the bring-up: the installation is damaged, naming it, and
// never taken for one still to bring up.
TEST(BroughtUp, NoSingleWitnessLostOrSpoiltMakesALaterStartAFirstOne) {
    struct Case {
        const char* name;
        // Spoils the installation; returns the path that must be named.
        std::function<std::string(const Installation&)> spoil;
    };
    const std::vector<Case> cases = {
        {"install mark deleted",
         [](const Installation& i) {
             std::filesystem::remove(i.installMark());
             return i.installMark();
         }},
        {"backup mark deleted",
         [](const Installation& i) {
             std::filesystem::remove(i.backupMark());
             return i.backupMark();
         }},
        {"install mark emptied",
         [](const Installation& i) {
             // The file is still there with nothing in it, so a check for mere existence would
             // wrongly answer Done.
             WriteFile(i.installMark(), "");
             return i.installMark();
         }},
        {"backup mark replaced by a folder",
         [](const Installation& i) {
             // The file has to go first, since create_directory fails where a plain file holds the
             // name. Afterwards the path exists but cannot be read as a mark.
             std::filesystem::remove(i.backupMark());
             std::filesystem::create_directory(i.backupMark());
             return i.backupMark();
         }},
        {"both marks deleted beside a store sealed by this build",
         [](const Installation& i) {
             // With both marks gone, this seal is the only witness left. What it has beyond the
             // earlier build's seal in the last test is the kTiedBackupSealLine text before the 64
             // characters.
             WriteFile(BackupSealPath(i.folders.backupFolder, 2),
                       std::string(kTiedBackupSealLine) + std::string(64, 'a') + "\n");
             std::filesystem::remove(i.installMark());
             std::filesystem::remove(i.backupMark());
             // Two paths are missing here but one is reported, and the install mark is the one
             // expected.
             return i.installMark();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new installation for each case keeps one case's damage out of the next.
        Installation installation;
        installation.bringUp();
        const std::string named = c.spoil(installation);
        const BringUp found = BroughtUp(installation.folders);
        EXPECT_EQ(found.state, BringUpState::Damaged);
        EXPECT_EQ(found.damagedPath, named);
    }
}

TEST(BroughtUp, AnEarlierBuildsSealIsNoWitnessOfTheBringUp) {
    Installation installation;
    WriteFile(BackupSealPath(installation.folders.backupFolder, 1), std::string(64, 'a') + "\n");
    EXPECT_EQ(BroughtUp(installation.folders).state, BringUpState::NotYet);
}

} // namespace
