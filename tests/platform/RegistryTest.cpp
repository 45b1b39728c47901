/*
 * Runs a registry kept on disk, where a key is a folder, its subkeys are folders inside it and its
 * values sit in a file named .values. Fixture tests get a store in their own temporary directory,
 * open handles through the registry object and check result codes and contents through those
 * handles. Several tests also go behind the handles with std::filesystem to cut, swap or move what
 * is stored, then check what a handle opened earlier still answers. Two helpers read a key by
 * different routes into the same struct, so that the routes can be compared. Checks that need a
 * resource limit or another user run in a forked child, which reports back through its exit status
 * alone.
 */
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
#include <tuple>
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

// Gives each test an empty store of its own. The order of the members matters: the registry's path
// is built from dir, so dir has to be constructed first, and it is then also destroyed last.
class RegistryTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    // The store is a subfolder of the temporary directory, so a test can list the directory and
    // notice anything written beside the store as well as in it. Constructing the registry writes
    // nothing; the backup test relies on that.
    platform::Registry registry{dir.path() + "/registry"};

    // Creates the key with any missing parents, or opens it if it is there already. A failure is
    // recorded with EXPECT, because ASSERT cannot be used in a function that returns a value, so
    // the test goes on with the handle as it was left.
    RegKey create(std::string_view path, RegRoot root = RegRoot::CurrentUser) {
        RegKey key;
        EXPECT_EQ(registry.createKey(root, path, key), reg::kSuccess) << path;
        return key;
    }

    std::vector<std::string> subkeysOf(const RegKey& key) {
        std::vector<std::string> names;
        std::string name;
        RegResult r;
        // The index goes up until a call does not succeed. The last result has to be the end of
        // the list, so an error part-way fails the test and does not pass for a shorter listing.
        for (uint32_t i = 0; (r = key.enumSubkey(i, name)) == reg::kSuccess; ++i)
            names.push_back(name);
        EXPECT_EQ(r, reg::kNoMoreItems);
        return names;
    }

    // Collects paths, not contents, so two calls compare equal when no file or folder appeared or
    // vanished in between. A missing folder gives an empty set, where the iterator would throw.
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
    // Data with NUL bytes is built with an explicit length, since a plain literal would end at the
    // first NUL: "one\0two\0\0" is 3+1+3+1+1 = 9 bytes. The name with \x7F is split into two
    // literals because the c of "controls" would otherwise be read as one more hex digit.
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
    // One call makes both Software and Fixture. The values are then stored in the order of the
    // table, which the enumeration below relies on when it compares index i with cases[i].
    RegKey writer = create("Software\\Fixture");
    for (const Case& c : cases)
        ASSERT_EQ(writer.setValue(c.name, c.type, c.data), reg::kSuccess) << c.name;
    // Replacing a value keeps its place and its stored name.
    ASSERT_EQ(writer.setValue("BINARY", reg::kBinary, std::string("a\nb\rc\0d\x7F\xFF", 10)),
              reg::kSuccess);

    RegKey reader;
    // Opened in another letter case than it was created in: lookup ignores case, while path()
    // gives the names as they were first stored.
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
    // The index just past the last value has to report the end of the list, not a missing value.
    EXPECT_EQ(reader.enumValue(static_cast<uint32_t>(cases.size()), v), reg::kNoMoreItems);
    ASSERT_EQ(reader.queryValue("Big Endian", v), reg::kSuccess);
    EXPECT_EQ(v.data, std::string("\x00\x00\x00\x01", 4));
    EXPECT_EQ(reader.queryValue("absent", v), reg::kFileNotFound);
}

