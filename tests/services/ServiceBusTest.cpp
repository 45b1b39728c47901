/*
 * Holds the bus source of services against the file source. Both read one unit tree, the fake
 * manager is seeded from the file source's own listing, and the two sets of records must agree
 * except where a test gives the manager other states. Further cases pin the object path of a unit
 * name, require a manager that fails to answer to surface as ServiceListingError, and compare the
 * real manager with systemctl where systemd runs.
 */
#include "FakeServiceManager.h"
#include "UnitTree.h"
#include "platform/BusServiceSource.h"
#include "platform/FileServiceSource.h"
#include "platform/Process.h"
#include "platform/RecordText.h"
#include "services/ServiceEnumeration.h"

#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <systemd/sd-daemon.h>

namespace {

using platform::BusServiceSource;
using platform::ServiceUnit;
using testsupport::FakeServiceManager;
using testsupport::FakeUnit;
using testsupport::UnitTree;

// Keyed by entry name, so a second entry of the same name would replace the first; the size
// comparison below counts distinct names.
std::map<std::string, std::vector<std::string>> RecordsOf(platform::ServiceSource& source) {
    std::map<std::string, std::vector<std::string>> records;
    for (const services::ServiceEntry& entry : services::EnumerateServices(source)) {
        const std::string text = services::BuildServiceRecord(source, entry).text();
        std::vector<std::string> fields;
        // The fields are copied into strings because text ends with each pass of the loop and a
        // view of it would dangle.
        for (std::string_view field : platform::SplitFields(text))
            fields.emplace_back(field);
        records[services::EntryName(entry)] = fields;
    }
    return records;
}

// The manager's view of the same unit folders, as the file source reads them.
std::map<std::string, FakeUnit> ManagerOf(const UnitTree& tree) {
    platform::FileServiceSource files(tree.root(), tree.noModules());
    std::map<std::string, FakeUnit> units;
    for (const ServiceUnit& unit : files.list().units) {
        // What is not set below keeps its default: inactive, freezer running, no controls. A unit
        // that a test leaves alone is therefore expected to give the same record from both
        // sources.
        FakeUnit fake;
        fake.unitFileState = unit.unitFileState;
        fake.unitFilePath = "/etc/systemd/system/" + unit.name;
        fake.loadState = unit.loadState;
        fake.fragmentPath = unit.fragmentPath;
        fake.dropInPaths = unit.dropInPaths;
        fake.triggeredBy = unit.triggeredBy;
        units[unit.name] = fake;
    }
    return units;
}

class BusSource : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, so no test of this fixture starts a
    // manager without dbus-daemon.
    void SetUp() override {
        if (!FakeServiceManager::Available())
            GTEST_SKIP() << "dbus-daemon is not installed";
    }
};

