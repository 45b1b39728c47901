// Each component of a complete-system check writes its own section of the check window: every id
// it writes is a control of its section or of the rows every component shares, and no two
// components write the same value control.

#include "completesystem/CCompcheck.h"
#include "dirstructure/DirectoryComponent.h"
#include "filecontents/check/CompleteFilesComponent.h"
#include "permissions/PermissionsCheck.h"
#include "permissions/PermissionsCreation.h"
#include "platform/FileServiceSource.h"
#include "registry/RegistryCheckFixture.h"
#include "services/ServiceComponent.h"
#include "services/ServiceEnumeration.h"
#include "support/FixtureTree.h"

#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using registrytest::Set;
using session::Kind;

// A machine whose one drive holds the installation and a complete system made of it, each
// component then changed once.
struct Machine : testsupport::Installation {
    const std::string sys = databasePath("sys");
    const session::StoreContext context = store();
    // The one mount line has the fixture's root as its mount point, so every path below it belongs
    // to the same single drive.
    const platform::MountTable mounts =
        platform::MountTable::Parse("1 0 254:0 / " + root + " rw - ext4 /dev/vda rw\n");
    const platform::RecycleBin bin{platform::UserAccount{::getuid(), ::getgid(), file("home")}, {}};
    const platform::Registry live{file("live")};
    // The unit file lies below the folder that the service source takes as its first argument, so
    // both the making of the services database and the later check find it there.
    const std::string unit = file("units") + "/usr/lib/systemd/system/a.service";
    // No kernel modules: the listing holds the one unit.
    platform::FileServiceSource units{file("units"),
                                      {.procModules = file("no-modules"),
                                       .modulesFolder = file("no-modules"),
                                       .configRoot = "/"}};

    // Works in two phases whose order matters: first the original state and the databases that
    // describe it, then one round of changes to the live state. A change made before its database
    // would be recorded as the expected state, leaving the check nothing to count. The directory
    // and permissions databases come from their own creation components, the others from the
    // fixture's helpers.
    Machine() {
        const std::string a = tree + "/a.txt";
        const std::string b = tree + "/b.txt";
        testsupport::WriteFile(a, "a");
        testsupport::WriteFile(b, "b");
        testsupport::MakeDirs(tree + "/d");
        // The length is given because the value holds zero bytes: built from the literal alone,
        // the string would end after its first byte. The four bytes are the number 1, lowest byte
        // first.
        Set(live, platform::RegRoot::CurrentUser, "Software\\App", "Count",
            registrytest::reg::kDword, std::string("\x01\0\0\0", 4));
        testsupport::WriteFile(unit, "[Service]\nExecStart=/bin/a\n");
        // Only a.txt and b.txt are digested, so c.txt, written further down, has no entry in this
        // database.
        makeDatabase(Kind::FileContents, sys, testsupport::DatabaseContents().digesting({a, b}));

        testsupport::RecordingProgress window;
        session::ComponentCancelState cancel;
        const session::ComponentContext run{
            .completeSystemPath = sys, .progress = window, .cancel = cancel};
        EXPECT_EQ(
            dirstructure::CreateCompleteDirectoryComponent(run, {context, settings, mounts, bin}),
            frames::CreationResult::Created);
        EXPECT_EQ(permissions::CreatePermissionsComponent(run, {context, settings, mounts}),
                  frames::CreationResult::Created);
        std::string services;
        for (const services::ServiceEntry& entry : services::EnumerateServices(units))
            services += services::BuildServiceRecord(units, entry).text() + "\r\n";
        // Each text goes to the complete system's path with the component's letter appended: sys +
        // "R" for the registry, sys + "S" for the services.
        for (const auto& [letter, text] : std::map<std::string, std::string>{
                 {"R", registrytest::DatabaseText(live)}, {"S", services}}) {
            // The file has to be on disk before its index line is built, because the seal in that
            // line is taken from the file.
            writeDatabase(sys + letter, text);
            appendIndexLine(crypto::FormatDatabaseIndexRecord(sys + letter, std::nullopt, letter,
                                                              platform::FileTimeNow(),
                                                              crypto::SealOfFile(sys + letter)));
        }

        // From here the machine departs from its databases: a.txt gets other text while b.txt
        // stays as recorded, c.txt is new, Count goes from 1 to 2 and the unit's command gains an
        // argument.
        testsupport::WriteFile(a, "changed");
        testsupport::WriteFile(tree + "/c.txt", "new");
        EXPECT_EQ(::chmod((tree + "/d").c_str(), 0755), 0);
        Set(live, platform::RegRoot::CurrentUser, "Software\\App", "Count",
            registrytest::reg::kDword, std::string("\x02\0\0\0", 4));
        testsupport::WriteFile(unit, "[Service]\nExecStart=/bin/a --changed\n");
    }
};