// A small store: enumeration order, the buffer-size results and the key-level results.
TEST_F(RegistryTest, EnumerationOrderAndResultCodes) {
    // Created out of order on purpose, so that the listing below cannot match by order of
    // creation.
    for (const char* name : {"beta", "Alpha", "_under", "gamma", "Zulu"})
        create(std::string("Software\\Shop\\") + name);
    RegKey again = create("Software\\SHOP\\ALPHA"); // the same key, not a second one
    EXPECT_EQ(again.path(), "Software\\Shop\\Alpha");

    RegKey shop;
    ASSERT_EQ(registry.openKey(RegRoot::CurrentUser, "Software\\Shop", RegAccess::ReadWrite, shop),
              reg::kSuccess);
    // Names are ordered as if in upper case. Z is 0x5A and _ is 0x5F, so _under follows Zulu;
    // compared in lower case, where letters begin at 0x61, it would come first.
    EXPECT_EQ(subkeysOf(shop),
              (std::vector<std::string>{"Alpha", "beta", "gamma", "Zulu", "_under"}));

    std::string name;
    EXPECT_EQ(shop.enumSubkey(1, name, 4), reg::kMoreData); // "beta" and its NUL need 5
    EXPECT_EQ(shop.enumSubkey(1, name, 5), reg::kSuccess);

    ASSERT_EQ(shop.setValue("short", reg::kBinary, "12"), reg::kSuccess);
    ASSERT_EQ(shop.setValue("longer name", reg::kBinary, "123456"), reg::kSuccess);
    RegValueData v;
    // The last two arguments are the room for the name and for the data. Six bytes do not fit in
    // 2, so the data stays empty, but the name and the needed length are filled in, and the call
    // below succeeds with exactly that length.
    EXPECT_EQ(shop.enumValue(1, v, 512, 2), reg::kMoreData);
    EXPECT_EQ(v.name, "longer name");
    EXPECT_EQ(v.dataLength, 6u);
    EXPECT_TRUE(v.data.empty());
    EXPECT_EQ(shop.enumValue(1, v, 512, v.dataLength), reg::kSuccess);
    EXPECT_EQ(v.data, "123456");
    // "longer name" has 11 characters and needs 12 with its NUL. A name that does not fit gives a
    // different code from data that does not fit, and also from a subkey name that does not fit.
    EXPECT_EQ(shop.enumValue(1, v, 11, 100), reg::kInsufficientBuffer);

    RegKeyInfo info;
    ASSERT_EQ(shop.queryInfo(info), reg::kSuccess);
    EXPECT_EQ(info.subkeyCount, 5u);
    // Lengths leave out the NUL: 6 is _under, 11 is "longer name" and 6 is its data. A caller has
    // to add one for a name buffer.
    EXPECT_EQ(info.maxSubkeyNameLength, 6u);
    EXPECT_EQ(info.valueCount, 2u);
    EXPECT_EQ(info.maxValueNameLength, 11u);
    EXPECT_EQ(info.maxValueDataLength, 6u);

    RegKey key;
    EXPECT_EQ(registry.openKey(RegRoot::CurrentUser, "Software\\Shop\\Delta", RegAccess::Read, key),
              reg::kFileNotFound);
    EXPECT_FALSE(key.isOpen());
    // The path holds two backslashes in a row, hence an empty name between them. That is a
    // malformed path, reported differently from a key that does not exist.
    EXPECT_EQ(registry.openKey(RegRoot::CurrentUser, "Software\\\\Shop", RegAccess::Read, key),
              reg::kInvalidParameter);
    ASSERT_EQ(registry.openKey(shop, "GAMMA", RegAccess::Read, key), reg::kSuccess);
    EXPECT_EQ(key.setValue("x", reg::kSz, "y"), reg::kAccessDenied);

    // A root key exists before anything is written under it.
    ASSERT_EQ(registry.openKey(RegRoot::Users, "", RegAccess::Read, key), reg::kSuccess);
    EXPECT_TRUE(subkeysOf(key).empty());

    // deleteKey refuses a key that still has subkeys, so Shop survives here and takes deleteTree
    // further down. Zulu has none and goes, found in another letter case.
    EXPECT_EQ(registry.deleteKey(RegRoot::CurrentUser, "Software\\Shop"), reg::kAccessDenied);
    EXPECT_EQ(registry.deleteKey(RegRoot::CurrentUser, "Software\\Shop\\zulu"), reg::kSuccess);
    EXPECT_EQ(shop.deleteValue("SHORT"), reg::kSuccess);
    EXPECT_EQ(shop.deleteValue("short"), reg::kFileNotFound);
    EXPECT_EQ(subkeysOf(shop), (std::vector<std::string>{"Alpha", "beta", "gamma", "_under"}));
    EXPECT_EQ(registry.deleteTree(RegRoot::CurrentUser, "Software\\Shop"), reg::kSuccess);
    // The handle is still open but its key is gone, so it reports a missing key and not the counts
    // it gave before.
    EXPECT_EQ(shop.queryInfo(info), reg::kFileNotFound);
    EXPECT_EQ(registry.deleteKey(RegRoot::CurrentUser, ""), reg::kAccessDenied);
}