TEST_F(BusSource, ConfigurationFromTheFilesAndStatesFromTheManager) {
    const UnitTree tree;
    std::map<std::string, FakeUnit> units = ManagerOf(tree);
    FakeUnit& a = units.at("a.service");
    a.activeState = "active";
    // Default dependencies are what should add ACCEPT SHUTDOWN: the units known to the manager
    // alone can stop too, but lack them and expect ACCEPT STOP only.
    a.canStop = a.defaultDependencies = true;
    FakeUnit& p = units.at("p.service");
    p.activeState = "active";
    // The unit stays active while its freezer is frozen, and that pair is expected as PAUSED, not
    // RUNNING.
    p.freezerState = "frozen";
    p.canStop = p.canFreeze = p.canReload = true;
    units.at("t.service").activeState = "activating";
    // Known to the manager alone: referenced, with no unit file. Their names hold what an object
    // path escapes, so each is found only at the path the manager gives it.
    // Name -> state and controls.
    const std::map<std::string, std::pair<std::string, std::string>> managerOnly = {
        {"gone.service", {"STOPPED", ""}},
        {"1password.service", {"RUNNING", "ACCEPT STOP  "}},
        {"getty@tty1.service", {"RUNNING", "ACCEPT STOP  "}},
        {"a_b-c\\x2d.service", {"RUNNING", "ACCEPT STOP  "}},
    };
    for (const auto& [name, state] : managerOnly) {
        FakeUnit gone;
        gone.loadState = "not-found";
        gone.activeState = state.first == "RUNNING" ? "active" : "inactive";
        // Set for gone.service as well, which is inactive and still expects no controls: being
        // able to stop must not show on a stopped service.
        gone.canStop = true;
        units[name] = gone;
    }
    units["socket-only.socket"] = FakeUnit{}; // not a service: not listed

    // Declared before the bus source, so destroyed after it: the private bus outlives its client.
    const FakeServiceManager manager(units);
    BusServiceSource bus(manager.address(), tree.root(), tree.noModules());
    platform::FileServiceSource files(tree.root(), tree.noModules());
    auto fromBus = RecordsOf(bus);
    const auto fromFiles = RecordsOf(files);

    for (const auto& [name, state] : managerOnly) {
        ASSERT_EQ(fromBus.count(name), 1u) << name;
        EXPECT_EQ(fromBus.at(name), (std::vector<std::string>{name, name, "OWN PROCESS  ",
                                                              state.first, state.second}));
        // Once these are erased, the names left must be those of the file source. The size check
        // then also catches socket-only.socket if it was listed.
        fromBus.erase(name);
    }
    ASSERT_EQ(fromBus.size(), fromFiles.size());
    const std::map<std::string, std::pair<std::string, std::string>> runtime = {
        {"a.service", {"RUNNING", "ACCEPT STOP  ACCEPT SHUTDOWN  "}},
        {"p.service", {"PAUSED", "ACCEPT STOP  ACCEPT PAUSE CONTINUE  ACCEPT PARAMCHANGE  "}},
        {"t.service", {"START PENDING", ""}},
    };
    for (const auto& [name, fields] : fromFiles) {
        ASSERT_EQ(fromBus.count(name), 1u) << name;
        std::vector<std::string> expected = fields;
        if (const auto found = runtime.find(name); found != runtime.end()) {
            // Field 3 is the state and field 4 the controls; p.service, for example, expects
            // PAUSED in field 3. The other fields must equal the file source's, and units absent
            // from runtime must match in full.
            expected[3] = found->second.first;
            expected[4] = found->second.second;
        }
        EXPECT_EQ(fromBus.at(name), expected) << name;
    }
}

// A unit's object path is the one the manager's library gives its name: every byte but an ASCII
// letter or digit, and a leading digit, as "_" and two lower-case hex digits; "_" for no name.
TEST(UnitObjectPath, EscapesAsTheManagersLibraryDoes) {
    // The underscore is escaped too, which keeps names apart: "a.b" gives "a_2eb", while a unit
    // really named "a_2eb" gives "a_5f2eb". In the label case the name holds a literal backslash
    // followed by x2d, so only the backslash changes, to "_5c".
    const std::pair<std::string, std::string> cases[] = {
        {"ssh.service", "ssh_2eservice"},
        {"getty@tty1.service", "getty_40tty1_2eservice"},
        {"systemd-journald.service", "systemd_2djournald_2eservice"},
        {"a_b.service", "a_5fb_2eservice"},
        {"1password.service", "_31password_2eservice"},
        {"9", "_39"},
        {"Ab9.service", "Ab9_2eservice"},
        {"dev-by\\x2dlabel.service", "dev_2dby_5cx2dlabel_2eservice"},
        {"\xC3\xBC.service", "_c3_bc_2eservice"},
        {"", "_"},
    };
    for (const auto& [name, escaped] : cases)
        EXPECT_EQ(platform::UnitObjectPath(name), "/org/freedesktop/systemd1/unit/" + escaped)
            << name;
}

