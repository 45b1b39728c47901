#include "MachineFixture.h"
#include "completesystem/CompleteSystemCreation.h"
#include "completesystem/ComponentsBeside.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/StorePaths.h"
#include "database/CreateDatabase.h"
#include "database/DeleteDatabase.h"
#include "dirstructure/DirectoryComponent.h"
#include "filecontents/add/FilesComponent.h"
#include "filecontents/check/CompleteFilesComponent.h"
#include "permissions/PermissionsCheck.h"
#include "session/KindReport.h"
#include "store/DatabaseAccess.h"
#include "store/EncryptedDatabaseStore.h"
#include "support/FailingStore.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/RecordingProgress.h"
#include "support/RecordingProgressRef.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

namespace {

using session::Kind;
using Lines = std::vector<std::string>;

// Every file of the complete system is listed by its directory structure as the file a check
// will find, and every component is sealed.
TEST(CompleteSystemMachine, ListsEveryComponentFileAndSealsWhatItMade) {
    testsupport::MachineFixture f;
    ASSERT_EQ(f.create(), frames::CreationResult::Created);
    EXPECT_EQ(f.prompter.texts(), Lines{});
    const Lines listed = testsupport::Lines(f.databaseText(f.sys + "D"));
    for (const std::string& file : session::ComponentPaths(f.sys))
        EXPECT_NE(std::ranges::find(listed, file), listed.end()) << file;
    EXPECT_NE(std::ranges::find(listed, f.tree + "/a.txt"), listed.end());
    for (const std::string& file : {f.sys, f.sys + "D", f.sys + "P", f.sys + "R", f.sys + "S"})
        EXPECT_TRUE(f.sealHolds(file)) << file;
    // Its five records, its own first, then each component's in the order they were made.
    Lines records;
    for (const std::string& record : database::FindDatabaseParts(f.indexText(), f.sys).records)
        records.push_back(crypto::ParseDatabaseIndexRecord(record)->path);
    EXPECT_EQ(records, (Lines{f.sys, f.sys + "D", f.sys + "P", f.sys + "R", f.sys + "S"}));
    EXPECT_EQ(f.window.text(ui::progress_ids::kRegistryComponentTotal), "Complete.");
    EXPECT_EQ(f.window.waits(), 1);
}

// With a backup copy kept of every database, the copies of the complete system's files lie in the
// walked folders from the first walk on: the directory structure and the permissions list them.
// A check right after the creation, its walks beside the file contents' as the driver runs them,
// reports nothing for any component: the walks, held up in many folders that come before the
// installation's, never meet the report and the record the file contents store meanwhile.
TEST(CompleteSystemMachine, ACheckRightAfterACreationWithDatabaseCopiesReportsNothing) {
    testsupport::MachineFixture f(true);
    for (int i = 0; i < 3000; ++i)
        std::filesystem::create_directories(f.file("bulk/" + std::to_string(i)));
    ASSERT_EQ(f.create(), frames::CreationResult::Created);
    ASSERT_EQ(f.prompter.texts(), Lines{});
    for (const std::string& file : database::FamilyFilesAndCopies(
             Kind::CompleteSystem, f.sys, store::ReadBackupCopySettings(f.settings)))
        EXPECT_TRUE(std::filesystem::exists(file)) << file;

    testsupport::RecordingProgress window;
    session::ComponentCancelState cancel;
    std::map<Kind, bool> checked;
    completesystem::ComponentsBeside beside(
        {Kind::DirectoryStructure, Kind::Permissions},
        [&](Kind kind, ui::HeldWindow& held, session::ComponentCancelState& run) {
            const session::ComponentContext context{
                .completeSystemPath = f.sys, .progress = held, .cancel = run, .prompter = &held};
            checked[kind] =
                kind == Kind::DirectoryStructure
                    ? dirstructure::CheckCompleteDirectoryComponent(context, f.directory).checked
                    : permissions::CheckCompletePermissionsComponent(
                          context, {f.context, f.settings, f.mounts})
                          .checked;
        });
    beside.start();
    cancel.turn = beside.driverTurn(window);
    checked[Kind::FileContents] =
        filecontents::CheckCompleteFilesComponent(
            {.completeSystemPath = f.sys, .progress = window, .cancel = cancel},
            {.store = f.context, .settings = f.settings, .digestWorkers = 2, .drives = f.mounts})
            .checked;
    beside.handOn(window, f.prompter, cancel);
    EXPECT_FALSE(cancel.completeCheckCancelled);
    EXPECT_EQ(f.prompter.texts(), Lines{});
    for (const Kind kind : {Kind::FileContents, Kind::DirectoryStructure, Kind::Permissions}) {
        EXPECT_TRUE(checked[kind]) << session::KindRow(kind).name;
        EXPECT_EQ(session::KindReport::Current(f.installFolder, kind).read(f.context).text, "")
            << session::KindRow(kind).name;
    }
}

// The file contents' working copy, once it has outgrown memory, lies on disk beside the complete
// system while the walks beside it go on: neither the directory structure nor the permissions
// list it, as none would have met it in turn.
TEST(CompleteSystemMachine, TheWalksBesideLeaveOutTheWorkingCopyOfTheFileContents) {
    testsupport::MachineFixture f;
    const std::string workingCopy = crypto::DatabaseWorkingCopyName(f.sys);
    session::KindEntryPoints files = f.kinds.of(Kind::FileContents);
    files.componentCreate = [&workingCopy,
                             create = files.componentCreate](const session::ComponentContext& run) {
        const std::function<void()> filesMade = run.cancel.filesMade;
        run.cancel.filesMade = [&] {
            testsupport::WriteFile(workingCopy, "plain lines");
            filesMade();
        };
        create(run);
        std::filesystem::remove(workingCopy);
    };
    f.kinds.registerKind(Kind::FileContents, files);
    ASSERT_EQ(f.create(), frames::CreationResult::Created);
    EXPECT_EQ(f.prompter.texts(), Lines{});
    for (const std::string& component : {f.sys + "D", f.sys + "P"}) {
        const std::string text = f.databaseText(component);
        EXPECT_NE(text.find(f.tree + "/a.txt"), std::string::npos) << component;
        EXPECT_EQ(text.find(workingCopy), std::string::npos) << component;
    }
}

// A component whose file can't be stored tells why and stops its run, and removes nothing: the
// complete system, its record and the window stay for the driver, which alone removes them.
TEST(CompleteSystemMachine, AComponentThatEndsShortLeavesTheCompleteSystemToItsDriver) {
    for (const Kind kind : {Kind::FileContents, Kind::DirectoryStructure, Kind::Permissions,
                            Kind::Registry, Kind::Services}) {
        SCOPED_TRACE(session::KindRow(kind).name);
        testsupport::MachineFixture f;
        session::ComponentCancelState cancel;
        {
            testsupport::FailingStore disk(f.databaseFolder, 0);
            f.kinds.of(kind).componentCreate({.completeSystemPath = f.sys,
                                              .progress = f.window,
                                              .cancel = cancel,
                                              .preScanFiles = 1});
        }
        EXPECT_TRUE(cancel.creationCancelled);
        EXPECT_EQ(f.prompter.texts().size(), 1u);
        EXPECT_TRUE(std::filesystem::exists(f.sys));
        EXPECT_EQ(database::FindDatabaseParts(f.indexText(), f.sys).records.size(), 1u);
        EXPECT_FALSE(f.window.finished());
    }
}

// The whole installation as the one drive, holding a tree with dot files, a chain of twelve
// folders then a sibling, a FIFO and a symlink; "full2" a whole complete system beside "full".
// "full" is created with the real choices, pre-scan and file-contents component, the other
// components stand-ins; backup copies of the databases are kept.
struct PrescanFixture : testsupport::Installation {
    const std::string full = databasePath("full");
    const std::string full2 = databasePath("full2");
    session::StoreContext context = store();
    const platform::MountTable mounts =
        platform::MountTable::Parse("1 0 254:0 / " + root + " rw - ext4 /dev/vda rw\n");
    session::KindEntryPointTable kinds;
    testsupport::RecordingProgress search;
    testsupport::RecordingProgress window;
    bool dialogAnswered = true;
    std::optional<Kind> cancelIn;
    int64_t counted = -1;
    bool handRecord = true;
    std::string lateFile; // written after the pre-scan when set

