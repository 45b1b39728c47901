#include "registry/RegistryWalk.h"

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using platform::RegRoot;
namespace reg = platform::reg;
using namespace std::string_literals;

constexpr char kDel = '\x7F';

// Every walk below runs twice: with a sink that takes records, and with one that takes the lines
// the reading threads write, which must come to the same lines, counts, keys and polls.
bool gTakeLines = false;

class RecordingSink : public registry::RegistryWalkSink {
public:
    bool stopRequested() override { return ++polls == stopAtPoll; }
    bool takesLines() const override { return gTakeLines; }
    void recordLines(std::string_view text, uint64_t count,
                     const registry::RegistryWalkState& state) override {
        EXPECT_TRUE(gTakeLines);
        uint64_t entry = state.entries - count;
        for (size_t end; !text.empty(); text.remove_prefix(end + 2)) {
            end = text.find("\r\n");
            ASSERT_NE(end, std::string_view::npos) << "a line without its line end";
            lines.emplace_back(text.substr(0, end));
            counts.push_back(++entry);
        }
        EXPECT_EQ(entry, state.entries);
    }
    void keyStarted(const registry::RegistryWalkState& state) override {
        keys.push_back(state.keyPath);
    }
    void largeValue(bool shown) override { notices.push_back(shown); }
    void record(const registry::RegistryValueRecord& record,
                const registry::RegistryWalkState& state) override {
        EXPECT_FALSE(gTakeLines) << "a record for a sink that takes lines";
        lines.push_back(record.line());
        counts.push_back(state.entries);
    }

    int polls = 0;
    int stopAtPoll = -1;
    std::vector<std::string> keys;
    std::vector<bool> notices;
    std::vector<std::string> lines;
    std::vector<uint64_t> counts;
};

void Set(const platform::Registry& store, RegRoot root, const std::string& path,
         const std::string& name, uint32_t type, const std::string& data) {
    platform::RegKey key;
    ASSERT_EQ(store.createKey(root, path, key), reg::kSuccess);
    ASSERT_EQ(key.setValue(name, type, data), reg::kSuccess);
}

void MakeKey(const platform::Registry& store, RegRoot root, const std::string& path) {
    platform::RegKey key;
    ASSERT_EQ(store.createKey(root, path, key), reg::kSuccess);
}

std::vector<std::string> WalkAll(const platform::Registry& store, RecordingSink& sink) {
    registry::RegistryWalkState state;
    for (int root = 0; root < platform::kRegRootCount; ++root) {
        state.rootIndex = root;
        EXPECT_TRUE(registry::WalkRegistryRoot(store, state, sink));
        EXPECT_TRUE(state.keyPath.empty());
    }
    EXPECT_EQ(state.entries, sink.lines.size());
    return sink.lines;
}

std::string L(std::string path, std::string type, std::string data) {
    return path + kDel + type + kDel + data;
}

// Walks the root again, stopped at the poll'th key: the walk ends there, cancelled, having started
// the keys before it in walk order. Returns the entries it counted.
uint64_t WalkStoppedAtPoll(const platform::Registry& store, int rootIndex, int poll,
                           const std::vector<std::string>& keys) {
    RecordingSink stopped;
    stopped.stopAtPoll = poll;
    registry::RegistryWalkState cancelled;
    cancelled.rootIndex = rootIndex;
    EXPECT_FALSE(registry::WalkRegistryRoot(store, cancelled, stopped));
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_TRUE(cancelled.keyPath.empty());
    EXPECT_EQ(stopped.keys, std::vector<std::string>(keys.begin(), keys.begin() + poll));
    return cancelled.entries;
}

class RegistryWalkTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { gTakeLines = GetParam(); }
    void TearDown() override { gTakeLines = false; }
};

