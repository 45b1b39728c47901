#include "registry/RegistryWalk.h"

#include "platform/HugePageRoom.h"
#include "platform/OrderedPipeline.h"

#include <chrono>
#include <future>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace registry {

namespace {

// A key listed at the top of a root whose values file holds at least this much is read as soon as
// it is listed, on a thread of its own, rather than when the workers come to it: reading and
// writing out megabytes takes longer than most whole subtrees, and a key among the last of its
// root would hold up the walk. At most kMostEarlyReads keys of a root are read so, each writing its
// values' long lines one after another: it has time enough, and the CPUs are the readers'.
constexpr uint64_t kEarlyReadBytes = 1 << 20;
constexpr size_t kMostEarlyReads = 4;
// Pieces of a large REG_MULTI_SZ's hex text between two polls.
constexpr size_t kHexPiece = 64 * 1024;
// A value with more data than this gets a line of its own rather than a place in its job's text,
// which would otherwise grow, moving all it holds, for every such value.
constexpr size_t kLineApartBytes = 64 * 1024;
// The top of a root is listed, before its keys go to the workers, until it has at least this many
// subtrees to hand them, or it reaches kMostSplitDepth.
constexpr size_t kLeastSubtrees = 64;
constexpr size_t kMostSplitDepth = 4;
// Subtrees left after the split are handed to the workers in about this many jobs, consecutive
// ones together: a job costs a hand-over between threads, too much for a single small key.
constexpr size_t kSubtreeJobs = 256;
// Jobs read ahead of the one the walk waits for: a whole root's, commonly, so that a key that
// takes long to read holds up only the handing on, not the reading of the keys after it.
constexpr size_t kJobsInFlight = 2 * kSubtreeJobs;

// The readers leave three CPUs to the threads that take what they read on in order: the walk's
// own, and a creation's encryption and seal. With a reader for every CPU, those wait for a CPU
// while the readers' work piles up ahead of them.
size_t ReaderCount() {
    const size_t cpus = platform::OnlineWorkerCount();
    return cpus > 5 ? cpus - 3 : 2;
}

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
    // For a sink that takes lines, the records are lines in its job's text instead, up to
    // linesEnd, lineCount of them, and the lines of values with much data, held apart.
    size_t linesEnd = 0;
    uint64_t lineCount = 0;
    struct LineApart {
        std::string line;
        size_t at;            // its place in the job's text
        uint64_t linesBefore; // of the key's lines there
        bool large;           // a large REG_MULTI_SZ's, handed on under the notice
    };
    std::vector<LineApart> apart;
    std::vector<platform::RegValueData> large;
    std::vector<std::string> subkeys;
    // The key itself while its subkeys are still to be opened from it; null when it has none.
    std::shared_ptr<const platform::RegKey> key;
    // It could not be opened: nothing below it is handed on, even what the split read below it
    // from the folder it was when it was listed.
    bool unopened = false;
};

// The keys one job read, in walk order; for a sink that takes lines, the lines of them all.
struct JobRead {
    std::vector<KeyRead> keys;
    std::string lines;
};

// A key to read: its path, and the open parent it is reached from (null: from its root).
struct KeyToRead {
    std::shared_ptr<const platform::RegKey> parent;
    std::string name;
    std::string path;
    // The key itself, when the split listed its subkeys already: its values are read from the
    // folder listed, never from one found under its name later.
    std::shared_ptr<const platform::RegKey> listed;
};

// The subkeys of a key just read, to be read from it.
std::vector<KeyToRead> SubkeysOf(KeyRead& read) {
    std::vector<KeyToRead> below;
    below.reserve(read.subkeys.size());
    for (std::string& name : read.subkeys) {
        std::string path = ChildPath(read.path, name);
        below.push_back({read.key, std::move(name), std::move(path), nullptr});
    }
    read.subkeys.clear();
    read.key.reset(); // its descriptor goes as soon as its subkeys are read
    return below;
}

// How the lines of a key's values with much data are written: each on a thread of its own, side by
// side, or one after another on the thread that reads the key.
enum class LongLines { SideBySide, InTurn };

// Where a key's records go as it is read: kept whole, or written as lines into its job's text.
class KeyRecords {
public:
    KeyRecords(KeyRead& read, std::string* lines, LongLines longLines)
        : read_(read), lines_(lines), longLines_(longLines) {}
    ~KeyRecords() {
        if (lines_)
            read_.linesEnd = lines_->size();
    }

