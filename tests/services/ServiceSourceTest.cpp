/*
 * Checks how services and kernel modules are read from files, with small folder trees built as the
 * root. ListUnits runs a FileServiceSource over such a tree and keys the units by name for the
 * tests to compare with tables or with systemctl's own listing. The drop-in test goes further,
 * through EnumerateServices and BuildServiceRecord to the finished record. The module test gives
 * ListKernelModules its own set of files in place of the system's.
 */
#include "UnitTree.h"
#include "platform/FileServiceSource.h"
#include "platform/KernelModules.h"
#include "platform/Process.h"
#include "services/ServiceEnumeration.h"
#include "support/ChildProcess.h"
#include "support/FixtureTree.h"
#include "support/TempDir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using platform::FileServiceSource;
using platform::KernelModule;
using platform::KernelModulePaths;
using platform::ModuleState;
using platform::ServiceUnit;
using testsupport::UnitTree;

// Lists the units under a root by name. A name listed twice keeps its first unit, as emplace does
// not replace, and a ServiceListingError passes through to the caller.
std::map<std::string, ServiceUnit> ListUnits(const std::string& root) {
    FileServiceSource source(root, UnitTree::NoModules(root));
    std::map<std::string, ServiceUnit> units;
    // The key is copied from unit.name before the unit is moved from, as a pair builds its first
    // member before its second.
    for (ServiceUnit& unit : source.list().units)
        units.emplace(unit.name, std::move(unit));
    return units;
}

// Gives the first of the two paths that this user may execute, or an empty string, on which the
// caller skips its test.
std::string FindSystemctl() {
    for (const char* path : {"/usr/bin/systemctl", "/bin/systemctl"})
        if (::access(path, X_OK) == 0)
            return path;
    return {};
}

// The maps are compared whole, so a unit missing from the listing fails and so does one the table
// does not name: a service added to UnitTree needs a row here.
TEST(UnitFileReader, StartStatesFollowTheFoldersLinksAndInstallSections) {
    const UnitTree tree;
    const auto units = ListUnits(tree.root());
    const std::map<std::string, std::string> expected = {
        {"a.service", "enabled"},        {"b.service", "enabled"}, // linked from t.service.wants/
        {"c.service", "static"},         {"calias.service", "alias"},
        {"d.service", "indirect"},       {"dangling.service", "bad"},
        {"empty.service", "masked"},     {"g@.service", "indirect"},
        {"h.service", "enabled"},        {"hh.service", "alias"},
        {"l.service", "linked"},         {"loop1.service", "bad"},
        {"loop2.service", "bad"},        {"m.service", "masked"},
        {"o.service", "disabled"},       {"p.service", "static"},
        {"r.service", "masked-runtime"}, {"rt.service", "enabled-runtime"},
        {"t.service", "static"},
    };
    std::map<std::string, std::string> got;
    for (const auto& [name, unit] : units)
        got[name] = unit.unitFileState;
    EXPECT_EQ(got, expected);
}

TEST(UnitFileReader, ConfigurationFilesLinksAndTriggersOfAUnit) {
    const UnitTree tree;
    const auto units = ListUnits(tree.root());
    const ServiceUnit& p = units.at("p.service");
    EXPECT_EQ(p.loadState, "loaded");
    EXPECT_EQ(p.fragmentPath, "/usr/lib/systemd/system/p.service");
    // Order counts here: 10-cmd.conf comes before 20-deps.conf by file name, though the two lie in
    // different folders.
    EXPECT_EQ(p.dropInPaths,
              (std::vector<std::string>{"/etc/systemd/system/p.service.d/10-cmd.conf",
                                        "/usr/lib/systemd/system/p.service.d/20-deps.conf"}));
    EXPECT_EQ(units.at("o.service").fragmentPath, "/etc/systemd/system/o.service");
    // An alias reports the file its link leads to, so hh.service gives h.service's path. The paths
    // leave out the fixture's root.
    EXPECT_EQ(units.at("hh.service").fragmentPath, "/usr/lib/systemd/system/h.service");
    EXPECT_EQ(units.at("l.service").fragmentPath, "/opt/l.service");
    EXPECT_EQ(units.at("m.service").loadState, "masked");
    EXPECT_EQ(units.at("dangling.service").loadState, "not-found");
    EXPECT_EQ(units.at("t.service").wantsLinks, std::vector<std::string>{"b.service"});
    std::vector<std::string> triggers = units.at("t.service").triggeredBy;
    std::sort(triggers.begin(), triggers.end());
    EXPECT_EQ(triggers, (std::vector<std::string>{"other.timer", "t.timer"}));
    for (const auto& [name, unit] : units)
        EXPECT_FALSE(unit.runtime) << name << ": no manager runs, so nothing runs";
}

