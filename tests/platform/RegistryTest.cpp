#include "platform/Registry.h"

#include "support/TempDir.h"

#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using platform::RegAccess;
using platform::RegKey;
using platform::RegKeyInfo;
using platform::RegResult;
using platform::RegRoot;
using platform::RegValueData;
namespace reg = platform::reg;
namespace fs = std::filesystem;

class RegistryTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    platform::Registry registry{dir.path() + "/registry"};

    RegKey create(std::string_view path, RegRoot root = RegRoot::CurrentUser) {
        RegKey key;
        EXPECT_EQ(registry.createKey(root, path, key), reg::kSuccess) << path;
        return key;
    }

    std::vector<std::string> subkeysOf(const RegKey& key) {
        std::vector<std::string> names;
        std::string name;
        RegResult r;
        for (uint32_t i = 0; (r = key.enumSubkey(i, name)) == reg::kSuccess; ++i)
            names.push_back(name);
        EXPECT_EQ(r, reg::kNoMoreItems);
        return names;
    }

    std::set<std::string> entriesUnder(const std::string& folder) {
        std::set<std::string> out;
        if (fs::exists(folder))
            for (const auto& e : fs::recursive_directory_iterator(folder))
                out.insert(e.path().string());
        return out;
    }
};

// Values of every type, and bytes that text handling would mangle, come back exactly, in the
// order they were stored, from a handle opened afresh.
TEST_F(RegistryTest, ValuesOfEveryTypeRoundTripByteForByte) {
    struct Case {
        std::string name;
        uint32_t type;
        std::string data;
    };
    const std::vector<Case> cases = {
        {"", reg::kSz, std::string("default\0", 8)},
        {"binary", reg::kBinary, std::string("a\nb\rc\0d\x7F\xFF", 10)},
        {"text with breaks", reg::kSz, std::string("line1\r\nline2\x7F\0", 14)},
        {"expand", reg::kExpandSz, "%PATH%\\bin"},
        {"dword", reg::kDword, std::string("\x01\x00\x00\x00", 4)},
        {"big endian", reg::kDwordBigEndian, std::string("\x00\x00\x00\x01", 4)},
        {"link", reg::kLink, "target"},
        {"multi", reg::kMultiSz, std::string("one\0two\0\0", 9)},
        {"resources", reg::kResourceList, std::string("\x00\x01\x02", 3)},
        {"qword", reg::kQword, std::string("\x02\x00\x00\x00\x01\x00\x00\x00", 8)},
        {"none", reg::kNone, ""},
        {"unknown type", 0xDEADBEEF, "x"},
        {"name\nwith\x7F"
         "controls/and\\slash",
         reg::kSz, "ok"},
        {"large", reg::kBinary, std::string(300000, '\x7F')},
    };
    RegKey writer = create("Software\\Fixture");
    for (const Case& c : cases)
        ASSERT_EQ(writer.setValue(c.name, c.type, c.data), reg::kSuccess) << c.name;
    // Replacing a value keeps its place and its stored name.
    ASSERT_EQ(writer.setValue("BINARY", reg::kBinary, std::string("a\nb\rc\0d\x7F\xFF", 10)),
              reg::kSuccess);

    RegKey reader;
    ASSERT_EQ(registry.openKey(RegRoot::CurrentUser, "software\\FIXTURE", RegAccess::Read, reader),
              reg::kSuccess);
    EXPECT_EQ(reader.path(), "Software\\Fixture");
    for (uint32_t i = 0; i < cases.size(); ++i) {
        RegValueData v;
        ASSERT_EQ(reader.enumValue(i, v), reg::kSuccess) << i;
        EXPECT_EQ(v.name, cases[i].name);
        EXPECT_EQ(v.type, cases[i].type);
        EXPECT_EQ(v.data, cases[i].data) << v.name;
        EXPECT_EQ(v.dataLength, cases[i].data.size());
    }
    RegValueData v;
    EXPECT_EQ(reader.enumValue(static_cast<uint32_t>(cases.size()), v), reg::kNoMoreItems);
    ASSERT_EQ(reader.queryValue("Big Endian", v), reg::kSuccess);
    EXPECT_EQ(v.data, std::string("\x00\x00\x00\x01", 4));
    EXPECT_EQ(reader.queryValue("absent", v), reg::kFileNotFound);
}