TEST_P(RegistryWalkTest, RootsKeysAndValuesInStoreOrder) {
    testsupport::TempDir dir;
    const platform::Registry store(dir.path());
    Set(store, RegRoot::CurrentUser, "", "AtRoot", reg::kDword, "\x01\0\0\0"s);
    Set(store, RegRoot::CurrentUser, "Software\\Darirudizi", "Config2", reg::kSz, "1\0"s);
    Set(store, RegRoot::CurrentUser, "Software\\Darirudizi", "", reg::kSz, "default\0"s);
    Set(store, RegRoot::CurrentUser, "Software\\Darirudizi", "Config1", reg::kSz, "~\0"s);
    MakeKey(store, RegRoot::CurrentUser, "Software\\Darirudizi\\Empty");
    Set(store, RegRoot::CurrentUser, "Software\\b", "x", reg::kBinary, "\x01"s);
    Set(store, RegRoot::CurrentUser, "Software\\A", "y", reg::kBinary, ""s);
    Set(store, RegRoot::LocalMachine, "Garbled\\Below", "z", reg::kSz, "z"s);
    Set(store, RegRoot::LocalMachine, "Garbled", "lost", reg::kSz, "z"s);
    {
        std::ofstream values(dir.path() + "/HKEY_LOCAL_MACHINE/Garbled/.values",
                             std::ios::binary | std::ios::trunc);
        values << "DRZREG1\n\x05";
    }

    RecordingSink sink;
    const std::vector<std::string> expected = {
        L("HKEY_CLASSES_ROOT\\", "REG_SZ", " "),
        L("HKEY_CURRENT_USER\\\\AtRoot", "REG_DWORD", "00000001"),
        L("HKEY_CURRENT_USER\\Software", "REG_SZ", " "),
        L("HKEY_CURRENT_USER\\Software\\A\\y", "REG_BINARY", ""),
        L("HKEY_CURRENT_USER\\Software\\b\\x", "REG_BINARY", "01 "),
        L("HKEY_CURRENT_USER\\Software\\Darirudizi\\Config2", "REG_SZ", "1"),
        L("HKEY_CURRENT_USER\\Software\\Darirudizi\\", "REG_SZ", "default"),
        L("HKEY_CURRENT_USER\\Software\\Darirudizi\\Config1", "REG_SZ", "~"),
        L("HKEY_CURRENT_USER\\Software\\Darirudizi\\Empty", "REG_SZ", " "),
        L("HKEY_LOCAL_MACHINE\\", "REG_SZ", " "),
        // A key whose values file is damaged is recorded and its subkeys still walked.
        L("HKEY_LOCAL_MACHINE\\Garbled", "Undefined", "Undefined"),
        L("HKEY_LOCAL_MACHINE\\Garbled\\Below\\z", "REG_SZ", "z"),
        L("HKEY_USERS\\", "REG_SZ", " "),
        L("HKEY_CURRENT_CONFIG\\", "REG_SZ", " "),
    };
    EXPECT_EQ(WalkAll(store, sink), expected);
    EXPECT_EQ(sink.counts.back(), expected.size());
    EXPECT_EQ(sink.keys,
              (std::vector<std::string>{"", "", "Software", "Software\\A", "Software\\b",
                                        "Software\\Darirudizi", "Software\\Darirudizi\\Empty", "",
                                        "Garbled", "Garbled\\Below", "", ""}));
    // One poll per key, after its values.
    EXPECT_EQ(sink.polls, static_cast<int>(sink.keys.size()));
}