// A handle part-way through an enumeration sees a change another handle made meanwhile.
TEST_F(RegistryTest, EnumerationSeesChangesFromOtherHandles) {
    RegKey first = create("Software\\Live");
    ASSERT_EQ(first.setValue("a", reg::kSz, "1"), reg::kSuccess);
    RegKey second = create("Software\\Live");
    RegValueData v;
    // This read comes before the other handle writes, so that first already holds a reading of the
    // values. Without it the next call would read afresh anyway and prove nothing about noticing a
    // change.
    ASSERT_EQ(first.enumValue(0, v), reg::kSuccess);
    ASSERT_EQ(second.setValue("b", reg::kSz, "2"), reg::kSuccess);
    ASSERT_EQ(first.enumValue(1, v), reg::kSuccess);
    EXPECT_EQ(v.name, "b");

    std::string name;
    // Reaching the end of the subkeys must not be remembered either: the same index succeeds once
    // the child exists.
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
        // From here to the first enumSubkey the handle reads both the values and the subkeys, so
        // index 1 of each could be answered from what it holds. That is the case the swap below
        // has to defeat.
        ASSERT_EQ(key.queryInfo(info), reg::kSuccess);
        RegValueData v;
        std::string subkey;
        ASSERT_EQ(key.enumValue(0, v), reg::kSuccess);
        ASSERT_EQ(key.enumSubkey(0, subkey), reg::kSuccess);
        const fs::path folder =
            fs::path(dir.path()) / "registry" / "HKEY_CURRENT_USER" / "Software" / name;
        const fs::path elsewhere = fs::path(dir.path()) / (name + "-copy");
        // The copy is complete, so following the link would succeed with the same names and data.
        // A success after the swap therefore means that the link was followed or an old reading
        // was trusted.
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
    // Listing the parent first makes it read its folder, and the children below are opened from
    // that folder.
    ASSERT_EQ(parent.readSubkeys(names), reg::kSuccess);
    EXPECT_EQ(names, (std::vector<std::string>{"Kept", "Swapped"}));

    RegKey child;
    ASSERT_EQ(registry.openKey(parent, "KEPT", RegAccess::Read, child), reg::kSuccess);
    EXPECT_EQ(child.path(), "Software\\Bound\\Kept");
    const fs::path folder = fs::path(dir.path()) / "registry" / "HKEY_CURRENT_USER" / "Software";
    // Moved after the child was opened: the child still finds its value, so it cannot be looking
    // its folder up by path again.
    fs::rename(folder / "Bound" / "Kept", folder / "Moved");
    std::vector<RegValueData> values;
    ASSERT_EQ(child.readValues(values), reg::kSuccess);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].data, "1");

    fs::copy(folder / "Moved", folder / "Copy", fs::copy_options::recursive);
    fs::remove_all(folder / "Bound" / "Swapped");
    fs::create_directory_symlink(folder / "Copy", folder / "Bound" / "Swapped");
    // Both names were in the parent's listing, yet neither opens now: Swapped is a symlink to a
    // valid key folder, and Kept has been moved away.
    EXPECT_EQ(registry.openKey(parent, "Swapped", RegAccess::Read, child), reg::kFileNotFound);
    EXPECT_EQ(registry.openKey(parent, "Kept", RegAccess::Read, child), reg::kFileNotFound);
}

