#include "registry/RegistryWalk.h"

#include "platform/OrderedPipeline.h"

#include <chrono>
#include <memory>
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
// Subtrees left after the split are handed to the workers in about this many jobs, consecutive
// ones together: a job costs a hand-over between threads, too much for a single small key.
constexpr size_t kSubtreeJobs = 256;
// Jobs read ahead of the one the walk waits for: a whole root's, commonly, so that a key that
// takes long to read holds up only the handing on, not the reading of the keys after it.
constexpr size_t kJobsInFlight = 2 * kSubtreeJobs;

using platform::reg::kSuccess;

std::string ChildPath(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + '\\' + name;
}

// One key as read: what the sink gets for it, and its subkeys.
struct KeyRead {
    std::string path;
    // Records ready to hand on; a large REG_MULTI_SZ comes raw, to be formatted with polls: its
    // item holds no record, only its place in `large`.
    struct Item {
        RegistryValueRecord record;
        int large = -1;
    };
    std::vector<Item> items;
    std::vector<platform::RegValueData> large;
    std::vector<std::string> subkeys;
    // The key itself while its subkeys are still to be opened from it; null when it has none.
    std::shared_ptr<const platform::RegKey> key;
};

// A key to read: its path, and the open parent it is reached from (null: from its root).
struct KeyToRead {
    std::shared_ptr<const platform::RegKey> parent;
    std::string name;
    std::string path;
};

// The subkeys of a key just read, to be read from it.
std::vector<KeyToRead> SubkeysOf(KeyRead& read) {
    std::vector<KeyToRead> below;
    below.reserve(read.subkeys.size());
    for (const std::string& name : read.subkeys)
        below.push_back({read.key, name, ChildPath(read.path, name)});
    read.key.reset(); // its descriptor goes as soon as its subkeys are read
    return below;
}

// Opens a key to read it: from its parent where it has one, else by its path.
platform::RegResult OpenToRead(const platform::Registry& registry, platform::RegRoot root,
                               const KeyToRead& at, platform::RegKey& key) {
    platform::RegResult opened =
        at.parent ? registry.openKey(*at.parent, at.name, platform::RegAccess::Read, key)
                  : registry.openKey(root, at.path, platform::RegAccess::Read, key);
    if (opened == platform::reg::kAccessDenied)
        opened = registry.openKeyForBackup(root, at.path, key);
    return opened;
}

// Reads one key: its records and, unless it could not be opened or listed, its subkeys.
KeyRead ReadKey(const platform::Registry& registry, platform::RegRoot root, KeyToRead at) {
    KeyRead read;
    auto add = [&](RegistryValueRecord record) {
        read.items.push_back({std::move(record), -1});
    };
    platform::RegKey key;
    const platform::RegResult opened = OpenToRead(registry, root, at, key);
    read.path = std::move(at.path);
    if (opened != kSuccess) {
        add(UndefinedRecord(root, read.path));
        return read;
    }
    const std::string prefix = RegistryValuePathPrefix(root, read.path);
    const platform::RegWalkReading reading = key.readForWalk(
        [&](const platform::RegValueView& value) {
            read.items.reserve(value.count);
            if (value.type == platform::reg::kMultiSz && value.data.size() > kLargeValueBytes) {
                read.items.push_back({{}, static_cast<int>(read.large.size())});
                read.large.push_back({std::string(value.name), value.type, std::string(value.data),
                                      static_cast<uint32_t>(value.data.size())});
            } else
                add(ValueRecordUnder(prefix, value));
        },
        read.subkeys);
    if (reading.values != kSuccess || reading.subkeys != kSuccess) {
        // The key as unreadable; its subkeys are walked all the same where they were listed.
        read.items.clear();
        read.large.clear();
        add(UndefinedRecord(root, read.path));
    } else if (read.items.empty()) {
        add(NoValuesRecord(root, read.path));
    }
    if (!read.subkeys.empty())
        read.key = std::make_shared<const platform::RegKey>(std::move(key));
    return read;
}

// The subkeys of a key, listed without reading its values; none when it cannot be opened or
// listed.
std::vector<KeyToRead> ListKey(const platform::Registry& registry, platform::RegRoot root,
                               const KeyToRead& at) {
    platform::RegKey key;
    KeyRead listed;
    if (OpenToRead(registry, root, at, key) != kSuccess || key.readSubkeys(listed.subkeys) != kSuccess)
        return {};
    listed.path = at.path;
    listed.key = std::make_shared<const platform::RegKey>(std::move(key));
    return SubkeysOf(listed);
}

// What a worker is given: one key to read without what lies below it (keyOnly), or consecutive
// subtrees to read whole, of one root.
struct WalkJob {
    platform::RegRoot root = platform::RegRoot::ClassesRoot;
    bool keyOnly = false;
    std::vector<KeyToRead> subtrees;
};