// A small store: enumeration order, the buffer-size results and the key-level results.
TEST_F(RegistryTest, EnumerationOrderAndResultCodes) {
    for (const char* name : {"beta", "Alpha", "_under", "gamma", "Zulu"})
        create(std::string("Software\\Shop\\") + name);
    RegKey again = create("Software\\SHOP\\ALPHA"); // the same key, not a second one
    EXPECT_EQ(again.path(), "Software\\Shop\\Alpha");

    RegKey shop;
    ASSERT_EQ(registry.openKey(RegRoot::CurrentUser, "Software\\Shop", RegAccess::ReadWrite, shop),
              reg::kSuccess);
    EXPECT_EQ(subkeysOf(shop),
              (std::vector<std::string>{"Alpha", "beta", "gamma", "Zulu", "_under"}));

    std::string name;
    EXPECT_EQ(shop.enumSubkey(1, name, 4), reg::kMoreData); // "beta" and its NUL need 5
    EXPECT_EQ(shop.enumSubkey(1, name, 5), reg::kSuccess);

    ASSERT_EQ(shop.setValue("short", reg::kBinary, "12"), reg::kSuccess);
    ASSERT_EQ(shop.setValue("longer name", reg::kBinary, "123456"), reg::kSuccess);
    RegValueData v;
    EXPECT_EQ(shop.enumValue(1, v, 512, 2), reg::kMoreData);
    EXPECT_EQ(v.name, "longer name");
    EXPECT_EQ(v.dataLength, 6u);
    EXPECT_TRUE(v.data.empty());
    EXPECT_EQ(shop.enumValue(1, v, 512, v.dataLength), reg::kSuccess);
    EXPECT_EQ(v.data, "123456");
    EXPECT_EQ(shop.enumValue(1, v, 11, 100), reg::kInsufficientBuffer);

    RegKeyInfo info;
    ASSERT_EQ(shop.queryInfo(info), reg::kSuccess);
    EXPECT_EQ(info.subkeyCount, 5u);
    EXPECT_EQ(info.maxSubkeyNameLength, 6u);
    EXPECT_EQ(info.valueCount, 2u);
    EXPECT_EQ(info.maxValueNameLength, 11u);
    EXPECT_EQ(info.maxValueDataLength, 6u);

    RegKey key;
    EXPECT_EQ(registry.openKey(RegRoot::CurrentUser, "Software\\Shop\\Delta", RegAccess::Read, key),
              reg::kFileNotFound);
    EXPECT_FALSE(key.isOpen());
    EXPECT_EQ(registry.openKey(RegRoot::CurrentUser, "Software\\\\Shop", RegAccess::Read, key),
              reg::kInvalidParameter);
    ASSERT_EQ(registry.openKey(shop, "GAMMA", RegAccess::Read, key), reg::kSuccess);
    EXPECT_EQ(key.setValue("x", reg::kSz, "y"), reg::kAccessDenied);

    // A root key exists before anything is written under it.
    ASSERT_EQ(registry.openKey(RegRoot::Users, "", RegAccess::Read, key), reg::kSuccess);
    EXPECT_TRUE(subkeysOf(key).empty());

    EXPECT_EQ(registry.deleteKey(RegRoot::CurrentUser, "Software\\Shop"), reg::kAccessDenied);
    EXPECT_EQ(registry.deleteKey(RegRoot::CurrentUser, "Software\\Shop\\zulu"), reg::kSuccess);
    EXPECT_EQ(shop.deleteValue("SHORT"), reg::kSuccess);
    EXPECT_EQ(shop.deleteValue("short"), reg::kFileNotFound);
    EXPECT_EQ(subkeysOf(shop), (std::vector<std::string>{"Alpha", "beta", "gamma", "_under"}));
    EXPECT_EQ(registry.deleteTree(RegRoot::CurrentUser, "Software\\Shop"), reg::kSuccess);
    EXPECT_EQ(shop.queryInfo(info), reg::kFileNotFound);
    EXPECT_EQ(registry.deleteKey(RegRoot::CurrentUser, ""), reg::kAccessDenied);
}