// The size is 0 until the handle has listed its key, then that of the values file, and 0 for a key
// without one. The file is larger than the 5000 bytes of data because it also holds what describes
// the value. The last check uses a handle that listed its key before the file was replaced, so the
// size is looked up at the time of the call and not kept from the listing.
TEST_F(RegistryTest, StoredValuesSizeIsTheValuesFileOfTheFolderListed) {
    RegKey sized = create("Software\\Sized");
    ASSERT_EQ(sized.setValue("v", reg::kBinary, std::string(5000, 'x')), reg::kSuccess);
    create("Software\\Sized\\Empty");
    const fs::path folder =
        fs::path(dir.path()) / "registry" / "HKEY_CURRENT_USER" / "Software" / "Sized";

    RegKey key;
    ASSERT_EQ(registry.openKey(RegRoot::CurrentUser, "Software\\Sized", RegAccess::Read, key),
              reg::kSuccess);
    EXPECT_EQ(key.storedValuesSize(), 0u); // nothing read yet
    std::vector<std::string> names;
    ASSERT_EQ(key.readSubkeys(names), reg::kSuccess);
    EXPECT_EQ(key.storedValuesSize(), fs::file_size(folder / ".values"));
    EXPECT_GT(key.storedValuesSize(), 5000u);

    RegKey empty;
    ASSERT_EQ(registry.openKey(key, "Empty", RegAccess::Read, empty), reg::kSuccess);
    ASSERT_EQ(empty.readSubkeys(names), reg::kSuccess);
    EXPECT_EQ(empty.storedValuesSize(), 0u);

    // Never through a symlink.
    fs::rename(folder / ".values", folder / "elsewhere");
    fs::create_symlink(folder / "elsewhere", folder / ".values");
    EXPECT_EQ(key.storedValuesSize(), 0u);
}

// What a key gives, one way or the other: each part's result, the values and the subkeys.
struct KeyReading {
    RegResult values = reg::kSuccess;
    RegResult subkeys = reg::kSuccess;
    // Name, type and data as owned strings in a tuple, so that two readings compare with a plain
    // ==.
    std::vector<std::tuple<std::string, uint32_t, std::string>> valueList;
    std::vector<std::string> names;
};

KeyReading ReadForWalk(const RegKey& key) {
    KeyReading out;
    // The callback gets views, so it copies each value into strings of its own. The count that
    // comes with a value covers the whole key and so must exceed the number already received: with
    // three values, the third arrives while two are held.
    const platform::RegWalkReading reading = key.readForWalk(
        [&](const platform::RegValueView& value) {
            EXPECT_GT(value.count, out.valueList.size());
            out.valueList.emplace_back(value.name, value.type, value.data);
        },
        out.names);
    out.values = reading.values;
    out.subkeys = reading.subkeys;
    // Values are handed over while the key is being read, so a caller may already have acted on
    // them when the result arrives. A failed reading must therefore not have delivered the values
    // ahead of the damage.
    if (out.values != reg::kSuccess) {
        EXPECT_TRUE(out.valueList.empty()); // nothing of a file that does not parse
    }
    return out;
}

// queryInfo, then readValues and readSubkeys; query gets queryInfo's result.
KeyReading ReadByParts(const RegKey& key, RegResult& query) {
    KeyReading out;
    RegKeyInfo info;
    // queryInfo has one result for the whole key, while the other two calls report on their own
    // part. It is passed out separately so that the caller can check how it combines them.
    query = key.queryInfo(info);
    std::vector<RegValueData> values;
    out.values = key.readValues(values);
    for (const RegValueData& v : values)
        out.valueList.emplace_back(v.name, v.type, v.data);
    out.subkeys = key.readSubkeys(out.names);
    return out;
}