TEST_P(RegistryWalkTest, OddNamesLongNamesAndLargeValuesStayOnTheirLine) {
    testsupport::TempDir dir;
    const platform::Registry store(dir.path());
    const std::string longName(1000, 'n');
    const std::string big(5 * 1024 * 1024, '\xA5');
    Set(store, RegRoot::Users,
        "a\rb\nc\x7F"
        "d%",
        "v\r\n%", reg::kExpandSz, "x\r\ny\0"s);
    Set(store, RegRoot::Users, "long", longName, reg::kSz, "s"s);
    Set(store, RegRoot::Users, "long", "big", reg::kBinary, big);

    RecordingSink sink;
    const std::vector<std::string> lines = WalkAll(store, sink);
    // The other four roots hold nothing: one key line each.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[3], L("HKEY_USERS\\", "REG_SZ", " "));
    EXPECT_EQ(lines[4], L("HKEY_USERS\\a%0Db%0Ac%7Fd%25\\v%0D%0A%25", "REG_EXPAND_SZ", "x%0D%0Ay"));
    EXPECT_EQ(lines[5], L("HKEY_USERS\\long\\" + longName, "REG_SZ", "s"));
    const std::string& bigLine = lines[6];
    ASSERT_EQ(bigLine.size(), std::string("HKEY_USERS\\long\\big").size() + 12 + 3 * big.size());
    EXPECT_EQ(bigLine.substr(bigLine.size() - 6), "a5 a5 ");
    for (const std::string& line : lines)
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    EXPECT_TRUE(sink.notices.empty());
}

TEST_P(RegistryWalkTest, LargeMultiStringShowsTheNoticeAndCanBeCancelledInside) {
    testsupport::TempDir dir;
    const platform::Registry store(dir.path());
    Set(store, RegRoot::ClassesRoot, "k", "limit", reg::kMultiSz,
        std::string(registry::kLargeValueBytes, 'a'));
    Set(store, RegRoot::ClassesRoot, "k", "above", reg::kMultiSz,
        std::string(registry::kLargeValueBytes + 1, 'b'));
    Set(store, RegRoot::ClassesRoot, "k", "after", reg::kSz, "z"s);

    {
        RecordingSink sink;
        registry::RegistryWalkState state;
        ASSERT_TRUE(registry::WalkRegistryRoot(store, state, sink));
        ASSERT_EQ(sink.lines.size(), 4u);
        EXPECT_EQ(sink.lines[3], L("HKEY_CLASSES_ROOT\\k\\after", "REG_SZ", "z"));
        EXPECT_EQ(sink.counts, (std::vector<uint64_t>{1, 2, 3, 4}));
        EXPECT_EQ(sink.lines[2].size(),
                  std::string("HKEY_CLASSES_ROOT\\k\\above\x7FREG_MULTI_SZ\x7F").size() +
                      3 * (registry::kLargeValueBytes + 1));
        // Shown for the value above the limit only, and cleared after it.
        EXPECT_EQ(sink.notices, (std::vector<bool>{true, false}));
    }
    {
        // The root key's poll is the first; the second falls inside the large value.
        RecordingSink sink;
        sink.stopAtPoll = 2;
        registry::RegistryWalkState state;
        state.entries = 7;
        EXPECT_FALSE(registry::WalkRegistryRoot(store, state, sink));
        EXPECT_TRUE(state.cancelled);
        EXPECT_TRUE(state.keyPath.empty());
        EXPECT_EQ(sink.lines.size(), 2u);
        EXPECT_EQ(state.entries, 9u);
    }
}

TEST_P(RegistryWalkTest, CancelAfterAKeyEndsTheWalkAtOnce) {
    testsupport::TempDir dir;
    const platform::Registry store(dir.path());
    Set(store, RegRoot::CurrentUser, "a", "v", reg::kSz, "1"s);
    Set(store, RegRoot::CurrentUser, "b", "v", reg::kSz, "2"s);
    RecordingSink sink;
    sink.stopAtPoll = 2;
    registry::RegistryWalkState state;
    state.rootIndex = 1;
    EXPECT_FALSE(registry::WalkRegistryRoot(store, state, sink));
    EXPECT_TRUE(state.cancelled);
    EXPECT_EQ(sink.keys, (std::vector<std::string>{"", "a"}));
    EXPECT_EQ(sink.lines.size(), 2u);
}

