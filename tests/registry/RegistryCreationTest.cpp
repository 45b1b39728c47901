#include "registry/RegistryCreation.h"

#include "RegistryCheckFixture.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/PlainCopy.h"
#include "database/CreateDatabase.h"
#include "database/DeleteDatabase.h"
#include "store/DatabaseAccess.h"
#include "support/ComponentInDriver.h"
#include "support/FailingStore.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/MadeDatabases.h"
#include "support/RecordingProgress.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;
using platform::RegRoot;
namespace reg = platform::reg;
using namespace std::string_literals;

// The installation's own settings store (under DARIRUDIZI_REGISTRY) with a value under every
// root, and two registry databases made empty by the create command: "other", then "made".
struct CreationFixture : testsupport::MadeDatabases {
    const platform::Registry registry;

    CreationFixture() : MadeDatabases(session::Kind::Registry) {
        for (int root = 0; root < platform::kRegRootCount; ++root) {
            platform::RegKey key;
            EXPECT_EQ(registry.createKey(platform::RegRootAt(root), "Seeded\\Key", key),
                      reg::kSuccess);
            EXPECT_EQ(key.setValue("v", reg::kDword, "\x01\0\0\0"s), reg::kSuccess);
        }
    }

    registry::CreationResult run() {
        return registry::CreateRegistryDatabase(
            frames::CreationTarget::Database(made, session::Kind::Registry),
            {context, settings, registry, window});
    }
};