// Every control id the component wrote: texts, bars and marks.
std::set<int> Written(const testsupport::RecordingProgress& section) {
    // An id written several times, or both as a text and as a mark, is returned once. The test
    // depends on that: it enters each id in a map and takes a second entry for a clash between
    // components.
    std::set<int> ids;
    for (const auto& [id, texts] : section.textHistory())
        ids.insert(id);
    for (const auto& [id, positions] : section.barPositions())
        ids.insert(id);
    for (const auto& [id, mark] : section.marks())
        ids.insert(id);
    return ids;
}

TEST(CompleteCheckSections, EachComponentWritesItsOwnSection) {
    Machine m;
    using Check = std::function<frames::ComponentOutcome(const session::ComponentContext&)>;
    // Wraps the five checks in one call shape, so the loop can look them up by kind. The lambdas
    // hold the machine by reference, so it has to outlive this map.
    const std::map<Kind, Check> checks = {
        {Kind::FileContents,
         [&m](const session::ComponentContext& run) {
             return filecontents::CheckCompleteFilesComponent(run, {.store = m.context,
                                                                    .settings = m.settings,
                                                                    .digestWorkers = 2,
                                                                    .drives = m.mounts});
         }},
        {Kind::DirectoryStructure,
         [&m](const session::ComponentContext& run) {
             return dirstructure::CheckCompleteDirectoryComponent(
                 run, {m.context, m.settings, m.mounts, m.bin});
         }},
        {Kind::Permissions,
         [&m](const session::ComponentContext& run) {
             return permissions::CheckCompletePermissionsComponent(
                 run, {m.context, m.settings, m.mounts});
         }},
        {Kind::Registry,
         [&m](const session::ComponentContext& run) {
             return registry::CheckCompleteRegistryComponent(
                 run, {.store = m.context, .settings = m.settings, .registry = m.live});
         }},
        {Kind::Services,
         [&m](const session::ComponentContext& run) {
             return services::CheckCompleteServicesComponent(
                 run, {.store = m.context, .settings = m.settings, .source = m.units});
         }},
    };

    // This window is not shown and receives no text; it is only asked which section an id belongs
    // to, while the components write to a recording.
    const CCompcheck window;
    std::map<int, Kind> writers; // each section's value controls, by the component that wrote them
    // The position serves twice: it picks the component and is the section its ids must lie in, so
    // the window's sections have to follow the order of kComponents.
    for (size_t position = 0; position < completesystem::kComponents.size(); ++position) {
        const Kind kind = completesystem::kComponents[position];
        SCOPED_TRACE(session::KindRow(kind).name);
        // A new recording for each component keeps the ids of the earlier ones out of what Written
        // returns.
        testsupport::RecordingProgress section;
        session::ComponentCancelState cancel;
        EXPECT_TRUE(
            checks.at(kind)({.completeSystemPath = m.sys, .progress = section, .cancel = cancel})
                .checked);
        EXPECT_EQ(m.prompter.texts(), registrytest::Lines{});
        // Neither a bar nor a mark of the window's own, which this window does not have.
        EXPECT_TRUE(section.positions().empty());
        EXPECT_EQ(section.statusIcon(), ui::Progress::StatusIcon::None);
        // This has to stop the test on a wrong size, since the next line dereferences the first
        // entry.
        ASSERT_EQ(section.barPositions().size(), 1u);
        EXPECT_EQ(section.barPositions().begin()->second.back(), ui::kProgressUpper);
        ASSERT_EQ(section.marks().size(), 1u);
        EXPECT_EQ(section.marks().begin()->second, ui::Progress::StatusIcon::Complete);

        bool countShown = false;
        for (const int id : Written(section)) {
            const std::optional<size_t> place = window.placeOf(id);
            ASSERT_TRUE(place) << id << " is no control of the window";
            // Rows shared by all components are left out of the writers map, where the second
            // component to use one would count as a clash, and a number in them does not pass for
            // a count.
            if (*place == CCompcheck::kHeadRows)
                continue;
            EXPECT_EQ(*place, position) << id << " lies in another section";
            // An id already in the map keeps its entry and comes back with false, so the message
            // can name the component that wrote it earlier.
            const auto [writer, first] = writers.emplace(id, kind);
            EXPECT_TRUE(first) << id << " is written by " << session::KindRow(writer->second).name
                               << " too";
            const std::string shown = section.text(id);
            // A count is text made of digits only and other than "0": "2" qualifies, "50%" does
            // not. Empty text needs its own test, because the search finds no foreign character in
            // it either.
            countShown = countShown || (!shown.empty() && shown != "0" &&
                                        shown.find_first_not_of("0123456789") == std::string::npos);
        }
        EXPECT_TRUE(countShown) << "the changes are counted in the section";
    }
}

} // namespace