// A walk's one reading of a key gives what queryInfo, readValues and readSubkeys give, part by
// part, for keys opened by path and from their parent alike, and again on the same handle.
TEST_F(RegistryTest, ReadingForAWalkGivesWhatTheEnumerationGives) {
    const std::string awkward = "cr\r\nlf%\x7F";
    const std::string large(300000, 'm');
    RegKey writer = create("Software\\Walk");
    ASSERT_EQ(writer.setValue("", reg::kSz, std::string("default\0", 8)), reg::kSuccess);
    ASSERT_EQ(writer.setValue(awkward, reg::kBinary, std::string("\0\x7F", 2)), reg::kSuccess);
    ASSERT_EQ(writer.setValue("large", reg::kMultiSz, large), reg::kSuccess);
    // Creating a child also creates its parent, which is how NoValues comes to exist without a
    // values file. Damaged and Fifo get a child to show that unreadable values do not hide the
    // subkeys.
    for (const char* name : {"NoValues\\Child", "Empty", "Damaged\\Below", "Fifo\\Below",
                             "Symlinked", "Folder", "a/b", ".dot%41"})
        create(std::string("Software\\Walk\\") + name);
    for (const char* name : {"Empty", "Damaged", "Fifo", "Symlinked", "Folder"})
        ASSERT_EQ(create(std::string("Software\\Walk\\") + name).setValue("v", reg::kDword, "1234"),
                  reg::kSuccess);
    const fs::path walk =
        fs::path(dir.path()) / "registry" / "HKEY_CURRENT_USER" / "Software" / "Walk";
    // An empty values file counts as no values and succeeds, while a file one byte short is
    // reported as damaged.
    fs::resize_file(walk / "Empty" / ".values", 0);
    fs::resize_file(walk / "Damaged" / ".values", fs::file_size(walk / "Damaged" / ".values") - 1);
    fs::remove(walk / "Fifo" / ".values");
    // Opening a FIFO to read normally waits for a writer, and there is none here, so a reader that
    // does not guard against it would hang the test.
    ASSERT_EQ(::mkfifo((walk / "Fifo" / ".values").c_str(), 0600), 0);
    fs::remove(walk / "Symlinked" / ".values");
    // The link leads to the parent's good file, so following it would show up as three values in
    // place of an error.
    fs::create_symlink(walk / ".values", walk / "Symlinked" / ".values");
    fs::remove(walk / "Folder" / ".values");
    fs::create_directory(walk / "Folder" / ".values");
    fs::create_directory_symlink(walk / "Empty", walk / "Linked"); // a key folder as a symlink

    struct Case {
        std::string path; // below Software\Walk; empty for the key itself
        RegResult values;
        size_t valueCount;
        std::vector<std::string> subkeys;
    };
    // Expected results for each key. Linked is missing from the first list because a symlink is
    // not listed as a subkey, and the names come back unescaped, .dot%41 included.
    const std::vector<Case> cases = {
        {"",
         reg::kSuccess,
         3,
         {".dot%41", "a/b", "Damaged", "Empty", "Fifo", "Folder", "NoValues", "Symlinked"}},
        {"NoValues", reg::kSuccess, 0, {"Child"}},
        {"Empty", reg::kSuccess, 0, {}},
        {"Damaged", reg::kBadDatabase, 0, {"Below"}},
        {"Fifo", reg::kBadDatabase, 0, {"Below"}},
        {"Symlinked", reg::kCantRead, 0, {}},
        {"Folder", reg::kBadDatabase, 0, {}},
        {".dot%41", reg::kSuccess, 0, {}},
    };
    RegKey parent;
    ASSERT_EQ(registry.openKey(RegRoot::CurrentUser, "Software\\Walk", RegAccess::Read, parent),
              reg::kSuccess);
    ASSERT_EQ(ReadForWalk(parent).subkeys, reg::kSuccess); // holds the folder for its subkeys
    for (const Case& c : cases) {
        for (const bool fromParent : {false, true}) {
            SCOPED_TRACE(c.path + (fromParent ? " from its parent" : " by path"));
            // The top key has no parent handle here, so it is opened by path in both rounds.
            const auto open = [&](RegKey& key) {
                return fromParent && !c.path.empty()
                           ? registry.openKey(parent, c.path, RegAccess::Read, key)
                           : registry.openKey(RegRoot::CurrentUser,
                                              "Software\\Walk" +
                                                  (c.path.empty() ? "" : "\\" + c.path),
                                              RegAccess::Read, key);
            };
            // Two handles, so that what one route has read cannot serve the other.
            RegKey byParts, forWalk;
            ASSERT_EQ(open(byParts), reg::kSuccess);
            ASSERT_EQ(open(forWalk), reg::kSuccess);
            RegResult query = reg::kSuccess;
            const KeyReading expected = ReadByParts(byParts, query);
            for (int again = 0; again < 2; ++again) {
                const KeyReading got = ReadForWalk(forWalk);
                EXPECT_EQ(got.values, c.values);
                EXPECT_EQ(got.values, expected.values);
                EXPECT_EQ(got.subkeys, reg::kSuccess);
                EXPECT_EQ(got.subkeys, expected.subkeys);
                // When the values fail, queryInfo gives their error; otherwise it gives the result
                // for the subkeys.
                EXPECT_EQ(query, got.values != reg::kSuccess ? got.values : got.subkeys);
                EXPECT_EQ(got.valueList.size(), c.valueCount);
                EXPECT_EQ(got.valueList, expected.valueList);
                EXPECT_EQ(got.names, c.subkeys);
                EXPECT_EQ(got.names, expected.names);
            }
        }
    }
    const KeyReading top = ReadForWalk(parent);
    ASSERT_EQ(top.valueList.size(), 3u);
    EXPECT_EQ(top.valueList[0],
              std::make_tuple(std::string(), reg::kSz, std::string("default\0", 8)));
    EXPECT_EQ(std::get<0>(top.valueList[1]), awkward);
    EXPECT_EQ(std::get<2>(top.valueList[2]), large);
    RegKey linked;
    EXPECT_EQ(registry.openKey(parent, "Linked", RegAccess::Read, linked), reg::kFileNotFound);

    // A root key nothing was written under: no values, no subkeys.
    RegKey users;
    ASSERT_EQ(registry.openKey(RegRoot::Users, "", RegAccess::Read, users), reg::kSuccess);
    const KeyReading empty = ReadForWalk(users);
    EXPECT_EQ(empty.values, reg::kSuccess);
    EXPECT_EQ(empty.subkeys, reg::kSuccess);
    EXPECT_TRUE(empty.valueList.empty() && empty.names.empty());
}