// A handle part-way through an enumeration sees a change another handle made meanwhile.
TEST_F(RegistryTest, EnumerationSeesChangesFromOtherHandles) {
    RegKey first = create("Software\\Live");
    ASSERT_EQ(first.setValue("a", reg::kSz, "1"), reg::kSuccess);
    RegKey second = create("Software\\Live");
    RegValueData v;
    ASSERT_EQ(first.enumValue(0, v), reg::kSuccess);
    ASSERT_EQ(second.setValue("b", reg::kSz, "2"), reg::kSuccess);
    ASSERT_EQ(first.enumValue(1, v), reg::kSuccess);
    EXPECT_EQ(v.name, "b");

    std::string name;
    EXPECT_EQ(first.enumSubkey(0, name), reg::kNoMoreItems);
    create("Software\\Live\\child");
    EXPECT_EQ(first.enumSubkey(0, name), reg::kSuccess);
    EXPECT_EQ(name, "child");
}

// An enumeration goes on from what it read only while the key's folder is the one it read: a
// folder swapped for a symlink to a copy, alike in every other way, is never read through, whether
// the original was removed or only moved aside (still holding the very files read).
TEST_F(RegistryTest, EnumerationDoesNotFollowAKeyFolderSwappedForASymlink) {
    for (const bool movedAside : {false, true}) {
        SCOPED_TRACE(movedAside ? "moved aside" : "removed");
        const std::string name = movedAside ? "Aside" : "Removed";
        RegKey key = create("Software\\" + name);
        ASSERT_EQ(key.setValue("a", reg::kSz, "1"), reg::kSuccess);
        ASSERT_EQ(key.setValue("b", reg::kSz, "2"), reg::kSuccess);
        create("Software\\" + name + "\\x");
        create("Software\\" + name + "\\y");
        RegKeyInfo info;
        ASSERT_EQ(key.queryInfo(info), reg::kSuccess);
        RegValueData v;
        std::string subkey;
        ASSERT_EQ(key.enumValue(0, v), reg::kSuccess);
        ASSERT_EQ(key.enumSubkey(0, subkey), reg::kSuccess);
        const fs::path folder =
            fs::path(dir.path()) / "registry" / "HKEY_CURRENT_USER" / "Software" / name;
        const fs::path elsewhere = fs::path(dir.path()) / (name + "-copy");
        fs::copy(folder, elsewhere, fs::copy_options::recursive);
        if (movedAside)
            fs::rename(folder, fs::path(dir.path()) / (name + "-aside"));
        else
            fs::remove_all(folder);
        fs::create_directory_symlink(elsewhere, folder);
        EXPECT_NE(key.enumValue(1, v), reg::kSuccess);
        EXPECT_NE(key.enumSubkey(1, subkey), reg::kSuccess);
    }
}

// A key opened from its parent is reached from the folder the parent read, never through a
// symlink, and stays bound to the folder it reached: a walk reads what it opened, whatever is
// renamed around it.
TEST_F(RegistryTest, KeyOpenedFromItsParentIsBoundToTheFolderReached) {
    RegKey kept = create("Software\\Bound\\Kept");
    ASSERT_EQ(kept.setValue("v", reg::kSz, "1"), reg::kSuccess);
    create("Software\\Bound\\Swapped");
    RegKey parent;
    ASSERT_EQ(registry.openKey(RegRoot::CurrentUser, "Software\\Bound", RegAccess::Read, parent),
              reg::kSuccess);
    std::vector<std::string> names;
    ASSERT_EQ(parent.readSubkeys(names), reg::kSuccess);
    EXPECT_EQ(names, (std::vector<std::string>{"Kept", "Swapped"}));

    RegKey child;
    ASSERT_EQ(registry.openKey(parent, "KEPT", RegAccess::Read, child), reg::kSuccess);
    EXPECT_EQ(child.path(), "Software\\Bound\\Kept");
    const fs::path folder = fs::path(dir.path()) / "registry" / "HKEY_CURRENT_USER" / "Software";
    fs::rename(folder / "Bound" / "Kept", folder / "Moved");
    std::vector<RegValueData> values;
    ASSERT_EQ(child.readValues(values), reg::kSuccess);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].data, "1");

    fs::copy(folder / "Moved", folder / "Copy", fs::copy_options::recursive);
    fs::remove_all(folder / "Bound" / "Swapped");
    fs::create_directory_symlink(folder / "Copy", folder / "Bound" / "Swapped");
    EXPECT_EQ(registry.openKey(parent, "Swapped", RegAccess::Read, child), reg::kFileNotFound);
    EXPECT_EQ(registry.openKey(parent, "Kept", RegAccess::Read, child), reg::kFileNotFound);
}