TEST_P(RegistryWalkTest, AKeyThatCannotBeReadIsUndefinedAndTheWalkGoesOn) {
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root, to drop to a user the key refuses";
    testsupport::TempDir dir;
    const platform::Registry store(dir.path());
    Set(store, RegRoot::CurrentUser, "Open", "v", reg::kSz, "1"s);
    Set(store, RegRoot::CurrentUser, "Shut\\Inner", "v", reg::kSz, "2"s);
    // Beside it, a key whose name extends its name: no key below the one that can't be opened.
    Set(store, RegRoot::CurrentUser, "Shut2", "v", reg::kSz, "4"s);
    Set(store, RegRoot::CurrentUser, "Zed", "v", reg::kSz, "3"s);
    const std::string root = dir.path() + "/HKEY_CURRENT_USER";
    for (const std::string& folder :
         {dir.path(), root, root + "/Open", root + "/Shut2", root + "/Zed"})
        ::chmod(folder.c_str(), 0755);
    for (const std::string& file :
         {root + "/Open/.values", root + "/Shut2/.values", root + "/Zed/.values"})
        ::chmod(file.c_str(), 0644);
    ::chmod((root + "/Shut").c_str(), 0700);
    const auto lines = testsupport::LinesAsNobody([&]() -> std::optional<std::vector<std::string>> {
        RecordingSink sink;
        registry::RegistryWalkState state;
        state.rootIndex = 1;
        if (!registry::WalkRegistryRoot(store, state, sink))
            return std::nullopt;
        return sink.lines;
    });
    ASSERT_TRUE(lines) << "could not drop to nobody, or the walk stopped";
    EXPECT_EQ(*lines, (std::vector<std::string>{
                          L("HKEY_CURRENT_USER\\", "REG_SZ", " "),
                          L("HKEY_CURRENT_USER\\Open\\v", "REG_SZ", "1"),
                          L("HKEY_CURRENT_USER\\Shut", "Undefined", "Undefined"),
                          L("HKEY_CURRENT_USER\\Shut2\\v", "REG_SZ", "4"),
                          L("HKEY_CURRENT_USER\\Zed\\v", "REG_SZ", "3"),
                      }));
}

// What stands in a key folder in place of a values file, or in place of a key folder: a values file
// that is not one the store wrote (not a regular file, a symlink, a length beyond its end), or one
// that holds more than there is room for (sparse files of terabytes, or of millions of empty
// values, cost nothing to make), makes its key "Undefined" and the walk goes on; a symlink in place
// of a key folder is no key, and is never followed. Walked in a child that may hold no more than
// 2 GiB of data, so the sparse files find no room whatever the system's overcommit policy.
TEST_P(RegistryWalkTest, WhatIsNoValuesFileIsUndefinedAndNoSymlinkIsFollowed) {
    testsupport::TempDir dir;
    const platform::Registry store(dir.path());
    const std::string root = dir.path() + "/HKEY_CURRENT_USER/";
    for (const char* key : {"Fifo", "Folder", "Linked", "Long", "Plain", "Sparse", "Zeros"})
        Set(store, RegRoot::CurrentUser, key, "v", reg::kSz, "1"s);
    const auto values = [&](const std::string& key) {
        const std::string file = root + key + "/.values";
        ::unlink(file.c_str());
        return file;
    };
    ASSERT_EQ(::mkfifo(values("Fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(values("Folder").c_str(), 0700), 0);
    ASSERT_EQ(::symlink("../Plain/.values", values("Linked").c_str()), 0);
    std::ofstream(values("Long"), std::ios::binary)
        << "DRZREG1\n\x01\0\0\0\x01\0\0\0\xFF\xFF\xFF\x7Fxabc"s;
    std::ofstream(values("Sparse"), std::ios::binary) << "DRZREG1\n";
    ASSERT_EQ(::truncate((root + "Sparse/.values").c_str(), off_t{1} << 42), 0);
    // Past its one value, 44,739,242 empty ones: the value's 8 + 12 + 2 bytes, then 12 each.
    ASSERT_EQ(::truncate((root + "Zeros/.values").c_str(), off_t{22} + off_t{12} * 44739242), 0);
    for (const auto& [link, target] :
         std::vector<std::pair<std::string, std::string>>{{"ToEtc", "/etc"},
                                                          {"ToParent", ".."},
                                                          {"Self", "Self"},
                                                          {"LoopA", "LoopB"},
                                                          {"LoopB", "LoopA"}})
        ASSERT_EQ(::symlink(target.c_str(), (root + link).c_str()), 0);

    const std::string out = dir.file("lines");
    const int code = testsupport::RunInChild([&] {
        const rlimit room{rlim_t{2} << 30, rlim_t{2} << 30};
        if (::setrlimit(RLIMIT_DATA, &room) != 0)
            return 2;
        RecordingSink sink;
        registry::RegistryWalkState state;
        state.rootIndex = static_cast<int>(RegRoot::CurrentUser);
        if (!registry::WalkRegistryRoot(store, state, sink))
            return 3;
        std::ofstream file(out);
        for (const std::string& line : sink.lines)
            file << line << "\n";
        return file ? 0 : 4;
    });
    ASSERT_EQ(code, 0) << "the walk failed, or threw (101)";
    std::vector<std::string> lines;
    std::ifstream file(out);
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         L("HKEY_CURRENT_USER\\", "REG_SZ", " "),
                         L("HKEY_CURRENT_USER\\Fifo", "Undefined", "Undefined"),
                         L("HKEY_CURRENT_USER\\Folder", "Undefined", "Undefined"),
                         L("HKEY_CURRENT_USER\\Linked", "Undefined", "Undefined"),
                         L("HKEY_CURRENT_USER\\Long", "Undefined", "Undefined"),
                         L("HKEY_CURRENT_USER\\Plain\\v", "REG_SZ", "1"),
                         L("HKEY_CURRENT_USER\\Sparse", "Undefined", "Undefined"),
                         L("HKEY_CURRENT_USER\\Zeros", "Undefined", "Undefined"),
                     }));
}