// The names and start states are those the service manager's own tool gives for the same root.
TEST(UnitFileReader, AgreeWithSystemctlOnTheSameRoot) {
    const std::string systemctl = FindSystemctl();
    if (systemctl.empty())
        GTEST_SKIP() << "systemctl is not installed";
    const UnitTree tree;
    // Further cases, beyond those the table above names.
    const std::string v(UnitTree::kVendor), e(UnitTree::kAdmin), r(UnitTree::kRuntime);
    // link takes the target first and the link's own path second, with paths given as seen from
    // inside the root. This first file lies in a plain subfolder of a unit folder.
    tree.write(e + "/sub/ignored.service", "[Service]\n");
    tree.link(v + "/g@.service", e + "/g@y.service");
    tree.write(v + "/di@.service", "[Service]\nExecStart=/bin/di\n[Install]\n"
                                   "DefaultInstance=one\nWantedBy=multi-user.target\n");
    tree.link(v + "/di@.service", e + "/multi-user.target.wants/di@one.service");
    tree.write(v + "/vendorwants.service", "[Service]\nExecStart=/bin/v\n");
    tree.link("../vendorwants.service", v + "/multi-user.target.wants/vendorwants.service");
    tree.write(v + "/req.service", "[Service]\nExecStart=/bin/q\n[Install]\nRequiredBy=x.target\n");
    tree.link(v + "/req.service", e + "/x.target.requires/req.service");
    tree.write(v + "/up.service", "[Service]\nExecStart=/bin/u\n[Install]\nUpheldBy=x.target\n");
    tree.link(v + "/up.service", e + "/x.target.upholds/up.service");
    tree.link("calias.service", e + "/chain.service");
    tree.write("/run/systemd/generator/gen.service", "[Service]\nExecStart=/bin/gen\n");
    tree.write("/run/systemd/generator.late/late.service", "[Service]\nExecStart=/bin/late\n");
    tree.write("/run/systemd/transient/tr.service", "[Service]\nExecStart=/bin/tr\n");
    tree.link("/opt/l2.service", r + "/l2.service");
    tree.write("/opt/l2.service", "[Service]\nExecStart=/bin/l2\n");
    tree.write("/usr/local/lib/systemd/system/local.service",
               "[Service]\nExecStart=/bin/local\n[Install]\nWantedBy=multi-user.target\n");
    tree.write(v + "/dropin-install.service", "[Service]\nExecStart=/bin/x\n");
    tree.write(e + "/dropin-install.service.d/i.conf", "[Install]\nWantedBy=multi-user.target\n");
    // Two links whose names do not suit a service file: one ends in .socket, the other in the .d
    // of a drop-in folder.
    tree.link(v + "/b.service", e + "/wrongtype.socket");
    tree.link(v + "/b.service", e + "/badalias.service.d");
    tree.write(v + "/Mixed_Case-1.service", "[Service]\nExecStart=/bin/m\n");
    tree.link("/dev/null", e + "/nofile.service");
    // With --root, systemctl reads the folders itself and asks no manager.
    const platform::ChildResult result =
        platform::RunChild({systemctl,
                            {"--root=" + tree.root(), "list-unit-files", "--type=service",
                             "--no-legend", "--no-pager"},
                            {},
                            std::chrono::milliseconds(60000)});
    ASSERT_EQ(result.end, platform::ChildEnd::Exited) << result.output;
    ASSERT_EQ(result.status, 0) << result.output;
    std::map<std::string, std::string> theirs;
    std::istringstream lines(result.output);
    for (std::string name, state, line; std::getline(lines, line);) {
        // Takes the first two words and ignores what follows: "a.service enabled disabled" gives
        // a.service the state enabled. A line of one word or none is passed over.
        std::istringstream words(line);
        // Warnings share the output; a unit line starts with a unit's name.
        if (words >> name >> state && name.find_first_of("/:") == std::string::npos)
            theirs[name] = state;
    }
    std::map<std::string, std::string> ours;
    for (const auto& [name, unit] : ListUnits(tree.root()))
        ours[name] = unit.unitFileState;
    // The two loops cover both directions: this one finds units missing from ours or in another
    // state, the next finds units systemctl does not list. The text "(not listed)" makes a missing
    // unit an ordinary mismatch, where at() would throw.
    for (const auto& [name, state] : theirs)
        EXPECT_EQ(ours.count(name) ? ours.at(name) : "(not listed)", state) << name;
    for (const auto& [name, state] : ours)
        EXPECT_TRUE(theirs.count(name)) << name << " is not theirs";
}