TEST_F(BusSource, AManagerThatDoesNotAnswerFailsTheListing) {
    const UnitTree tree;
    {
        std::map<std::string, FakeUnit> units = ManagerOf(tree);
        // One unit refusing its properties is enough: the whole listing must fail rather than come
        // back without that unit.
        units.at("c.service").refuseProperties = true;
        const FakeServiceManager refusing(units);
        BusServiceSource bus(refusing.address(), tree.root(), tree.noModules());
        EXPECT_THROW(services::EnumerateServices(bus), platform::ServiceListingError)
            << "an error reply";
    }
    {
        // The answer takes 1000 ms and the source waits 200 ms, so the limit passes well before a
        // reply can come.
        const FakeServiceManager slow(ManagerOf(tree), std::chrono::milliseconds(1000));
        BusServiceSource bus(slow.address(), tree.root(), tree.noModules(),
                             std::chrono::milliseconds(200));
        EXPECT_THROW(bus.list(), platform::ServiceListingError) << "a time-out";
    }
    // Construction stands outside the EXPECT_THROW: a source must be constructible with no bus
    // there, and the failure must come from list().
    BusServiceSource nobody("unix:path=" + tree.at("/no-bus"), tree.root(), tree.noModules());
    EXPECT_THROW(nobody.list(), platform::ServiceListingError) << "no bus";
}

// Opt-in: on a machine where systemd runs, the bus source names the services and start states
// that systemctl names, and the states it shows.
TEST(BusSourceOnThisMachine, AgreesWithSystemctl) {
    // sd_booted gives 0 when systemd is not the running init and a negative value on error; both
    // skip.
    if (sd_booted() <= 0)
        GTEST_SKIP() << "systemd does not run here";
    BusServiceSource bus({}, "/", {});
    platform::ServiceListing listing;
    try {
        listing = bus.list();
    } catch (const platform::ServiceListingError& error) {
        GTEST_SKIP() << "the manager does not answer: " << error.what();
    }
    const auto run = [](std::vector<std::string> arguments) {
        const platform::ChildResult result = platform::RunChild(
            {"/usr/bin/systemctl", std::move(arguments), {}, std::chrono::milliseconds(60000)});
        EXPECT_EQ(result.end, platform::ChildEnd::Exited);
        std::map<std::string, std::vector<std::string>> lines;
        std::istringstream text(result.output);
        for (std::string line; std::getline(text, line);) {
            std::istringstream words(line);
            std::vector<std::string> fields;
            for (std::string word; words >> word;)
                fields.push_back(word);
            // systemctl may put a bullet before a unit's name. Dropping it moves the name back to
            // field 0, and the size test ensures that name, load state and active state remain.
            if (fields.size() >= 4 && fields[0] == "\u25CF")
                fields.erase(fields.begin());
            if (fields.size() >= 2)
                lines[fields[0]] = fields;
        }
        return lines;
    };
    // Field 1 differs between the two outputs: the unit file state here, the load state in
    // list-units, where field 2 is the active state. Without --no-legend, header and footer lines
    // would be taken for units.
    const auto files = run({"list-unit-files", "--type=service", "--no-legend", "--no-pager"});
    const auto loaded =
        run({"list-units", "--all", "--type=service", "--no-legend", "--no-pager", "--plain"});
    // Points into listing.units, which must not change while this map is in use.
    std::map<std::string, const ServiceUnit*> ours;
    for (const ServiceUnit& unit : listing.units)
        ours[unit.name] = &unit;
    // The comparison runs one way: each name from systemctl must be in the listing, but extra
    // names in the listing are not reported.
    for (const auto& [name, fields] : files) {
        ASSERT_EQ(ours.count(name), 1u) << name;
        EXPECT_EQ(ours.at(name)->unitFileState, fields[1]) << name;
    }
    for (const auto& [name, fields] : loaded) {
        ASSERT_EQ(ours.count(name), 1u) << name;
        // Stops the test before the next lines dereference a runtime that is not there.
        ASSERT_TRUE(ours.at(name)->runtime) << name;
        EXPECT_EQ(ours.at(name)->loadState, fields[1]) << name;
        EXPECT_EQ(ours.at(name)->runtime->activeState, fields[2]) << name;
    }
}

} // namespace
