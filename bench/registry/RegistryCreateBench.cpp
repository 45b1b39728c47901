// Times the creation of a registry database over the settings store in STORE, which is made the
// program's own store for the run: the Create command's engine with a window nobody looks at, into
// a fresh installation in WORK (its folders written into the store as the installer writes them).
// Then the standalone check as the Check command runs it, over the store unchanged, and again
// after a value was added to one key in a hundred and one value in a hundred deleted; those
// changes are undone before the next round, whose creation records the store afresh.
//
//   registry_create_bench STORE WORK [ROUNDS] [all|create|walk]
//
// Prints one line per round: keys, values, lines, the seconds of the creation, keys/s and values/s
// of the creation, the database's size in MB, the seconds of the unchanged check and of the check
// after the changes, the changes that check reported, and the processor seconds of the unchanged
// check (every thread). "create" times the creation alone (and
// the CPU time of the thread that runs it) and
// "walk" the walk of the five roots alone, its lines written as for a creation but only counted,
// each printing its seconds per round: for looking into where a creation's time goes.

#include "../tree/KindBench.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "crypto/FileKey.h"
#include "crypto/StorePaths.h"
#include "frames/CheckFrame.h"
#include "registry/RegistryCheck.h"
#include "registry/RegistryCreation.h"
#include "session/ConfigValues.h"
#include "session/RegistrySettings.h"
#include "session/StoreContext.h"
#include "ui/Progress.h"
#include "ui/Prompter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace reg = platform::reg;

// Keys and values as the walk meets them.
class CountingSink final : public registry::RegistryWalkSink {
public:
    void keyStarted(const registry::RegistryWalkState&) override { ++keys; }
    void record(const registry::RegistryValueRecord& record,
                const registry::RegistryWalkState&) override {
        if (record.shape == registry::RegistryValueRecord::Shape::Value)
            ++values;
    }
    unsigned long keys = 0;
    unsigned long values = 0;
    // Every key, as the walk takes it up.
    std::vector<std::pair<platform::RegRoot, std::string>> keyPaths;
};

// The walk as a creation makes it, its lines written by the reading threads and only counted.
class LineCountingSink final : public registry::RegistryWalkSink {
public:
    bool takesLines() const override { return true; }
    void recordLines(std::string_view text, uint64_t count,
                     const registry::RegistryWalkState&) override {
        bytes += text.size();
        lines += count;
    }
    void record(const registry::RegistryValueRecord&, const registry::RegistryWalkState&) override {
        ++lines;
    }
    uint64_t bytes = 0;
    uint64_t lines = 0;
};

class KeyListingSink final : public registry::RegistryWalkSink {
public:
    void keyStarted(const registry::RegistryWalkState& state) override {
        keys.emplace_back(state.root(), state.keyPath);
    }
    void record(const registry::RegistryValueRecord&, const registry::RegistryWalkState&) override {
    }
    std::vector<std::pair<platform::RegRoot, std::string>> keys;
};

// The CPU time the calling thread has used: what the creation's own thread does, apart from the
// threads it hands work to.
double ThreadCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A value deleted from the store, to be put back.
struct Deleted {
    platform::RegRoot root;
    std::string path;
    platform::RegValueData value;
};

// Adds a value to one key in a hundred and deletes one value in a hundred; returns what was
// deleted. keysChanged gets the keys a value went into.
std::vector<Deleted>
ChangeOnePercent(const platform::Registry& store,
                 const std::vector<std::pair<platform::RegRoot, std::string>>& keys,
                 std::vector<size_t>& keysChanged) {
    std::vector<Deleted> deleted;
    unsigned long seen = 0;
    for (size_t k = 0; k < keys.size(); ++k) {
        platform::RegKey key;
        if (store.openKey(keys[k].first, keys[k].second, platform::RegAccess::ReadWrite, key) !=
            reg::kSuccess)
            continue;
        std::vector<platform::RegValueData> doomed;
        platform::RegValueData value;
        for (uint32_t i = 0; key.enumValue(i, value) == reg::kSuccess; ++i)
            if (++seen % 100 == 50)
                doomed.push_back(value);
        for (platform::RegValueData& gone : doomed)
            if (key.deleteValue(gone.name) == reg::kSuccess)
                deleted.push_back({keys[k].first, keys[k].second, std::move(gone)});
        if (k % 100 == 7 &&
            key.setValue("Added by the bench", reg::kDword, "\x01\x02\x03\x04") == reg::kSuccess)
            keysChanged.push_back(k);
    }
    return deleted;
}

