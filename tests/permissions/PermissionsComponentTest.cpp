#include "crypto/DatabaseIndex.h"
#include "database/DeleteDatabase.h"
#include "permissions/PermissionsCreation.h"
#include "permissions/PermissionsRecord.h"
#include "support/ComponentInDriver.h"
#include "support/FixtureMounts.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/RecordingProgress.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using permissions::CreationResult;
using permissions::kComponentCreationIds;
using testsupport::Installation;
using Lines = std::vector<std::string>;

bool Exists(const std::string& path) {
    return std::filesystem::exists(std::filesystem::symlink_status(path));
}

// A complete system "full" whose file-contents and directory components are written, each file
// with its backup copy (or, for its driver, only its own file and record as the create command
// leaves them), beside "full2", whose parts are all there; and a drive of three files.
struct ComponentFixture : Installation {
    const std::string sys = databasePath("full");
    const std::string other = sys + "2";
    const std::string drive = file("drive");
    const Lines written = {"", "D", "Dd", "a", "Bn"};
    platform::MountTable mounts = testsupport::FixtureMounts({drive});
    session::StoreContext context = store();
    testsupport::RecordingProgress window;
    session::ComponentCancelState cancel;

    explicit ComponentFixture(bool componentsWritten = true) {
        setConfig(session::Setting::BackupEachDatabase, "1");
        for (const std::string& suffix : written) {
            if (componentsWritten)
                makeFile(sys + suffix);
            makeFile(other + suffix);
        }
        if (!componentsWritten)
            testsupport::WriteFile(sys, "");
        makeFile(other + "P");
        writeIndex(Record(sys + "*1", "9") + Record(sys + "D", "D") + othersRecords());
        for (const char* name : {"a", "b", "c"})
            testsupport::WriteFile(drive + "/" + name, name);
    }

    static void makeFile(const std::string& path) {
        testsupport::WriteFile(path, "stored");
        testsupport::WriteFile(path + "~", "copy");
    }
    std::string othersRecords() const {
        return Record(other + "*1", "10") + Record(other + "D", "D") + Record(other + "P", "P");
    }

    CreationResult run(uint64_t expectedFiles) {
        return permissions::CreatePermissionsComponent(
            {.completeSystemPath = sys,
             .progress = window,
             .cancel = cancel,
             .fileBackupChoice = 0,
             .preScanFiles = static_cast<int64_t>(expectedFiles)},
            {context, settings, mounts});
    }

    // The complete system created by its driver, this component real and the others standing in;
    // the component's own outcome in created.
    testsupport::DriverRun runThroughDriver(uint64_t expectedFiles, CreationResult& created) {
        return testsupport::CreateThroughDriver(
            *this, sys, session::Kind::Permissions,
            [&](const session::ComponentContext& run) {
                created = permissions::CreatePermissionsComponent(run, {context, settings, mounts});
            },
            window, static_cast<int64_t>(expectedFiles));
    }
};

// The component file P + "P" holds the walk's lines under its own vector, with its record sealed
// after the components before it and its backup copy; the driver's window shows the permissions
// group complete and stays up for the components after it.
TEST(PermissionsComponent, CreationWritesAndSealsTheComponentInTheDriversWindow) {
    ComponentFixture f;
    ASSERT_EQ(f.run(4), CreationResult::Created);
    EXPECT_EQ(f.prompter.texts(), Lines{});
    EXPECT_FALSE(f.cancel.creationCancelled);

    const std::string component = f.sys + "P";
    std::string expected;
    permissions::PermissionsRecordReader reader;
    for (const std::string& path : {f.drive, f.drive + "/a", f.drive + "/b", f.drive + "/c"})
        expected += permissions::PermissionsRecordLine(
            path, *permissions::CurrentPermissionsRecord(reader, path));
    EXPECT_EQ(f.databaseText(component), expected);
    EXPECT_TRUE(f.sealHolds(component));
    const auto record = crypto::FindDatabaseIndexRecord(f.indexText(), component);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->kind, "P");
    EXPECT_EQ(testsupport::ReadFile(component + "~"), testsupport::ReadFile(component));
    EXPECT_EQ(f.indexText().rfind(Installation::Record(f.sys + "*1", "9") +
                                      Installation::Record(f.sys + "D", "D") + f.othersRecords(),
                                  0),
              0u);

    // Four lines of four expected: the bar climbs with them and ends full.
    const std::vector<int64_t>& bar = f.window.barPositions().at(kComponentCreationIds.bar);
    EXPECT_EQ(bar, (std::vector<int64_t>{16250, 32500, 48750, 65000, 65000}));
    for (const int field :
         {kComponentCreationIds.drive, kComponentCreationIds.file, kComponentCreationIds.count})
        EXPECT_EQ(f.window.text(field), "Complete.") << field;
    EXPECT_EQ(f.window.textHistory().at(kComponentCreationIds.drive),
              (Lines{f.drive, "All", "Complete."}));
    EXPECT_EQ(f.window.statusIconAt(kComponentCreationIds.mark),
              ui::Progress::StatusIcon::Complete);
    EXPECT_EQ(f.window.waits(), 0);
    EXPECT_FALSE(f.window.finished());
}

// Without a count from the driver the bar stands still until it fills at the end.
TEST(PermissionsComponent, WithoutACountTheBarFillsAtTheEnd) {
    ComponentFixture f;
    ASSERT_EQ(f.run(0), CreationResult::Created);
    EXPECT_EQ(f.window.barPositions().at(kComponentCreationIds.bar), std::vector<int64_t>{65000});
}

// Cancel marks the run cancelled, and its driver takes the whole complete system away, the parts
// that have no record yet included; "full2" keeps every part and record.
TEST(PermissionsComponent, CancelRemovesExactlyTheCompleteSystemsParts) {
    ComponentFixture f(false);
    f.window.cancelAfterPumps(2);
    CreationResult created = CreationResult::Created;
    const testsupport::DriverRun driver = f.runThroughDriver(4, created);
    ASSERT_EQ(created, CreationResult::Cancelled);
    EXPECT_EQ(driver.result, CreationResult::Cancelled);
    EXPECT_TRUE(driver.componentStopped);
    EXPECT_TRUE(f.window.finished());
    EXPECT_EQ(f.prompter.texts(), Lines{});
    EXPECT_EQ(f.indexText(), f.othersRecords());
    Lines all = f.written;
    all.push_back("P");
    for (const std::string& suffix : all) {
        EXPECT_FALSE(Exists(f.sys + suffix)) << suffix;
        EXPECT_FALSE(Exists(f.sys + suffix + "~")) << suffix;
        EXPECT_TRUE(Exists(f.other + suffix) && Exists(f.other + suffix + "~")) << suffix;
    }
}

} // namespace