// The database holds exactly the walk's lines, sealed, with its backup copy; the window ends
// complete and waits for OK, and an answer of Cancel there keeps what was made.
TEST(RegistryCreation, StoresTheWalkedLinesSealedWithTheirCopy) {
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        CreationFixture f;
        f.window.answerWith(ok);
        const std::string expected = registrytest::DatabaseText(f.registry);
        ASSERT_EQ(f.run(), registry::CreationResult::Created);
        EXPECT_EQ(f.prompter.texts(), Lines{});
        for (RegRoot root : {RegRoot::ClassesRoot, RegRoot::CurrentConfig})
            EXPECT_NE(expected.find(std::string(platform::RegRootName(root)) +
                                    "\\Seeded\\Key\\v\x7FREG_DWORD\x7F"
                                    "00000001\r\n"),
                      std::string::npos);
        f.expectMadeWithItsCopy(expected);

        const registry::RegistryCreationFields fields = registry::kCreationWindowFields;
        const Lines& roots = f.window.textHistory().at(fields.root);
        EXPECT_EQ(Lines(roots.begin(), roots.begin() + 5),
                  (Lines{"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                         "HKEY_USERS", "HKEY_CURRENT_CONFIG"}));
        f.expectCompleteAndWaiting({fields.root, fields.key, fields.total}, fields.total,
                                   testsupport::Lines(expected).size());
    }
}

// Cancel in any root, or inside a large REG_MULTI_SZ, leaves nothing of the database and no
// further root is read.
TEST(RegistryCreation, CancelInAnyRootLeavesNothing) {
    const registry::RegistryCreationFields fields = registry::kCreationWindowFields;
    for (int cancelIn = 0; cancelIn < platform::kRegRootCount; ++cancelIn) {
        const std::string rootName(platform::RegRootName(platform::RegRootAt(cancelIn)));
        SCOPED_TRACE(rootName);
        CreationFixture f;
        f.window.onPump = [&] {
            if (f.window.text(fields.root) == rootName)
                f.window.pressCancel();
        };
        EXPECT_EQ(f.run(), registry::CreationResult::Cancelled);
        EXPECT_EQ(f.window.textHistory().at(fields.root).back(), rootName);
        EXPECT_EQ(f.prompter.texts(), Lines{});
        f.expectNothingMade();
    }

    CreationFixture f;
    platform::RegKey key;
    ASSERT_EQ(f.registry.createKey(RegRoot::LocalMachine, "Big", key), reg::kSuccess);
    ASSERT_EQ(key.setValue("m", reg::kMultiSz, std::string(1 << 20, 'm')), reg::kSuccess);
    f.window.onPump = [&] {
        if (f.window.text(fields.notice) == registry::kLargeValueNotice)
            f.window.pressCancel();
    };
    EXPECT_EQ(f.run(), registry::CreationResult::Cancelled);
    EXPECT_EQ(f.window.textHistory().at(fields.root).back(), "HKEY_LOCAL_MACHINE");
    f.expectNothingMade();
}

// A disk that fills while the database is stored: nothing replaced, the database's file and record
// dropped, the cause told once.
TEST(RegistryCreation, AFullDiskDropsTheDatabaseAndNamesTheCause) {
    CreationFixture f;
    const std::string otherFile = testsupport::ReadFile(f.other);
    {
        testsupport::FailingStore disk(f.databaseFolder, 16);
        EXPECT_EQ(f.run(), registry::CreationResult::Failed);
    }
    ASSERT_EQ(f.prompter.texts().size(), 1u);
    EXPECT_NE(f.prompter.texts()[0].find("space"), std::string::npos) << f.prompter.texts()[0];
    EXPECT_EQ(testsupport::ReadFile(f.other), otherFile);
    f.expectNothingMade();
}

} // namespace

namespace {

// A complete system "full" under way: its record and file written.
struct ComponentFixture : CreationFixture {
    const std::string sys = databasePath("full");
    testsupport::RecordingProgress driverWindow;
    session::ComponentCancelState cancel;

    ComponentFixture() {
        appendIndexLine(Record(sys + "*1", "9"));
        testsupport::WriteFile(sys, "");
    }

    registry::CreationResult create(const session::ComponentContext& run) {
        return registry::CreateRegistryDatabase(
            frames::CreationTarget::Component(run, session::Kind::Registry),
            {context, settings, registry, run.progress});
    }
    registry::CreationResult runComponent() { return create({sys, driverWindow, cancel}); }
    // The complete system created by its driver, this component real and the others standing in;
    // the component's own outcome in created.
    testsupport::DriverRun runThroughDriver(registry::CreationResult& created) {
        return testsupport::CreateThroughDriver(
            *this, sys, session::Kind::Registry,
            [&](const session::ComponentContext& run) { created = create(run); }, driverWindow);
    }
};

} // namespace

// The component holds the same lines as a registry database made of the same store, under its own
// sealed record of kind "R", with its backup copy; the driver's window shows the registry section.
TEST(RegistryComponentCreation, HoldsTheSameLinesAsARegistryDatabase) {
    ComponentFixture f;
    f.window.answerWith(true);
    ASSERT_EQ(f.run(), registry::CreationResult::Created);
    EXPECT_EQ(f.runComponent(), registry::CreationResult::Created);
    EXPECT_FALSE(f.cancel.creationCancelled);
    EXPECT_EQ(f.prompter.texts(), Lines{});
    const std::string lines = f.databaseText(f.made);
    EXPECT_EQ(f.databaseText(f.sys + "R"), lines);
    const auto record = crypto::FindDatabaseIndexRecord(f.indexText(), f.sys + "R");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->kind, "R");
    EXPECT_TRUE(f.sealHolds(f.sys + "R"));
    EXPECT_EQ(testsupport::ReadFile(f.sys + "R~"), testsupport::ReadFile(f.sys + "R"));

    const registry::RegistryCreationFields fields = registry::kComponentFields;
    EXPECT_EQ(f.driverWindow.text(fields.root), "HKEY_CURRENT_CONFIG");
    EXPECT_EQ(f.driverWindow.text(fields.total), std::to_string(testsupport::Lines(lines).size()));
    EXPECT_EQ(f.driverWindow.text(fields.notice), "");
    EXPECT_EQ(f.driverWindow.waits(), 0);
}