// A key folder swapped for another after the top of its root was listed (ahead, while the root
// before it is walked) and before the key is read: the key is read whole from one of the two
// folders, never its values from the one and its subkeys from the other.
TEST_P(RegistryWalkTest, AKeySwappedAfterItsRootWasListedIsReadFromOneFolder) {
    testsupport::TempDir dir;
    const platform::Registry store(dir.file("store"));
    const platform::Registry other(dir.file("other"));
    for (const platform::Registry* made : {&store, &other}) {
        const std::string data = made == &store ? "listed" : "put in";
        Set(*made, RegRoot::CurrentUser, "Key", "v", reg::kSz, data);
        Set(*made, RegRoot::CurrentUser, made == &store ? "Key\\Below" : "Key\\Other", "v",
            reg::kSz, data);
    }
    class SwappingSink : public RecordingSink {
    public:
        explicit SwappingSink(std::function<void()> swap) : swap_(std::move(swap)) {}
        void keyStarted(const registry::RegistryWalkState& state) override {
            RecordingSink::keyStarted(state);
            if (state.rootIndex == 0 && swap_)
                std::exchange(swap_, nullptr)();
        }

    private:
        std::function<void()> swap_;
    } sink([&] {
        // Time for the next root's top to be listed ahead.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const std::string key = dir.file("store/HKEY_CURRENT_USER/Key");
        ASSERT_EQ(::rename(key.c_str(), dir.file("aside").c_str()), 0);
        ASSERT_EQ(::rename(dir.file("other/HKEY_CURRENT_USER/Key").c_str(), key.c_str()), 0);
    });
    const auto from = [](const std::string& below, const std::string& data) {
        return std::vector<std::string>{
            L("HKEY_CURRENT_USER\\", "REG_SZ", " "), L("HKEY_CURRENT_USER\\Key\\v", "REG_SZ", data),
            L("HKEY_CURRENT_USER\\Key\\" + below + "\\v", "REG_SZ", data)};
    };
    // The other four roots hold nothing but their root key's line.
    const std::vector<std::string> lines = WalkAll(store, sink);
    ASSERT_EQ(lines.size(), 7u);
    const std::vector<std::string> currentUser(lines.begin() + 1, lines.begin() + 4);
    EXPECT_TRUE(currentUser == from("Below", "listed") || currentUser == from("Other", "put in"))
        << ::testing::PrintToString(currentUser);
}

