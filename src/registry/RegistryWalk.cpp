#include "registry/RegistryWalk.h"

#include "platform/OrderedPipeline.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace registry {

namespace {

// Pieces of a large REG_MULTI_SZ's hex text between two polls.
constexpr size_t kHexPiece = 64 * 1024;
// The top of a root is read on the calling thread until it has at least this many subtrees to
// hand to the workers, or it reaches kMostSplitDepth.
constexpr size_t kLeastSubtrees = 64;
constexpr size_t kMostSplitDepth = 4;

using platform::reg::kSuccess;

// One key as read: what the sink gets for it, and its subkeys.
struct KeyRead {
    std::string path;
    // Records ready to hand on; a large REG_MULTI_SZ comes raw, to be formatted with polls.
    struct Item {
        RegistryValueRecord record;
        std::optional<platform::RegValueData> large;
    };
    std::vector<Item> items;
    std::vector<std::string> subkeys;
};

std::string ChildPath(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + '\\' + name;
}

// Reads one key: its records and, unless it could not be opened, its subkeys. A listing that
// fails part way keeps the subkeys listed so far.
KeyRead ReadKey(const platform::Registry& registry, platform::RegRoot root, std::string path) {
    KeyRead read;
    read.path = std::move(path);
    auto add = [&](RegistryValueRecord record) {
        read.items.push_back({std::move(record), std::nullopt});
    };
    platform::RegKey key;
    platform::RegResult opened =
        registry.openKey(root, read.path, platform::RegAccess::Read, key);
    if (opened == platform::reg::kAccessDenied)
        opened = registry.openKeyForBackup(root, read.path, key);
    if (opened != kSuccess) {
        add(UndefinedRecord(root, read.path));
        return read;
    }
    platform::RegKeyInfo info;
    if (key.queryInfo(info) != kSuccess) {
        add(UndefinedRecord(root, read.path));
    } else {
        std::vector<platform::RegValueData> values;
        if (key.readValues(values) != kSuccess) {
            // The values file went bad after the key was read: the key as unreadable.
            add(UndefinedRecord(root, read.path));
        } else if (values.empty()) {
            // Also a key whose values all went between its query and their reading.
            add(NoValuesRecord(root, read.path));
        }
        for (platform::RegValueData& value : values) {
            if (value.type == platform::reg::kMultiSz && value.data.size() > kLargeValueBytes)
                read.items.push_back({{}, std::move(value)});
            else
                add(ValueRecord(root, read.path, value));
        }
    }
    std::string name;
    for (uint32_t index = 0; key.enumSubkey(index, name) == kSuccess; ++index)
        read.subkeys.push_back(std::move(name));
    return read;
}

// What a worker is given: a key already read on the calling thread, or a subtree to read whole.
struct WalkJob {
    std::optional<KeyRead> read;
    std::string subtree;
};

// Reads a subtree depth first, subkeys in their listed order; stops early once the walk is
// stopped (what it returns then is never handed on).
std::vector<KeyRead> ReadSubtree(const platform::Registry& registry, platform::RegRoot root,
                                 const std::string& path, const platform::StopFlag& stop) {
    std::vector<KeyRead> reads;
    std::vector<std::string> pending{path};
    while (!pending.empty() && !stop.load(std::memory_order_relaxed)) {
        reads.push_back(ReadKey(registry, root, std::move(pending.back())));
        pending.pop_back();
        const KeyRead& read = reads.back();
        for (auto it = read.subkeys.rbegin(); it != read.subkeys.rend(); ++it)
            pending.push_back(ChildPath(read.path, *it));
    }
    return reads;
}

class RootWalk {
public:
    RootWalk(const platform::Registry& registry, RegistryWalkState& state, RegistryWalkSink& sink)
        : registry_(registry), state_(state), sink_(sink), root_(state.root()) {}