// Cancel in a root, or a disk that fills as the component is stored: the driver is told to stop,
// and the complete system made so far goes, with its records; "made" stays.
TEST(RegistryComponentCreation, CancelOrAFullDiskRemovesTheCompleteSystem) {
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full);
        ComponentFixture f;
        ASSERT_EQ(f.run(), registry::CreationResult::Created);
        const std::string madeFile = testsupport::ReadFile(f.made);
        std::optional<testsupport::FailingStore> disk;
        if (full)
            disk.emplace(f.databaseFolder, 16);
        else
            f.driverWindow.onPump = [&] {
                if (f.driverWindow.text(registry::kComponentFields.root) == "HKEY_LOCAL_MACHINE")
                    f.driverWindow.pressCancel();
            };
        registry::CreationResult created = registry::CreationResult::Created;
        const testsupport::DriverRun driver = f.runThroughDriver(created);
        disk.reset();
        EXPECT_EQ(created,
                  full ? registry::CreationResult::Failed : registry::CreationResult::Cancelled);
        EXPECT_EQ(driver.result, registry::CreationResult::Cancelled);
        EXPECT_TRUE(driver.componentStopped);
        EXPECT_EQ(f.prompter.texts().size(), full ? 1u : 0u);
        EXPECT_EQ(f.filesContaining("/full"), Lines{});
        EXPECT_TRUE(database::FindDatabaseParts(f.indexText(), f.sys).records.empty());
        EXPECT_EQ(testsupport::ReadFile(f.made), madeFile);
        EXPECT_TRUE(f.sealHolds(f.made));
        if (!full) {
            EXPECT_EQ(f.driverWindow.text(registry::kComponentFields.root), "HKEY_LOCAL_MACHINE");
        }
    }
}

// The key being walked shows as the check window shows it: a name with a line break, a DEL or a
// "%" neither breaks the field nor passes for something else.
TEST(RegistryCreation, ShowsAnAwkwardKeyNameOnOneLine) {
    ComponentFixture f;
    platform::RegKey key;
    ASSERT_EQ(f.registry.createKey(RegRoot::CurrentUser, "line\nbreak%\x7F", key), reg::kSuccess);
    store::StoredDatabase out(f.sys + "R", crypto::PlainCopy::Create(f.sys + "R.w", 0), f.key);
    registry::RegistryCreationRun run(f.registry, f.driverWindow, registry::kCreationWindowFields,
                                      out);
    run.shown = ui::PumpPacer(std::chrono::milliseconds(0)); // every key shown
    ASSERT_TRUE(registry::CreateRegistryRoot(static_cast<int>(RegRoot::CurrentUser), run));
    const Lines& shown = f.driverWindow.textHistory().at(registry::kCreationWindowFields.key);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "line\u240Abreak%\u2421"), shown.end());
    for (const std::string& text : shown)
        EXPECT_EQ(text.find_first_of("\n\x7F"), std::string::npos) << text;
}

// A name whose backup copy's name holds a file (the copy of an earlier database of that name,
// deleted outside the program): a creation that did not complete would remove it with its own
// files, so the name is refused and the file stays as it was.
TEST(RegistryCreation, AnEarlierCopyAtTheCopysNameIsNeverLost) {
    for (const bool copiesKept : {true, false}) {
        SCOPED_TRACE(copiesKept);
        testsupport::Installation f;
        f.setConfig(session::Setting::BackupEachDatabase, copiesKept ? "1" : "0");
        const std::string path = f.databasePath("reg");
        const std::optional<std::string> copy =
            store::BackupCopyName(path, store::ReadBackupCopySettings(f.settings));
        ASSERT_TRUE(copy);
        testsupport::WriteFile(*copy, "earlier copy");
        const session::StoreContext context = f.store();
        const database::NewDatabaseOutcome outcome =
            database::CreateDatabasePass({f.databaseFolder, "reg", session::Kind::Registry},
                                         f.openDatabase(), context, f.settings);
        if (outcome.created) {
            testsupport::RecordingProgress window;
            window.onPump = [&window] { window.pressCancel(); };
            const platform::Registry registry;
            EXPECT_EQ(registry::CreateRegistryDatabase(
                          frames::CreationTarget::Database(path, session::Kind::Registry),
                          {context, f.settings, registry, window}),
                      registry::CreationResult::Cancelled);
        } else {
            EXPECT_EQ(f.prompter.texts(), Lines{"The file " + *copy + " already exists."});
        }
        ASSERT_TRUE(std::filesystem::exists(*copy));
        EXPECT_EQ(testsupport::ReadFile(*copy), "earlier copy");
    }
}