    void add(RegistryValueRecord record) {
        if (!lines_) {
            read_.items.push_back({std::move(record), -1});
            return;
        }
        record.appendLineTo(*lines_);
        ++read_.lineCount;
    }
    void value(std::string_view prefix, const platform::RegValueView& value) {
        if (!lines_) {
            if (read_.items.empty())
                read_.items.reserve(value.count);
            read_.items.push_back({ValueRecordUnder(prefix, value), -1});
        } else if (value.data.size() > kLineApartBytes) {
            apart(prefix, value, false);
        } else {
            AppendValueLineUnder(*lines_, prefix, value.name, value.type, value.data);
            ++read_.lineCount;
        }
    }
    // A large REG_MULTI_SZ: kept raw to be formatted as it is handed on, or its line written
    // here, to be handed on with the large-value notice.
    void large(std::string_view prefix, const platform::RegValueView& value) {
        if (lines_) {
            apart(prefix, value, true);
            return;
        }
        read_.items.push_back({{}, static_cast<int>(read_.large.size())});
        read_.large.push_back({std::string(value.name), value.type, std::string(value.data),
                               static_cast<uint32_t>(value.data.size())});
    }

    bool empty() const {
        return read_.items.empty() && read_.lineCount == 0 && read_.large.empty() &&
               read_.apart.empty();
    }
    // The lines of values with much data, written on threads of their own as the values came, or
    // here, in turn: all done once this returns, or throws what one of them threw. Called while
    // the values are still in the reader's buffer.
    void finishApart() {
        std::vector<std::future<void>> writing = std::exchange(writing_, {});
        for (std::future<void>& line : writing)
            line.wait();
        for (std::future<void>& line : writing)
            line.get();
    }
    // Whatever was given so far, gone; lines still being written are waited for and dropped.
    void clear() {
        for (std::future<void>& line : std::exchange(writing_, {}))
            line.wait();
        read_.items.clear();
        read_.large.clear();
        read_.apart.clear();
        read_.lineCount = 0;
        if (lines_)
            lines_->resize(linesBegin_);
    }

private:
    // A line of megabytes takes long to write: a key of several such values has them written side
    // by side, each on a thread of its own, unless they are to be written in turn.
    void apart(std::string_view prefix, const platform::RegValueView& value, bool large) {
        if (read_.apart.empty())
            read_.apart.reserve(value.count); // held in place while their lines are written
        KeyRead::LineApart& held = read_.apart.emplace_back(
            KeyRead::LineApart{{}, lines_->size(), read_.lineCount, large});
        writing_.push_back(std::async(
            longLines_ == LongLines::SideBySide ? std::launch::async | std::launch::deferred
                                                : std::launch::deferred,
            [&held, prefix, value] {
                // Room for the longest the line can be (every name byte escaped, the longest type
                // name, hex data), readied for megabytes written once.
                held.line.reserve(prefix.size() + 3 * value.name.size() + 64 +
                                  3 * value.data.size());
                platform::PrepareRoom(held.line);
                AppendValueLineUnder(held.line, prefix, value.name, value.type, value.data);
            }));
    }

    KeyRead& read_;
    std::string* lines_;
    std::vector<std::future<void>> writing_;
    const LongLines longLines_;
    const size_t linesBegin_ = lines_ ? lines_->size() : 0;
};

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