// Wider and deeper than the top of a root that is read before the workers take over: every key
// still reaches the sink in walk order, its records right after it, and a stop deep inside a
// subtree read ahead hands nothing more on.
TEST_P(RegistryWalkTest, KeysReadAheadReachTheSinkInWalkOrder) {
    testsupport::TempDir dir;
    const platform::Registry store(dir.path());
    const std::vector<std::string> chain = {"A", "b", "C", "d", "E", "f"};
    std::vector<std::string> expected = {""};
    for (int k = 0; k < 70; ++k) {
        const std::string top = (k < 10 ? "K0" : "K") + std::to_string(k);
        std::string path = top;
        expected.push_back(path);
        for (const std::string& name : chain) {
            path += "\\" + name;
            expected.push_back(path);
        }
        MakeKey(store, RegRoot::CurrentUser, path);
        Set(store, RegRoot::CurrentUser, top + "\\A", "v", reg::kDword, "\x01\0\0\0"s);
    }

    RecordingSink sink;
    registry::RegistryWalkState state;
    state.rootIndex = static_cast<int>(RegRoot::CurrentUser);
    ASSERT_TRUE(registry::WalkRegistryRoot(store, state, sink));
    EXPECT_EQ(sink.keys, expected);
    ASSERT_EQ(sink.lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const std::string key = "HKEY_CURRENT_USER\\" + expected[i];
        const bool hasValue = expected[i].size() == 5 && expected[i].ends_with("\\A");
        EXPECT_TRUE(sink.lines[i].starts_with(key + (hasValue ? "\\v" : "") + kDel))
            << sink.lines[i];
    }
    EXPECT_EQ(sink.polls, static_cast<int>(expected.size()));

    EXPECT_EQ(WalkStoppedAtPoll(store, state.rootIndex, 300, expected), 300u);
}

TEST_P(RegistryWalkTest, KeysWithMuchToReadComeInTheirPlaceAndTheWalkStillStops) {
    testsupport::TempDir dir;
    const platform::Registry store(dir.path());
    // Five keys of megabytes among the top keys of a root, more than are read ahead of their turn,
    // the last of them last of all.
    const std::string big(1536 * 1024, '\x5A');
    std::vector<std::string> expected = {""};
    for (int k = 0; k < 40; ++k) {
        const std::string top = (k < 10 ? "K0" : "K") + std::to_string(k);
        expected.push_back(top);
        Set(store, RegRoot::LocalMachine, top, "v", reg::kDword, "\x01\0\0\0"s);
        if (k % 10 == 9)
            Set(store, RegRoot::LocalMachine, top, "big", reg::kBinary, big);
    }
    expected.push_back("Z");
    Set(store, RegRoot::LocalMachine, "Z", "big", reg::kBinary, big);

    RecordingSink sink;
    registry::RegistryWalkState state;
    state.rootIndex = static_cast<int>(RegRoot::LocalMachine);
    ASSERT_TRUE(registry::WalkRegistryRoot(store, state, sink));
    EXPECT_EQ(sink.keys, expected);
    ASSERT_EQ(sink.lines.size(), 1 + 40 + 4 + 1u);
    const std::string bigLine = "HKEY_LOCAL_MACHINE\\Z\\big\x7FREG_BINARY\x7F";
    EXPECT_TRUE(sink.lines.back().starts_with(bigLine));
    EXPECT_EQ(sink.lines.back().size(), bigLine.size() + 3 * big.size());
    EXPECT_TRUE(sink.lines[11].starts_with("HKEY_LOCAL_MACHINE\\K09\\big")) << sink.lines[11];

    EXPECT_EQ(WalkStoppedAtPoll(store, state.rootIndex, 3, expected), 3u);
}

INSTANTIATE_TEST_SUITE_P(RecordsOrLines, RegistryWalkTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Lines" : "Records"; });

} // namespace