// Key names that are awkward as file names stay inside their parent and come back unchanged.
TEST_F(RegistryTest, AwkwardKeyNamesStayInsideTheStore) {
    // Paths are split at backslashes alone, so a slash or a dot name reaches the store as part of
    // one key name. Taken as file names, "../../escape" would leave the store and ".values" would
    // clash with the parent's values file.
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
    // Nine names have to make nine entries directly in the parent's folder: none merged, nested or
    // placed elsewhere. No value was written to the parent, so there is no values file to count.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "Names"), fs::directory_iterator()),
              static_cast<long>(names.size()));

    RegKey key;
    EXPECT_EQ(registry.openKey(RegRoot::CurrentUser, "Software\\Names\\A/B", RegAccess::Read, key),
              reg::kSuccess);
    EXPECT_EQ(key.path(), "Software\\Names\\a/b");
}

// Opening for backup must leave the disk as it was, both when the store does not exist yet and
// when only the last part of the path is missing. The handle it gives refuses writes.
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

// The capacity counts the closing NUL: 259 characters need 260 and fit, 260 need 261 and do not.
// The text still holds the first answer when the second call fails, so finding it empty shows that
// a failure clears it. The key T exists only as the parent of the others.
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
    // The child leaves through _exit, so it runs neither the destructors of the fixture, which the
    // parent still needs, nor exit handlers. An exit status is at most 255, so 1000 stands apart
    // as a child that did not exit by itself.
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

    // The limit is set in a child because a lowered hard limit cannot be raised again without
    // privilege and would hamper later tests. SIGXFSZ is ignored so that a write past 4096 bytes
    // fails with an error the store has to handle, where the signal would kill the process.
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
    // Permission bits do not hold root back, so as root the check has to run under another user.
    // Otherwise the owner itself is shut out with mode 0000.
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
        // Groups go first and the user last, since a process that has given up root may no longer
        // change its groups. The numbers returned from here on tell which step failed; 90 means
        // that the checks never began.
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
        // The folder can be listed but its values file cannot be read, so a call that needs both
        // parts reports the refusal.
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
            // Each thread has a handle of its own on the same key, so the writers do not share
            // state through a handle. Names such as 3-24 are distinct across threads, so 4 times
            // 25 writes must leave 100 values; a writer that put back an older copy of the file
            // would leave fewer.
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

// The store's own variable comes first and is used as it is. After it comes the configuration
// folder with the fixed subfolders added, but only if that is an absolute path; a relative one is
// passed over for .config under the home folder. The guards stay alive together, so each step
// builds on the settings before it.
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