// Reads one key into the job: its records, as lines when lines is given, and, unless it could not
// be opened or listed, its subkeys.
KeyRead& ReadKey(const platform::Registry& registry, platform::RegRoot root, KeyToRead at,
                 JobRead& job, bool asLines, LongLines longLines = LongLines::SideBySide) {
    KeyRead& read = job.keys.emplace_back();
    KeyRecords records(read, asLines ? &job.lines : nullptr, longLines);
    const auto add = [&](RegistryValueRecord record) { records.add(std::move(record)); };
    platform::RegKey key;
    platform::RegResult opened = kSuccess;
    if (at.listed)
        key = *at.listed; // a copy holds the same folder
    else
        opened = OpenToRead(registry, root, at, key);
    read.path = std::move(at.path);
    if (opened != kSuccess) {
        read.unopened = true;
        add(UndefinedRecord(root, read.path));
        return read;
    }
    const std::string prefix = RegistryValuePathPrefix(root, read.path);
    size_t valuesSeen = 0;
    bool noRoom = false;
    const platform::RegWalkReading reading = key.readForWalk(
        [&](const platform::RegValueView& value) {
            if (noRoom)
                return;
            try {
                if (value.type == platform::reg::kMultiSz && value.data.size() > kLargeValueBytes)
                    records.large(prefix, value);
                else
                    records.value(prefix, value);
                if (++valuesSeen == value.count)
                    records.finishApart(); // before the views go
            } catch (const std::bad_alloc&) {
                // More records than there is room for (a sparse values file holds millions of
                // empty values for nothing): the key as one whose values can't be read.
                noRoom = true;
                records.clear();
            }
        },
        read.subkeys);
    records.finishApart();
    if (noRoom || reading.values != kSuccess || reading.subkeys != kSuccess) {
        // The key as unreadable; its subkeys are walked all the same where they were listed.
        records.clear();
        add(UndefinedRecord(root, read.path));
    } else if (records.empty()) {
        add(NoValuesRecord(root, read.path));
    }
    if (!read.subkeys.empty())
        read.key = std::make_shared<const platform::RegKey>(std::move(key));
    return read;
}

// The subkeys of a key, listed without reading its values; none when it cannot be opened or
// listed. at.listed gets the key as listed, for its values to be read from the same folder, and
// valuesSize the size of its values file as the listing found it.
std::vector<KeyToRead> ListKey(const platform::Registry& registry, platform::RegRoot root,
                               KeyToRead& at, uint64_t& valuesSize) {
    valuesSize = 0;
    platform::RegKey key;
    KeyRead listed;
    if (OpenToRead(registry, root, at, key) != kSuccess ||
        key.readSubkeys(listed.subkeys) != kSuccess)
        return {};
    valuesSize = key.storedValuesSize();
    listed.path = at.path;
    listed.key = std::make_shared<const platform::RegKey>(std::move(key));
    at.listed = listed.key;
    return SubkeysOf(listed);
}

// What a worker is given: one key to read without what lies below it (keyOnly), or consecutive
// subtrees to read whole, of one root.
struct WalkJob {
    platform::RegRoot root = platform::RegRoot::ClassesRoot;
    bool keyOnly = false;
    // The records as lines, for a sink that takes them.
    bool asLines = false;
    std::vector<KeyToRead> subtrees;
    // A key with much to read, read ahead since it was listed (keyOnly).
    std::future<JobRead> early;
};

// One key read alone, without what lies below it.
JobRead ReadKeyOnly(const platform::Registry& registry, platform::RegRoot root, KeyToRead at,
                    bool asLines, LongLines longLines = LongLines::SideBySide) {
    JobRead one;
    KeyRead& read = ReadKey(registry, root, std::move(at), one, asLines, longLines);
    read.subkeys.clear(); // the split listed them
    read.key.reset();
    return one;
}

// Reads subtrees in turn, each depth first, subkeys in their listed order; stops early once the
// walk is stopped (what it returns then is never handed on).
JobRead ReadSubtrees(const platform::Registry& registry, platform::RegRoot root,
                     std::vector<KeyToRead> tops, bool asLines, const platform::StopFlag& stop) {
    JobRead job;
    std::vector<KeyToRead> pending;
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        pending.push_back(std::move(*it));
    while (!pending.empty() && !stop.load(std::memory_order_relaxed)) {
        KeyToRead next = std::move(pending.back());
        pending.pop_back();
        std::vector<KeyToRead> below =
            SubkeysOf(ReadKey(registry, root, std::move(next), job, asLines));
        for (auto it = below.rbegin(); it != below.rend(); ++it)
            pending.push_back(std::move(*it));
    }
    return job;
}