    PrescanFixture() {
        setConfig(session::Setting::BackupEachDatabase, "1");
        testsupport::WriteFile(tree + "/.dotfile", "dot");
        testsupport::WriteFile(tree + "/.dotdir/inside", "in a dot folder");
        std::string chain = tree + "/c";
        for (int level = 2; level <= 12; ++level)
            chain += "/c" + std::to_string(level);
        testsupport::WriteFile(chain + "/bottom", "deep");
        testsupport::WriteFile(tree + "/d/sibling", "after the chain");
        testsupport::MakeFifo(tree + "/fifo");
        testsupport::MakeSymlink(tree + "/d/sibling", tree + "/link");
        for (const char* name : {"full2", "full"}) {
            EXPECT_TRUE(
                database::CreateDatabasePass({databaseFolder, name, Kind::CompleteSystem, '0'},
                                             openDatabase(), context, settings)
                    .created)
                << name;
            if (name == std::string("full2"))
                for (const char* letter : {"D", "P", "R", "S"})
                    appendIndexLine(Record(full2 + letter, letter));
        }

        kinds.registerKind(Kind::FileContents,
                           {.componentCreate = [this](const session::ComponentContext& run) {
                               store::EncryptedDatabaseStore storage(context, backupFolder);
                               filecontents::CreateCompleteFilesComponent(
                                   run, {context, settings, storage, mounts});
                           }});
        for (const Kind kind :
             {Kind::DirectoryStructure, Kind::Permissions, Kind::Registry, Kind::Services})
            kinds.registerKind(
                kind, {.componentCreate = [this, kind](const session::ComponentContext& run) {
                    if (cancelIn == kind)
                        run.cancel.creationCancelled = true;
                }});
    }

