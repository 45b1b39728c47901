/*
 * Creates the file-contents component of a complete system and compares the database, the backup
 * index and the progress section with what two small files must give. The fixture registers an
 * empty complete system, and the component then fills it from a mount table that names only the
 * fixture tree. One test calls the component directly, once for each backup choice. The other goes
 * through the driver with Cancel already pressed, because removing the complete system can only be
 * seen there. Both share the create() step, which builds the encrypted store the copies go to.
 */
#include "filecontents/add/FilesComponent.h"

#include "crypto/DatabaseIndex.h"
#include "database/CreateDatabase.h"
#include "database/DeleteDatabase.h"
#include "store/EncryptedDatabaseStore.h"
#include "support/ComponentInDriver.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/RecordingProgress.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;
namespace ids = ui::progress_ids;

// A complete system made by the create command and a tree of two files as the only drive.
struct FilesFixture : testsupport::Installation {
    const std::string sys = databasePath("sys");
    testsupport::RecordingProgress window;
    session::StoreContext context = store();
    session::ComponentCancelState cancel;
    // The text is one line in the format of Linux's mountinfo, with the tree as the mount point,
    // so the walk stays out of the databases and backups that lie elsewhere in the installation.
    platform::MountTable mounts =
        platform::MountTable::Parse("1 0 254:0 / " + tree + " rw - ext4 /dev/vda rw\n");

    // The files have to exist and the complete system has to be registered before the component
    // runs. "first" has 5 bytes and "second file" 11, the sizes the expected lines below rely on.
    FilesFixture() {
        testsupport::WriteFile(tree + "/a", "first");
        testsupport::WriteFile(tree + "/b", "second file");
        const database::NewDatabaseOutcome outcome = database::CreateDatabasePass(
            {databaseFolder, "sys", session::Kind::CompleteSystem, '1'}, openDatabase(), context,
            settings);
        // The ASSERT macros return from the function and can't be used in a constructor, so a
        // failure here is recorded and the test goes on.
        EXPECT_TRUE(outcome.created);
    }

    // The pre-scan totals match the fixture: 2 files and 5 + 11 = 16 bytes. They must change along
    // with the files.
    frames::CreationResult run(int backupChoice) {
        return create({.completeSystemPath = sys,
                       .progress = window,
                       .cancel = cancel,
                       .fileBackupChoice = backupChoice,
                       .preScanFiles = 2,
                       .preScanBytes = 16});
    }
    // Takes the whole context, so the Cancel test can pass on the one the driver made. The store
    // lives for this call only.
    frames::CreationResult create(const session::ComponentContext& run) {
        store::EncryptedDatabaseStore storage(context, backupFolder);
        return filecontents::CreateCompleteFilesComponent(run,
                                                          {context, settings, storage, mounts});
    }

    // Adds up only the files whose names begin with "Backup File"; anything else in the folder
    // would make the sum positive even when nothing was copied.
    uint64_t backupBytes() {
        uint64_t bytes = 0;
        for (const auto& entry : std::filesystem::directory_iterator(backupFolder))
            if (entry.path().filename().string().starts_with("Backup File"))
                bytes += entry.file_size();
        return bytes;
    }
};

} // namespace

// Every file of the drives goes into the complete system's own database, copied only when the
// run's choice asks for it, plain ("P", its own length) or encrypted ("N", whole blocks); the
// section ends complete and the window stays open for the next.
TEST(FilesComponentCreation, ListsEveryFileAndEndsItsSectionComplete) {
    for (const int choice : {0, 1, 2}) {
        SCOPED_TRACE(choice);
        FilesFixture f;
        EXPECT_EQ(f.run(choice), frames::CreationResult::Created);
        EXPECT_FALSE(f.cancel.creationCancelled);
        EXPECT_EQ(f.prompter.texts(), Lines{});
        const Lines lines = testsupport::Lines(f.databaseText(f.sys));
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_TRUE(lines[0].starts_with(f.tree + "/a")) << lines[0];
        EXPECT_TRUE(lines[1].starts_with(f.tree + "/b")) << lines[1];
        EXPECT_TRUE(f.sealHolds(f.sys));
        EXPECT_EQ(f.backupBytes() > 0, choice != 0);
        // The main record of a complete system has a number in its kind field, and that number
        // selects the backup index to read. A letter there would make stoll throw.
        const std::string number = crypto::ParseDatabaseIndexRecord(
                                       database::FindDatabaseParts(f.indexText(), f.sys).records[0])
                                       ->kind;
        const Lines copies = testsupport::Lines(f.backupIndexText(std::stoll(number)));
        if (choice == 0) {
            EXPECT_EQ(copies, Lines{});
        } else {
            // Path, how it is stored, the bytes it takes and the file's size.
            const auto line = [&f, choice](const char* name, const char* plain,
                                           const char* size) {
                const std::string del(1, '\x7f');
                // For "a", choice 1 gives P, 5.00 and 5, while choice 2 gives N, 16.00 and 5. The
                // 5 and the 11 bytes each fill one 16-byte block when encrypted, so both files
                // show 16.00.
                return f.tree + "/" + name + del + (choice == 1 ? "P" : "N") + del +
                       (choice == 1 ? plain : "16.00") + del + size;
            };
            const Lines expected = {line("a", "5.00", "5"), line("b", "11.00", "11")};
            EXPECT_EQ(copies, expected);
        }
        for (const int field : {ids::kFile, ids::kFilesLeft, ids::kDataLeft})
            EXPECT_EQ(f.window.text(field), "Complete.");
        EXPECT_EQ(f.window.statusIconAt(ids::kFilesMark), ui::Progress::StatusIcon::Complete);
        EXPECT_EQ(f.window.barPosition(ids::kFilesCreationBar), ui::kProgressUpper);
        EXPECT_FALSE(f.window.finished());
        EXPECT_EQ(f.window.waits(), 0);
    }
}

// Cancel asks nothing: the driver is told to stop, and the complete system goes with its record.
TEST(FilesComponentCreation, CancelRemovesTheCompleteSystemWithoutAQuestion) {
    FilesFixture f;
    f.window.pressCancel();
    // Starts as the opposite of the expected result, so the test fails if the driver never calls
    // the component.
    frames::CreationResult created = frames::CreationResult::Created;
    const testsupport::DriverRun driver = testsupport::CreateThroughDriver(
        f, f.sys, session::Kind::FileContents,
        [&f, &created](session::ComponentContext run) {
            // The context comes in by value: these settings change the copy handed to create() and
            // not the driver's own.
            run.fileBackupChoice = 1;
            run.preScanFiles = 2;
            run.preScanBytes = 16;
            created = f.create(run);
        },
        f.window);
    EXPECT_EQ(created, frames::CreationResult::Cancelled);
    EXPECT_EQ(driver.result, frames::CreationResult::Cancelled);
    EXPECT_TRUE(driver.componentStopped);
    EXPECT_EQ(f.prompter.texts(), Lines{});
    // Both halves are needed, as the file and its index record are stored apart and either could
    // be left behind.
    EXPECT_FALSE(std::filesystem::exists(f.sys));
    EXPECT_TRUE(database::FindDatabaseParts(f.indexText(), f.sys).records.empty());
    EXPECT_TRUE(f.window.finished());
}