// The subtrees of consecutive jobs put together, so that about kSubtreeJobs remain.
std::vector<WalkJob> Grouped(std::vector<WalkJob> jobs) {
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

// The first levels of a root listed, in walk order, until enough subtrees are left for the
// workers: each level's keys become jobs of their own (their values read by the workers too), and
// the level below them subtrees.
std::vector<WalkJob> SplitTop(const platform::Registry& registry, platform::RegRoot root,
                              bool asLines) {
    std::vector<WalkJob> jobs(1);
    jobs[0].root = root;
    jobs[0].asLines = asLines;
    jobs[0].subtrees.emplace_back();
    size_t earlyReads = 0;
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
            uint64_t valuesSize = 0;
            std::vector<KeyToRead> below =
                ListKey(registry, root, job.subtrees.front(), valuesSize);
            job.keyOnly = true;
            // Where no thread can be had, the key is read by the worker whose turn it is.
            if (valuesSize >= kEarlyReadBytes && earlyReads++ < kMostEarlyReads)
                job.early = std::async(std::launch::async | std::launch::deferred,
                                       [&registry, root, at = job.subtrees.front(), asLines] {
                                           return ReadKeyOnly(registry, root, at, asLines,
                                                              LongLines::InTurn);
                                       });
            split.push_back(std::move(job));
            for (KeyToRead& subtree : below) {
                WalkJob next;
                next.root = root;
                next.asLines = asLines;
                next.subtrees.push_back(std::move(subtree));
                split.push_back(std::move(next));
            }
        }
        jobs = std::move(split);
    }
    return Grouped(std::move(jobs));
}

} // namespace

// The threads that read keys ahead of a walk, for every root of one run over the same store.
class RegistryReaders {
public:
    explicit RegistryReaders(const platform::Registry& store)
        : registry(store),
          pipeline(
              [this](WalkJob& job, const platform::StopFlag& stop) {
                  if (!job.keyOnly)
                      return ReadSubtrees(registry, job.root, std::move(job.subtrees), job.asLines,
                                          stop);
                  if (job.early.valid())
                      return job.early.get();
                  return ReadKeyOnly(registry, job.root, std::move(job.subtrees.front()),
                                     job.asLines);
              },
              {.workers = ReaderCount(), .maxInFlight = kJobsInFlight}) {}

    // The jobs of one root, and how many of them went to the workers.
    struct RootJobs {
        platform::RegRoot root = platform::RegRoot::ClassesRoot;
        bool asLines = false;
        std::vector<WalkJob> jobs;
        size_t fed = 0;
    };

    // Whether the jobs fed ahead, if any, are the ones a walk of root would take first: a run that
    // walks the roots in another order, or changes its sink, can't use these readers.
    bool readyFor(platform::RegRoot root, bool asLines) const {
        return !ahead || (ahead->root == root && ahead->asLines == asLines);
    }

    // The jobs of a root to walk: fed ahead while the root before it was walked, else listed now
    // or on the thread that listed it ahead.
    RootJobs take(platform::RegRoot root, bool asLines) {
        if (ahead) {
            RootJobs jobs = std::move(*ahead);
            ahead.reset();
            return jobs;
        }
        RootJobs jobs{root, asLines,
                      nextTop.valid() && nextRoot == root && nextAsLines == asLines
                          ? nextTop.get()
                          : SplitTop(registry, root, asLines)};
        listAfter(root, asLines);
        return jobs;
    }

    // Feeds the workers while they have room: the root being walked, then the one after it, for a
    // run that walks the roots in turn, so that they read on while the walk hands the last keys of
    // a root on. What is fed ahead is taken back only by that root's walk.
    void feed(RootJobs& current) {
        while (!pipeline.full()) {
            if (current.fed < current.jobs.size()) {
                pipeline.feed(std::move(current.jobs[current.fed++]));
                continue;
            }
            if (!ahead) {
                if (!nextTop.valid() ||
                    nextTop.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                    return;
                ahead = RootJobs{nextRoot, current.asLines, nextTop.get()}; // listed as current
                listAfter(ahead->root, current.asLines);
            }
            if (ahead->fed == ahead->jobs.size())
                return;
            pipeline.feed(std::move(ahead->jobs[ahead->fed++]));
        }
    }

    const platform::Registry& registry;

private:
    // Lists the top of the root after this one on a thread of its own, its jobs for a sink that
    // takes lines or not.
    void listAfter(platform::RegRoot root, bool asLines) {
        nextTop = {};
        const int next = static_cast<int>(root) + 1;
        if (next >= platform::kRegRootCount)
            return;
        nextRoot = platform::RegRootAt(next);
        nextAsLines = asLines;
        nextTop = std::async(std::launch::async, [this, to = nextRoot, asLines] {
            return SplitTop(registry, to, asLines);
        });
    }

    platform::RegRoot nextRoot = platform::RegRoot::ClassesRoot;
    bool nextAsLines = false;
    std::future<std::vector<WalkJob>> nextTop;
    std::optional<RootJobs> ahead;

public:
    platform::OrderedPipeline<WalkJob, JobRead> pipeline;
};

namespace {

class RootWalk {
public:
    RootWalk(const platform::Registry& registry, RegistryWalkState& state, RegistryWalkSink& sink)
        : registry_(registry), state_(state), sink_(sink), root_(state.root()),
          asLines_(sink.takesLines()) {}