// Key names that are awkward as file names stay inside their parent and come back unchanged.
TEST_F(RegistryTest, AwkwardKeyNamesStayInsideTheStore) {
    const std::vector<std::string> names = {
        ".", "..", ".values", "a/b", "../../escape", "%41", "tab\there", "del\x7F", "new\nline"};
    RegKey parent = create("Software\\Names");
    for (const std::string& name : names)
        create("Software\\Names\\" + name);
    std::vector<std::string> listed = subkeysOf(parent);
    std::vector<std::string> expected = names;
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);

    const fs::path folder = fs::path(dir.path()) / "registry" / "HKEY_CURRENT_USER" / "Software";
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().string().rfind(dir.path(), 0), 0u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "Names"), fs::directory_iterator()),
              static_cast<long>(names.size()));

    RegKey key;
    EXPECT_EQ(registry.openKey(RegRoot::CurrentUser, "Software\\Names\\A/B", RegAccess::Read, key),
              reg::kSuccess);
    EXPECT_EQ(key.path(), "Software\\Names\\a/b");
}

TEST_F(RegistryTest, BackupOpenOfAMissingKeyCreatesNothing) {
    RegKey key;
    EXPECT_EQ(registry.openKeyForBackup(RegRoot::LocalMachine, "Software\\Missing", key),
              reg::kFileNotFound);
    EXPECT_TRUE(entriesUnder(dir.path()).empty());

    create("Software\\Present", RegRoot::LocalMachine);
    const auto before = entriesUnder(dir.path());
    EXPECT_EQ(registry.openKeyForBackup(RegRoot::LocalMachine, "Software\\Present\\Sub", key),
              reg::kFileNotFound);
    ASSERT_EQ(registry.openKeyForBackup(RegRoot::LocalMachine, "SOFTWARE\\present", key),
              reg::kSuccess);
    EXPECT_EQ(key.setValue("x", reg::kSz, "y"), reg::kAccessDenied);
    EXPECT_EQ(entriesUnder(dir.path()), before);
}

TEST_F(RegistryTest, DefaultTextHonoursTheCallersCapacity) {
    ASSERT_EQ(
        registry.setDefaultText(RegRoot::CurrentUser, "Software\\T\\Fits", std::string(259, 'x')),
        reg::kSuccess);
    ASSERT_EQ(
        registry.setDefaultText(RegRoot::CurrentUser, "Software\\T\\Long", std::string(260, 'x')),
        reg::kSuccess);
    std::string text;
    EXPECT_EQ(registry.queryDefaultText(RegRoot::CurrentUser, "Software\\T\\Fits", text, 260),
              reg::kSuccess);
    EXPECT_EQ(text.size(), 259u);
    EXPECT_EQ(registry.queryDefaultText(RegRoot::CurrentUser, "Software\\T\\Long", text, 260),
              reg::kMoreData);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(registry.queryDefaultText(RegRoot::CurrentUser, "Software\\T\\None", text, 260),
              reg::kFileNotFound);
    EXPECT_EQ(registry.queryDefaultText(RegRoot::CurrentUser, "Software\\T", text, 260),
              reg::kSuccess); // a key without a default value reads as empty text
    EXPECT_TRUE(text.empty());
}

// Runs body in a child process and returns its exit status.
template <class Body> int InChild(Body body) {
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000;
}