// Reads subtrees in turn, each depth first, subkeys in their listed order; stops early once the
// walk is stopped (what it returns then is never handed on).
std::vector<KeyRead> ReadSubtrees(const platform::Registry& registry, platform::RegRoot root,
                                  std::vector<KeyToRead> tops, const platform::StopFlag& stop) {
    std::vector<KeyRead> reads;
    std::vector<KeyToRead> pending;
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        pending.push_back(std::move(*it));
    while (!pending.empty() && !stop.load(std::memory_order_relaxed)) {
        KeyToRead next = std::move(pending.back());
        pending.pop_back();
        reads.push_back(ReadKey(registry, root, std::move(next)));
        std::vector<KeyToRead> below = SubkeysOf(reads.back());
        for (auto it = below.rbegin(); it != below.rend(); ++it)
            pending.push_back(std::move(*it));
    }
    return reads;
}

} // namespace

// The threads that read keys ahead of a walk, for every root of one run over the same store.
class RegistryReaders {
public:
    explicit RegistryReaders(const platform::Registry& store)
        : registry(store), pipeline([this](WalkJob& job, const platform::StopFlag& stop) {
              if (!job.keyOnly)
                  return ReadSubtrees(registry, job.root, std::move(job.subtrees), stop);
              std::vector<KeyRead> one;
              one.push_back(ReadKey(registry, job.root, std::move(job.subtrees.front())));
              one.front().subkeys.clear(); // the split listed them
              one.front().key.reset();
              return one;
          }, {.workers = 0, .maxInFlight = kJobsInFlight}) {}

    const platform::Registry& registry;
    platform::OrderedPipeline<WalkJob, std::vector<KeyRead>> pipeline;
};

namespace {

class RootWalk {
public:
    RootWalk(const platform::Registry& registry, RegistryWalkState& state, RegistryWalkSink& sink)
        : registry_(registry), state_(state), sink_(sink), root_(state.root()) {}

    // Keys are read ahead on worker threads, whole subtrees at a time, while the sink gets every
    // key in walk order on this thread. The threads are the run's, kept in its state for the next
    // root; a walk that does not end whole (stopped, or an exception) lets them go, so that
    // nothing it fed is ever taken for another root.
    bool run() {
        state_.keyPath.clear();
        std::shared_ptr<RegistryReaders>& readers = state_.readers;
        if (!readers || &readers->registry != &registry_)
            readers = std::make_shared<RegistryReaders>(registry_);
        struct Whole {
            std::shared_ptr<RegistryReaders>& readers;
            bool ended = false;
            ~Whole() {
                if (!ended)
                    readers.reset();
            }
        } whole{readers};
        auto& pipeline = readers->pipeline;
        std::vector<WalkJob> jobs = splitTop();
        size_t fed = 0;
        size_t back = 0;
        std::vector<std::vector<KeyRead>> taken;
        while (back < jobs.size()) {
            while (fed < jobs.size() && !pipeline.full())
                pipeline.feed(std::move(jobs[fed++]));
            taken.clear();
            back += pipeline.takeBatch(std::chrono::milliseconds(100), fed - back, taken);
            for (std::vector<KeyRead>& reads : taken)
                for (KeyRead& read : reads)
                    if (!hand(read))
                        return stop();
        }
        whole.ended = true;
        state_.keyPath.clear();
        return true;
    }

private:
    // The first levels of the root listed here, in walk order, until enough subtrees are left for
    // the workers: each level's keys become jobs of their own (their values read by the workers
    // too), and the level below them subtrees.
    std::vector<WalkJob> splitTop() {
        std::vector<WalkJob> jobs(1);
        jobs[0].root = root_;
        jobs[0].subtrees.emplace_back();
        for (size_t depth = 0; depth < kMostSplitDepth; ++depth) {
            size_t subtrees = 0;
            for (const WalkJob& job : jobs)
                subtrees += job.keyOnly ? 0 : 1;
            if (subtrees >= kLeastSubtrees || subtrees == 0)
                break;
            std::vector<WalkJob> split;
            for (WalkJob& job : jobs) {
                if (job.keyOnly) {
                    split.push_back(std::move(job));
                    continue;
                }
                std::vector<KeyToRead> below = ListKey(registry_, root_, job.subtrees.front());
                job.keyOnly = true;
                split.push_back(std::move(job));
                for (KeyToRead& subtree : below) {
                    WalkJob next;
                    next.root = root_;
                    next.subtrees.push_back(std::move(subtree));
                    split.push_back(std::move(next));
                }
            }
            jobs = std::move(split);
        }
        return grouped(std::move(jobs));
    }

    // The subtrees of consecutive jobs put together, so that about kSubtreeJobs remain.
    static std::vector<WalkJob> grouped(std::vector<WalkJob> jobs) {
        size_t subtrees = 0;
        for (const WalkJob& job : jobs)
            subtrees += job.keyOnly ? 0 : 1;
        const size_t each = (subtrees + kSubtreeJobs - 1) / kSubtreeJobs;
        if (each <= 1)
            return jobs;
        std::vector<WalkJob> together;
        for (WalkJob& job : jobs) {
            if (!job.keyOnly && !together.empty() && !together.back().keyOnly &&
                together.back().subtrees.size() < each) {
                together.back().subtrees.push_back(std::move(job.subtrees.front()));
                continue;
            }
            together.push_back(std::move(job));
        }
        return together;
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
            if (item.large < 0)
                emit(item.record);
            else if (!largeValue(read.large[static_cast<size_t>(item.large)]))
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