    // Keys are read ahead on worker threads, whole subtrees at a time, while the sink gets every
    // key in walk order on this thread.
    bool run() {
        state_.keyPath.clear();
        std::vector<WalkJob> jobs = splitTop();
        platform::OrderedPipeline<WalkJob, std::vector<KeyRead>> pipeline(
            [this](WalkJob& job, const platform::StopFlag& stop) {
                if (job.read) {
                    std::vector<KeyRead> one;
                    one.push_back(std::move(*job.read));
                    return one;
                }
                return ReadSubtree(registry_, root_, job.subtree, stop);
            });
        size_t fed = 0;
        std::vector<std::vector<KeyRead>> taken;
        while (!pipeline.done()) {
            while (fed < jobs.size() && !pipeline.full())
                pipeline.feed(std::move(jobs[fed++]));
            if (fed == jobs.size())
                pipeline.close();
            taken.clear();
            pipeline.takeBatch(std::chrono::milliseconds(100), jobs.size(), taken);
            for (std::vector<KeyRead>& reads : taken)
                for (KeyRead& read : reads)
                    if (!hand(read)) {
                        pipeline.stop();
                        return stop();
                    }
        }
        state_.keyPath.clear();
        return true;
    }

private:
    // The first keys of the root read here, in walk order, until enough subtrees are left for the
    // workers: each level's keys become jobs of their own, and the level below them subtrees.
    std::vector<WalkJob> splitTop() {
        std::vector<WalkJob> jobs(1);
        jobs[0].subtree = std::string();
        for (size_t depth = 0; depth < kMostSplitDepth; ++depth) {
            size_t subtrees = 0;
            for (const WalkJob& job : jobs)
                subtrees += job.read ? 0 : 1;
            if (subtrees >= kLeastSubtrees || subtrees == 0)
                break;
            std::vector<WalkJob> split;
            for (WalkJob& job : jobs) {
                if (job.read) {
                    split.push_back(std::move(job));
                    continue;
                }
                WalkJob key;
                key.read = ReadKey(registry_, root_, job.subtree);
                const std::vector<std::string> subkeys = key.read->subkeys;
                const std::string path = key.read->path;
                split.push_back(std::move(key));
                for (const std::string& name : subkeys) {
                    WalkJob below;
                    below.subtree = ChildPath(path, name);
                    split.push_back(std::move(below));
                }
            }
            jobs = std::move(split);
        }
        return jobs;
    }

    bool stop() {
        state_.cancelled = true;
        state_.keyPath.clear();
        return false;
    }

    void emit(const RegistryValueRecord& record) {
        ++state_.entries;
        sink_.record(record, state_);
    }

    // One key's records to the sink, then the poll. False when stopped.
    bool hand(KeyRead& read) {
        state_.keyPath = std::move(read.path);
        sink_.keyStarted(state_);
        for (KeyRead::Item& item : read.items) {
            if (!item.large)
                emit(item.record);
            else if (!largeValue(*item.large))
                return false;
        }
        return !sink_.stopRequested();
    }

    // A large REG_MULTI_SZ: its text built in pieces with a poll between them.
    bool largeValue(const platform::RegValueData& value) {
        sink_.largeValue(true);
        RegistryValueRecord record;
        record.path = RegistryValuePath(root_, state_.keyPath, value.name);
        record.typeName = RegistryTypeName(value.type);
        record.dataText.reserve(3 * value.data.size());
        const std::string_view data = value.data;
        for (size_t at = 0; at < data.size(); at += kHexPiece) {
            if (sink_.stopRequested())
                return false;
            AppendRegistryHex(record.dataText, data.substr(at, kHexPiece));
        }
        sink_.largeValue(false);
        emit(record);
        return true;
    }

    const platform::Registry& registry_;
    RegistryWalkState& state_;
    RegistryWalkSink& sink_;
    const platform::RegRoot root_;
};

} // namespace

bool WalkRegistryRoot(const platform::Registry& registry, RegistryWalkState& state,
                      RegistryWalkSink& sink) {
    return RootWalk(registry, state, sink).run();
}

} // namespace registry