    std::optional<completesystem::CreationChoices> choose() {
        filecontents::PrescanContext prescan;
        prescan.databasePath = full;
        prescan.backupFolder = backupFolder;
        prescan.mounts = &mounts;
        store::EncryptedDatabaseStore storage(context, backupFolder);
        const filecontents::AddRequest request = filecontents::PrescanCompleteSystem(
            [this](const filecontents::AddCriteria& shown) {
                return dialogAnswered ? std::optional(shown) : std::nullopt;
            },
            prescan, store::ReadBackupCopySettings(settings), storage, prompter,
            [this] { return std::make_unique<testsupport::RecordingProgressRef>(search); });
        if (request.cancelled)
            return std::nullopt;
        counted = request.filesToAdd;
        if (!lateFile.empty())
            testsupport::WriteFile(lateFile, "late");
        return completesystem::CreationChoices{.preScanFiles = request.filesToAdd,
                                               .preScanBytes = request.bytesToAdd,
                                               .preScanRecord =
                                                   handRecord ? request.record : nullptr};
    }

    frames::CreationResult run() {
        window.answerWith(true);
        return completesystem::CreateCompleteSystemDatabase(full,
                                                            {.store = context,
                                                             .settings = settings,
                                                             .kinds = kinds,
                                                             .progress = window,
                                                             .choose = [this] { return choose(); },
                                                             .showWindow = [] {}});
    }