void Undo(const platform::Registry& store,
          const std::vector<std::pair<platform::RegRoot, std::string>>& keys,
          const std::vector<Deleted>& deleted, const std::vector<size_t>& keysChanged) {
    for (const size_t k : keysChanged) {
        platform::RegKey key;
        if (store.openKey(keys[k].first, keys[k].second, platform::RegAccess::ReadWrite, key) ==
            reg::kSuccess)
            key.deleteValue("Added by the bench");
    }
    for (const Deleted& gone : deleted) {
        platform::RegKey key;
        if (store.openKey(gone.root, gone.path, platform::RegAccess::ReadWrite, key) ==
            reg::kSuccess)
            key.setValue(gone.value.name, gone.value.type, gone.value.data);
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 4 ? argv[4] : "all";
    if (argc < 3 || (what != "all" && what != "create" && what != "walk")) {
        std::fprintf(stderr,
                     "usage: registry_create_bench STORE WORK [ROUNDS] [all|create|walk]\n");
        return 2;
    }
    const std::string storeFolder = std::filesystem::absolute(argv[1]);
    const std::string work = std::filesystem::absolute(argv[2]);
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 1;
    ::setenv("DARIRUDIZI_REGISTRY", storeFolder.c_str(), 1);
    const platform::Registry store;

    if (!kindbench::WriteInstallerValues(work))
        return 1;

    // What there is to create, counted by an untimed walk.
    const auto walkAll = [&](registry::RegistryWalkSink& sink, registry::RegistryWalkState& state) {
        for (int root = 0; root < platform::kRegRootCount; ++root) {
            state.rootIndex = root;
            registry::WalkRegistryRoot(store, state, sink);
        }
    };
    if (what == "walk") {
        for (int round = 0; round < rounds; ++round) {
            LineCountingSink counted;
            registry::RegistryWalkState state;
            const auto start = std::chrono::steady_clock::now();
            walkAll(counted, state);
            std::printf(
                "walk %.3f\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        return 0;
    }
    CountingSink counts;
    KeyListingSink listing;
    registry::RegistryWalkState walked;
    walkAll(counts, walked);
    registry::RegistryWalkState listed;
    walkAll(listing, listed);

    const crypto::FileKey key = crypto::DeriveFileKey("bench password");
    treebench::CountingPrompter prompter;
    session::RegistrySettings settings{prompter};
    const session::StoreContext context{key, crypto::IndexIv(), prompter, crypto::ScheduleIv()};
    treebench::SilentProgress window;
    const std::string database = work + "/Registry.dat";
    const std::string indexPath = work + "/backup/Database Index";
    // The standalone check; its seconds and the changes reported.
    double checkCpu = 0; // the processor seconds of the last check
    const auto timedCheck = [&](uint64_t& changes) {
        registry::RegistryReportRun run(store, registry::kCheckWindowIds);
        const double cpuBefore = kindbench::ProcessCpuSeconds();
        const double seconds = kindbench::TimedStandaloneCheck(session::Kind::Registry, context,
                                                               settings, database, run, prompter);
        checkCpu = kindbench::ProcessCpuSeconds() - cpuBefore;
        changes = run.counts().added + run.counts().removed + run.counts().changed;
        return seconds;
    };
    if (what == "all")
        std::printf(
            "keys values lines seconds keys/s values/s MB check check1%% changes check-cpu\n");
    for (int round = 0; round < rounds; ++round) {
        // The empty database and its record, as the Create command leaves them.
        kindbench::RemoveEarlierCreation(session::Kind::Registry, database, settings);
        crypto::EncryptFromMemory(database, "", key, crypto::DatabaseIv(database));
        crypto::EncryptFromMemory(indexPath,
                                  crypto::FormatDatabaseIndexRecord(database, std::nullopt, "R", {},
                                                                    crypto::SealOfFile(database)),
                                  key, crypto::IndexIv());
        const double cpuBefore = ThreadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        const registry::CreationResult result = registry::CreateRegistryDatabase(
            frames::CreationTarget::Database(database, session::Kind::Registry),
            {context, settings, store, window});
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double mainCpu = ThreadCpuSeconds() - cpuBefore;
        if (result != registry::CreationResult::Created || prompter.shown != 0) {
            std::fprintf(stderr, "not created: %s\n", prompter.last.c_str());
            return 1;
        }
        const double mb = std::filesystem::file_size(database) / 1e6;
        if (what == "create") {
            std::printf("create %.3f main-thread-cpu %.3f\n", seconds, mainCpu);
            continue;
        }
        uint64_t unchangedReported = 0, changesReported = 0;
        const double unchanged = timedCheck(unchangedReported);
        const double unchangedCpu = checkCpu;
        if (unchangedReported != 0) {
            std::fprintf(stderr, "the unchanged store reported %llu changes\n",
                         static_cast<unsigned long long>(unchangedReported));
            return 1;
        }
        std::vector<size_t> keysChanged;
        const std::vector<Deleted> deleted = ChangeOnePercent(store, listing.keys, keysChanged);
        const double changed = timedCheck(changesReported);
        Undo(store, listing.keys, deleted, keysChanged);
        std::printf("%lu %lu %llu %.3f %.0f %.0f %.1f %.3f %.3f %llu %.3f\n", counts.keys,
                    counts.values, static_cast<unsigned long long>(walked.entries), seconds,
                    counts.keys / seconds, counts.values / seconds, mb, unchanged, changed,
                    static_cast<unsigned long long>(changesReported), unchangedCpu);
    }
    return 0;
}
