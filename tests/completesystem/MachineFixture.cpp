/*
 * Builds a complete system from all five components on a small machine made of fixture files. The
 * constructor registers the empty database "sys" and fills a table with one creation handler for
 * each kind; create() then hands that table to the driver, which calls the handlers. They share
 * the fixture's store context, settings and mount table.
 */
#include "MachineFixture.h"

#include "database/CreateDatabase.h"
#include "filecontents/add/FilesComponent.h"
#include "registry/RegistryCreation.h"
#include "services/ServiceCreation.h"
#include "support/FixtureTree.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace testsupport {

using session::Kind;

// Members are initialised in the order the header declares them, whatever the order here. The
// context, mounts, bin and units must stay declared ahead of the members built from them.
MachineFixture::MachineFixture(bool databaseCopies)
    : mounts(platform::MountTable::Parse("1 0 254:0 / " + root + " rw - ext4 /dev/vda rw\n")),
      bin{platform::UserAccount{::getuid(), ::getgid(), file("home")}, {}},
      serviceSource(units.root(), units.noModules()),
      storage(context, backupFolder), directory{context, settings, mounts, bin},
      permissionsSetup{context, settings, mounts} {
    // The setting, the sample file and the unit are all in place before any component can run.
    setConfig(session::Setting::BackupEachDatabase, databaseCopies ? "1" : "0");
    WriteFile(tree + "/a.txt", "a");
    units.write(std::string(UnitTree::kVendor) + "/backup.service",
                "[Unit]\nDescription=Nightly backup\n[Service]\nExecStart=/usr/bin/backup\n");
    EXPECT_TRUE(database::CreateDatabasePass({databaseFolder, "sys", Kind::CompleteSystem, '1'},
                                             openDatabase(), context, settings)
                    .created);

    // The handlers keep a pointer to this fixture, so the table must not be used after the fixture
    // is gone, nor the fixture copied and its table used in its place.
    kinds.registerKind(
        Kind::FileContents, {.componentCreate = [this](const session::ComponentContext& run) {
            filecontents::CreateCompleteFilesComponent(run, {context, settings, storage, mounts});
        }});
    kinds.registerKind(Kind::DirectoryStructure,
                       {.componentCreate = [this](const session::ComponentContext& run) {
                           dirstructure::CreateCompleteDirectoryComponent(run, directory);
                       }});
    kinds.registerKind(Kind::Permissions,
                       {.componentCreate = [this](const session::ComponentContext& run) {
                           permissions::CreatePermissionsComponent(run, permissionsSetup);
                       }});
    // Registry creation takes a target and a store made for the component of this run, rather than
    // the plain context.
    kinds.registerKind(
        Kind::Registry, {.componentCreate = [this](const session::ComponentContext& run) {
            registry::CreateRegistryDatabase(frames::CreationTarget::Component(run, Kind::Registry),
                                             {session::ComponentStore(context, run), settings,
                                              settingsStore, run.progress});
        }});
    kinds.registerKind(
        Kind::Services, {.componentCreate = [this](const session::ComponentContext& run) {
            services::CreateCompleteServicesComponent(
                run, {session::ComponentStore(context, run), settings, serviceSource});
        }});
}

// The answer has to be set before the driver starts.
frames::CreationResult MachineFixture::create() {
    window.answerWith(true);
    return create(window);
}

// No answer is set on a window passed in; that is left to the caller. The choices are the
// defaults, and showing the window does nothing.
frames::CreationResult MachineFixture::create(ui::Progress& progress) {
    return completesystem::CreateCompleteSystemDatabase(
        sys, {.store = context,
              .settings = settings,
              .kinds = kinds,
              .progress = progress,
              .choose = [] { return completesystem::CreationChoices{}; },
              .showWindow = [] {}});
}

} // namespace testsupport