// A drop-in in the top-level service.d applies to every service. Of drop-ins of one file name the
// unit's own (its name's, its template's, its prefixes') win in folder order, /etc over /run over
// /usr/lib, and one for every service comes only after them; files of other names all apply, in
// name order. As the manager loads them: each row's user is the one it runs the unit as.
TEST(UnitFileReader, DropInsForEveryServiceAndTheFolderThatWinsAName) {
    const std::string e(UnitTree::kAdmin), r(UnitTree::kRuntime), v(UnitTree::kVendor);
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> dropIns; // path, the user it sets
        std::string a, bc; // the user of a.service and of b-c.service
    };
    // The value frag comes from the unit file itself, so it shows that no drop-in set the user. In
    // the fifth case a.service has two files named 10.conf, and its own in /usr/lib wins over the
    // general one in /etc; b-c.service sees just the latter and gets etc. In the sixth, both
    // folders count as b-c.service's own, so /etc beats /usr/lib although the prefix is the less
    // exact name.
    const std::vector<Case> cases = {
        {"service.d applies to every service",
         {{v + "/service.d/50-all.conf", "all"}},
         "all",
         "all"},
        {"/etc over /run over /usr/lib",
         {{v + "/service.d/10.conf", "usr"},
          {e + "/service.d/10.conf", "etc"},
          {r + "/service.d/10.conf", "run"}},
         "etc",
         "etc"},
        {"/run over /usr/lib",
         {{v + "/service.d/10.conf", "usr"}, {r + "/service.d/10.conf", "run"}},
         "run",
         "run"},
        {"so in a unit's own folders",
         {{v + "/a.service.d/10.conf", "usr"}, {r + "/a.service.d/10.conf", "run"}},
         "run",
         "frag"},
        {"a unit's own overrides one for every service, whatever their folders",
         {{v + "/a.service.d/10.conf", "own"}, {e + "/service.d/10.conf", "etc"}},
         "own",
         "etc"},
        {"a prefix's folder is the unit's own",
         {{e + "/b-.service.d/10.conf", "prefix"}, {v + "/b-c.service.d/10.conf", "own"}},
         "frag",
         "prefix"},
        {"other names all apply, in name order",
         {{v + "/service.d/90-late.conf", "late"}, {e + "/a.service.d/10-early.conf", "early"}},
         "late",
         "late"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir root;
        for (const char* name : {"a.service", "b-c.service"})
            testsupport::WriteFile(root.path() + v + "/" + name,
                                   "[Service]\nExecStart=/bin/x\nUser=frag\n");
        // Each file sets the user alone, and a later setting replaces an earlier one, so the
        // account names the file applied last.
        for (const auto& [path, user] : c.dropIns)
            testsupport::WriteFile(root.path() + path, "[Service]\nUser=" + user + "\n");
        FileServiceSource source(root.path(), UnitTree::NoModules(root.path()));
        std::map<std::string, std::string> users;
        for (const services::ServiceEntry& entry : services::EnumerateServices(source))
            users[services::EntryName(entry)] = services::BuildServiceRecord(source, entry).account;
        EXPECT_EQ(users,
                  (std::map<std::string, std::string>{{"a.service", c.a}, {"b-c.service", c.bc}}));
    }
}

// Only the machine's own root can have a manager running over it.
TEST(UnitFileReader, ARootOtherThanTheMachinesIsReadFromItsFolders) {
    const UnitTree tree;
    // The count shows which source was chosen: a manager would give the machine's units, not the
    // fixture's.
    const auto source = platform::MakeServiceSource(tree.root(), tree.noModules());
    EXPECT_EQ(source->list().units.size(), ListUnits(tree.root()).size());
}

TEST(UnitFileReader, AnUnreadableRootOrFolderIsAListingErrorAndAMissingFolderIsNot) {
    testsupport::TempDir empty;
    EXPECT_TRUE(ListUnits(empty.path()).empty());
    EXPECT_THROW(ListUnits(empty.file("missing")), platform::ServiceListingError);
    // A unit folder that exists and cannot be read is no empty folder.
    testsupport::MakeSymlink("system", empty.file("etc/systemd/system"));
    // The link named system points at its own name, so opening it fails with a symlink loop. This
    // holds for the root user too, whom permission bits would not stop.
    EXPECT_THROW(ListUnits(empty.path()), platform::ServiceListingError);
}