    Lines recordFields(const std::string& path) {
        Lines fields;
        for (const std::string& record : database::FindDatabaseParts(indexText(), path).records)
            fields.push_back(crypto::ParseDatabaseIndexRecord(record)->path);
        return fields;
    }
    Lines familyFiles(const std::string& path) {
        return database::FamilyFilesAndCopies(Kind::CompleteSystem, path,
                                              store::ReadBackupCopySettings(settings));
    }
};

// The pre-scan counts exactly the files that the file-contents component then meets: each is
// listed, or (the FIFO and the symlink, never opened) left counted as not added. Neither meets
// the complete system's own files, made empty before them and written only after.
TEST(CompleteSystemMachine, ThePreScanCountsWhatTheFilesComponentMeetsLeavingOutItsOwnFiles) {
    PrescanFixture f;
    ASSERT_EQ(f.run(), frames::CreationResult::Created);
    EXPECT_EQ(f.prompter.texts(), Lines{});
    Lines listed;
    for (const std::string& line : testsupport::Lines(f.databaseText(f.full)))
        listed.push_back(line.substr(0, line.find('\x7F')));
    const std::vector<std::string>& left = f.window.textHistory().at(ui::progress_ids::kFilesLeft);
    ASSERT_GE(left.size(), 2u);
    EXPECT_EQ(left[left.size() - 2], "2");
    EXPECT_EQ(f.counted, static_cast<int64_t>(listed.size()) + 2);

    for (const std::string& file : f.familyFiles(f.full))
        EXPECT_EQ(std::ranges::count(listed, file), 0) << file;
    for (const std::string& file :
         {f.tree + "/.dotfile", f.tree + "/.dotdir/inside", f.tree + "/d/sibling"})
        EXPECT_EQ(std::ranges::count(listed, file), 1) << file;
    EXPECT_EQ(std::ranges::count_if(
                  listed, [](const std::string& path) { return path.ends_with("/c12/bottom"); }),
              1);
}

// Handed the pre-scan's record, the component adds exactly its files, as the walk would have
// met them: a file made after the pre-scan is added only when the component walks.
TEST(CompleteSystemMachine, TheFilesComponentAddsTheFilesOfThePreScansRecord) {
    std::map<bool, Lines> listed;
    for (const bool hand : {true, false}) {
        SCOPED_TRACE(hand);
        PrescanFixture f;
        f.handRecord = hand;
        f.lateFile = f.tree + "/late";
        ASSERT_EQ(f.run(), frames::CreationResult::Created);
        EXPECT_EQ(f.prompter.texts(), Lines{});
        for (const std::string& line : testsupport::Lines(f.databaseText(f.full))) {
            const std::string path = line.substr(0, line.find('\x7F'));
            if (path != f.lateFile)
                listed[hand].push_back(path.substr(f.root.size()));
        }
        EXPECT_EQ(std::ranges::count(
                      testsupport::Lines(f.databaseText(f.full)), f.lateFile,
                      [](const std::string& line) { return line.substr(0, line.find('\x7F')); }),
                  hand ? 0 : 1);
    }
    std::ranges::sort(listed[true]);
    std::ranges::sort(listed[false]);
    EXPECT_EQ(listed[true], listed[false]);
    EXPECT_FALSE(listed[true].empty());
}

// Cancel at any stage, in the choices, the pre-scan's walk or its wait for Proceed, the
// file-contents walk or a later component, leaves nothing of "full": its files and their copies'
// names, its records and its backup store go, while "full2" keeps its file and its five records.
TEST(CompleteSystemMachine, CancelAtAnyStageLeavesNothingOfTheCreation) {
    enum class Stage { Choices, PreScanWalk, PreScanWait, FilesWalk, Registry };
    for (const Stage stage : {Stage::Choices, Stage::PreScanWalk, Stage::PreScanWait,
                              Stage::FilesWalk, Stage::Registry}) {
        SCOPED_TRACE(static_cast<int>(stage));
        PrescanFixture f;
        const std::string store = f.backupFolder + "Backup File " +
                                  crypto::ParseDatabaseIndexRecord(
                                      database::FindDatabaseParts(f.indexText(), f.full).records[0])
                                      ->kind;
        ASSERT_TRUE(std::filesystem::exists(store));
        f.dialogAnswered = stage != Stage::Choices;
        if (stage == Stage::PreScanWalk)
            f.search.pressCancel();
        f.search.answerWith(stage != Stage::PreScanWait);
        if (stage == Stage::FilesWalk)
            f.window.pressCancel();
        if (stage == Stage::Registry)
            f.cancelIn = Kind::Registry;
        EXPECT_EQ(f.run(), frames::CreationResult::Cancelled);
        EXPECT_EQ(f.prompter.texts(), Lines{});
        for (const std::string& file : f.familyFiles(f.full))
            EXPECT_FALSE(std::filesystem::exists(file)) << file;
        EXPECT_FALSE(std::filesystem::exists(store));
        EXPECT_EQ(f.recordFields(f.full), Lines{});
        EXPECT_EQ(f.recordFields(f.full2),
                  (Lines{f.full2, f.full2 + "D", f.full2 + "P", f.full2 + "R", f.full2 + "S"}));
        EXPECT_TRUE(std::filesystem::exists(f.full2));
        EXPECT_EQ(f.window.waits(), 0);
    }
}

} // namespace