// A replacement that fails before its rename leaves the stored value and no stray file.
TEST_F(RegistryTest, FailedWriteLeavesTheOldValue) {
    RegKey key = create("Software\\Atomic");
    ASSERT_EQ(key.setValue("kept", reg::kBinary, "old value"), reg::kSuccess);
    const auto before = entriesUnder(dir.path());

    const int result = InChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096}; // the new file cannot grow past this
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return key.setValue("kept", reg::kBinary, std::string(100000, 'n')) == reg::kSuccess ? 0
                                                                                             : 1;
    });
    EXPECT_EQ(result, 1);

    RegValueData v;
    ASSERT_EQ(key.queryValue("kept", v), reg::kSuccess);
    EXPECT_EQ(v.data, "old value");
    EXPECT_EQ(entriesUnder(dir.path()), before);
}

// A key whose folder the caller may not read opens with 5; its parent still opens and lists it.
TEST_F(RegistryTest, UnreadableKeyGivesAccessDenied) {
    create("Software\\Open\\Locked");
    RegKey open = create("Software\\Open");
    ASSERT_EQ(open.setValue("v", reg::kSz, "x"), reg::kSuccess);
    const bool root = ::geteuid() == 0;
    // As root the child drops to nobody; the path down to the key must be passable for it.
    const std::string software = dir.path() + "/registry/HKEY_CURRENT_USER/Software";
    for (const std::string& folder :
         {dir.path(), dir.path() + "/registry", dir.path() + "/registry/HKEY_CURRENT_USER",
          software, software + "/Open"})
        ::chmod(folder.c_str(), 0755);
    const std::string locked = software + "/Open/Locked";
    ::chmod(locked.c_str(), root ? 0700 : 0000);
    ::chmod((software + "/Open/.values").c_str(), root ? 0600 : 0000);

    const int result = InChild([&] {
        if (root && (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                     ::setresuid(65534, 65534, 65534) != 0))
            return 90;
        RegKey key;
        if (registry.openKey(RegRoot::CurrentUser, "Software\\Open\\Locked", RegAccess::Read,
                             key) != reg::kAccessDenied)
            return 1;
        if (registry.openKeyForBackup(RegRoot::CurrentUser, "Software\\Open\\Locked", key) !=
            reg::kAccessDenied)
            return 2;
        if (registry.openKey(RegRoot::CurrentUser, "Software\\Open", RegAccess::Read, key) !=
            reg::kSuccess)
            return 3;
        std::string name;
        if (key.enumSubkey(0, name) != reg::kSuccess || name != "Locked")
            return 4;
        RegKeyInfo info;
        if (key.queryInfo(info) != reg::kAccessDenied) // its values file is private too
            return 5;
        return 0;
    });
    ::chmod(locked.c_str(), 0700);
    EXPECT_EQ(result, 0);
}

// Writers in several threads on one key lose none of each other's values.
TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
    create("Software\\Busy");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            RegKey key;
            ASSERT_EQ(registry.createKey(RegRoot::CurrentUser, "Software\\Busy", key),
                      reg::kSuccess);
            for (int i = 0; i < 25; ++i)
                ASSERT_EQ(key.setValue(std::to_string(t) + "-" + std::to_string(i), reg::kSz, "v"),
                          reg::kSuccess);
        });
    for (auto& thread : threads)
        thread.join();
    RegKey key;
    ASSERT_EQ(registry.openKey(RegRoot::CurrentUser, "Software\\Busy", RegAccess::Read, key),
              reg::kSuccess);
    RegKeyInfo info;
    ASSERT_EQ(key.queryInfo(info), reg::kSuccess);
    EXPECT_EQ(info.valueCount, 100u);
}

TEST(RegistryLocation, FollowsTheEnvironment) {
    testsupport::ScopedEnv registry("DARIRUDIZI_REGISTRY", "/some/where");
    EXPECT_EQ(platform::Registry().folder(), "/some/where");
    testsupport::ScopedEnv unset("DARIRUDIZI_REGISTRY", "");
    testsupport::ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(platform::Registry().folder(), "/cfg/darirudizi/registry");
    testsupport::ScopedEnv relative("XDG_CONFIG_HOME", "relative");
    testsupport::ScopedEnv home("HOME", "/home/u");
    EXPECT_EQ(platform::Registry().folder(), "/home/u/.config/darirudizi/registry");
}

} // namespace
