#include "completesystem/CompleteSystemCreation.h"
#include "database/CreateDatabase.h"
#include "database/DeleteDatabase.h"
#include "dirstructure/DirectoryComponent.h"
#include "dirstructure/DirectoryLists.h"
#include "platform/Registry.h"
#include "registry/RegistryCreation.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/RecordingProgress.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using session::Kind;
using Lines = std::vector<std::string>;

// A machine whose one drive holds the installation, the complete system among its databases; the
// directory structure and the registry are the real components, the others stand-ins that make
// nothing.
TEST(CompleteSystemMachine, ListsEveryComponentFileAndSealsWhatItMade) {
    testsupport::Installation f;
    const std::string sys = f.databasePath("sys");
    session::StoreContext context = f.store();
    testsupport::WriteFile(f.tree + "/a.txt", "a");
    const platform::MountTable mounts =
        platform::MountTable::Parse("1 0 254:0 / " + f.root + " rw - ext4 /dev/vda rw\n");
    const platform::RecycleBin bin{platform::UserAccount{::getuid(), ::getgid(), f.file("home")},
                                   {}};
    const platform::Registry registry;
    ASSERT_TRUE(database::CreateDatabasePass({f.databaseFolder, "sys", Kind::CompleteSystem, '1'},
                                             f.openDatabase(), context, f.settings)
                    .created);

    session::KindEntryPointTable kinds;
    for (const Kind kind : {Kind::FileContents, Kind::Permissions, Kind::Services})
        kinds.registerKind(kind, {.componentCreate = [](const session::ComponentContext&) {}});
    kinds.registerKind(
        Kind::DirectoryStructure, {.componentCreate = [&](const session::ComponentContext& run) {
            dirstructure::CreateCompleteDirectoryComponent(run, {context, f.settings, mounts, bin});
        }});
    kinds.registerKind(
        Kind::Registry, {.componentCreate = [&](const session::ComponentContext& run) {
            registry::CreateRegistryComponentFile(run, {context, f.settings, registry});
        }});
    testsupport::RecordingProgress window;
    window.answerWith(true);
    ASSERT_EQ(completesystem::CreateCompleteSystemDatabase(
                  sys, {.store = context,
                        .settings = f.settings,
                        .kinds = kinds,
                        .progress = window,
                        .choose = [] { return completesystem::CreationChoices{}; },
                        .showWindow = [] {}}),
              database::CreationResult::Created);
    EXPECT_EQ(f.prompter.texts(), Lines{});

    // Every file of the complete system is listed as the file a check will find.
    const Lines listed = testsupport::Lines(f.databaseText(sys + "D"));
    for (const std::string& file : session::ComponentPaths(sys))
        EXPECT_NE(std::ranges::find(listed, file), listed.end()) << file;
    EXPECT_NE(std::ranges::find(listed, f.tree + "/a.txt"), listed.end());
    for (const std::string& component : {sys + "D", sys + "R"})
        EXPECT_TRUE(f.sealHolds(component)) << component;
    EXPECT_EQ(window.text(ui::progress_ids::kRegistryComponentTotal), "Complete.");
    EXPECT_EQ(window.waits(), 1);
}

} // namespace