// A unit file of terabytes costs nothing to make sparse; there is no room to read it whole, so it
// is an unreadable unit (the cut record), and the listing goes on. Listed in a child that may take
// no more than 64 GiB, so the file can be given no room whatever the system's overcommit policy.
TEST(UnitFileReader, AUnitFileTooLargeToReadIsUnreadableAndTheListingGoesOn) {
    const UnitTree tree;
    const std::string sparse = tree.at(std::string(UnitTree::kVendor) + "/sparse.service");
    tree.write(std::string(UnitTree::kVendor) + "/sparse.service", "[Service]\n");
    // Grows the small file to 4 TiB without writing data. off_t{1} makes the shift wider than int,
    // which could not hold 1 << 42.
    ASSERT_EQ(::truncate(sparse.c_str(), off_t{1} << 42), 0);
    // The limit binds the whole process that sets it, so it is set in a child, and the result
    // comes back as a code: 2 the limit could not be set, 3 the unit was not listed, 4 it was
    // listed but not as unreadable, 5 b.service was lost from the listing.
    const int code = testsupport::RunInChild([&] {
        const rlimit room{rlim_t{64} << 30, rlim_t{64} << 30};
        if (::setrlimit(RLIMIT_AS, &room) != 0)
            return 2;
        const std::map<std::string, ServiceUnit> units = ListUnits(tree.root());
        const auto unit = units.find("sparse.service");
        if (unit == units.end())
            return 3;
        if (unit->second.loadState != "error" || unit->second.unitFileState != "bad")
            return 4;
        return units.count("b.service") == 1 ? 0 : 5;
    });
    EXPECT_EQ(code, 0) << "the listing threw (101), or the unit was not unreadable";
}

TEST(KernelModules, LoadedAndBuiltInModulesWithTheirFiles) {
    testsupport::TempDir dir;
    const std::string modules = dir.file("modules");
    testsupport::WriteFile(dir.file("proc-modules"),
                           "btrfs 1601536 1 - Live 0x0000000000000000\n"
                           "loop 32768 0 - Live 0x0000000000000000\n"
                           "snd_hda 65536 0 - Loading 0x0000000000000000\n"
                           "old_mod 4096 0 - Unloading 0x0000000000000000\n");
    // Paths are relative to the modules folder, and the module's own comes before the colon.
    // raid6_pq stands after it as a dependency of btrfs and is not loaded above, so it must not be
    // listed.
    testsupport::WriteFile(modules + "/modules.dep",
                           "kernel/fs/btrfs/btrfs.ko.xz: kernel/lib/raid6/raid6_pq.ko.xz\n"
                           "kernel/drivers/block/loop.ko.xz:\n"
                           "kernel/sound/snd-hda.ko.xz:\n");
    testsupport::WriteFile(modules + "/modules.builtin", "kernel/fs/ext4/ext4.ko\n"
                                                         "kernel/drivers/char/mem-x.ko\n");
    // The name is the first word, with options after it. A comment starts with # here and with ;
    // in the next file.
    testsupport::WriteFile(dir.file("etc/modules"), "# comment\nloop max_loop=8\n");
    testsupport::WriteFile(dir.file("usr/lib/modules-load.d/a.conf"), "; comment\nsnd-hda\n");
    KernelModulePaths paths;
    paths.procModules = dir.file("proc-modules");
    paths.modulesFolder = modules;
    paths.configRoot = dir.path();
    std::map<std::string, KernelModule> got;
    for (KernelModule& module : platform::ListKernelModules(paths))
        got.emplace(module.name, std::move(module));
    // Four modules come from proc-modules and two from modules.builtin.
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got.at("btrfs").filePath, modules + "/kernel/fs/btrfs/btrfs.ko.xz");
    // The flag follows the folder: btrfs and ext4 lie under kernel/fs, loop under
    // kernel/drivers/block.
    EXPECT_TRUE(got.at("btrfs").underFileSystems);
    EXPECT_EQ(got.at("btrfs").refcount, 1);
    EXPECT_TRUE(got.at("loop").loadedAtStart);
    EXPECT_FALSE(got.at("loop").underFileSystems);
    EXPECT_EQ(got.at("snd_hda").state, ModuleState::Loading);
    EXPECT_TRUE(got.at("snd_hda").loadedAtStart) << "'-' and '_' name the same module";
    EXPECT_EQ(got.at("old_mod").state, ModuleState::Unloading);
    // modules.dep has no row for old_mod, which leaves the path empty but the module listed.
    EXPECT_EQ(got.at("old_mod").filePath, "");
    EXPECT_EQ(got.at("ext4").state, ModuleState::BuiltIn);
    EXPECT_TRUE(got.at("ext4").underFileSystems);
    EXPECT_EQ(got.at("ext4").filePath, "");
    // The file is mem-x.ko, but the key has an underscore, as the kernel writes module names.
    EXPECT_EQ(got.at("mem_x").state, ModuleState::BuiltIn);

    // modules.builtin is still in place, yet its modules are not listed either without the file of
    // loaded ones.
    paths.procModules = dir.file("no-proc-modules");
    EXPECT_TRUE(platform::ListKernelModules(paths).empty()) << "no /proc/modules, no modules";
}

} // namespace