    // Keys are read ahead on worker threads, whole subtrees at a time, while the sink gets every
    // key in walk order on this thread. The threads are the run's, kept in its state for the next
    // root; a walk that does not end whole (stopped, or an exception) lets them go, so that
    // nothing it fed is ever taken for another root.
    bool run() {
        state_.keyPath.clear();
        std::shared_ptr<RegistryReaders>& readers = state_.readers;
        if (!readers || &readers->registry != &registry_ || !readers->readyFor(root_, asLines_))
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
        RegistryReaders::RootJobs jobs = readers->take(root_, asLines_);
        size_t back = 0;
        std::vector<JobRead> taken;
        while (back < jobs.jobs.size()) {
            readers->feed(jobs);
            taken.clear();
            back += pipeline.takeBatch(std::chrono::milliseconds(100), jobs.fed - back, taken);
            for (JobRead& job : taken) {
                size_t at = 0;
                for (KeyRead& read : job.keys)
                    if (!hand(read, job.lines, at))
                        return stop();
            }
        }
        whole.ended = true;
        state_.keyPath.clear();
        return true;
    }

private:
    bool stop() {
        state_.cancelled = true;
        state_.keyPath.clear();
        return false;
    }

    void emit(const RegistryValueRecord& record) {
        ++state_.entries;
        sink_.record(record, state_);
    }

    // Whether path lies below the last key that could not be opened. Keys come in walk order, so
    // those below it come right after it.
    bool belowUnopened(const std::string& path) const {
        if (!unopened_)
            return false;
        if (unopened_->empty())
            return !path.empty();
        return path.size() > unopened_->size() && path.starts_with(*unopened_) &&
               path[unopened_->size()] == '\\';
    }

    // One key's records to the sink, then the poll: its lines from `at` in its job's text when
    // the sink takes lines. False when stopped.
    bool hand(KeyRead& read, std::string_view lines, size_t& at) {
        if (belowUnopened(read.path)) {
            at = read.linesEnd;
            return true;
        }
        if (read.unopened)
            unopened_ = read.path;
        state_.keyPath = std::move(read.path);
        sink_.keyStarted(state_);
        for (KeyRead::Item& item : read.items) {
            if (item.large < 0)
                emit(item.record);
            else if (!largeValue(read.large[static_cast<size_t>(item.large)]))
                return false;
        }
        uint64_t handed = 0;
        for (const KeyRead::LineApart& held : read.apart) {
            emitLines(lines.substr(at, held.at - at), held.linesBefore - handed);
            at = held.at;
            handed = held.linesBefore;
            if (!held.large)
                emitLines(held.line, 1);
            else if (!largeLine(held.line))
                return false;
        }
        emitLines(lines.substr(at, read.linesEnd - at), read.lineCount - handed);
        at = read.linesEnd;
        return !sink_.stopRequested();
    }

    void emitLines(std::string_view text, uint64_t count) {
        if (count == 0)
            return;
        state_.entries += count;
        sink_.recordLines(text, count, state_);
    }

    // A large REG_MULTI_SZ's line, written by a reader: handed on under the notice, after a poll.
    bool largeLine(std::string_view line) {
        sink_.largeValue(true);
        if (sink_.stopRequested())
            return false;
        emitLines(line, 1);
        sink_.largeValue(false);
        return true;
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
    const bool asLines_;
    std::optional<std::string> unopened_;
};

} // namespace

bool WalkRegistryRoot(const platform::Registry& registry, RegistryWalkState& state,
                      RegistryWalkSink& sink) {
    return RootWalk(registry, state, sink).run();
}

} // namespace registry
