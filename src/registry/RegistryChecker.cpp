#include "registry/RegistryChecker.h"

#include "platform/RecordText.h"
#include "platform/SafeFile.h"

#include <functional>
#include <vector>

namespace registry {

namespace {

// Every stored record begins with its root's name; any other line is passed over.
constexpr char kRecordStart = 'H';

bool IsRecordLine(std::string_view line) {
    return !line.empty() && line.front() == kRecordStart;
}

struct StoredSplit {
    std::string_view path;
    std::string_view text; // type DEL data
};

StoredSplit SplitStored(std::string_view line) {
    const size_t del = line.find(platform::kFieldSeparator);
    if (del == std::string_view::npos)
        return {line, {}};
    return {line.substr(0, del), line.substr(del + 1)};
}

// A live text holding a line break is compared up to its last CR. The record escaper leaves no CR
// in a text, so this no longer decides anything; it is kept for lines written without it.
bool SameUpToLastCr(std::string_view stored, std::string_view live) {
    const size_t cr = live.rfind('\r');
    if (cr == std::string_view::npos || cr == 0)
        return false;
    return stored.substr(0, cr) == live.substr(0, cr);
}

// Whether a stored text is the live record's type DEL data, without joining the two.
bool SameText(std::string_view stored, const RegistryValueRecord& live) {
    const std::string_view type = live.typeName;
    return stored.size() == type.size() + 1 + live.dataText.size() && stored.starts_with(type) &&
           stored[type.size()] == platform::kFieldSeparator &&
           stored.substr(type.size() + 1) == live.dataText;
}

std::string LiveText(const RegistryValueRecord& record) {
    std::string text;
    text.reserve(record.typeName.size() + 1 + record.dataText.size());
    text += record.typeName;
    text += platform::kFieldSeparator;
    text += record.dataText;
    return text;
}

// The record lines of the plain copy from an offset on, as views good until the next one.
class RecordLines {
public:
    explicit RecordLines(const crypto::PlainCopy& copy, uint64_t from = 0)
        : reader_(copy.fd(), copy.name(), from) {}

    // The next record line, without its line end, and where it starts; false at the end.
    bool next(std::string_view& line, uint64_t& start) {
        for (;;) {
            start = reader_.offset();
            if (!reader_.next(line))
                return false;
            if (IsRecordLine(line))
                return true;
        }
    }

private:
    platform::LineReader reader_;
};

// Where the last record line of each stored path starts, from a line on: a path is found further
// on when its last line starts after the line in hand, so that is a lookup. A path is the start
// of its line, so it is kept as its line's offset, its length and its hash, and read from the
// copy to make sure of a match; the table itself holds only numbers into them, so that it stays
// small.
class PathIndex {
public:
    PathIndex(const crypto::PlainCopy& copy, uint64_t from, int64_t records)
        : fd_(copy.fd()), name_(copy.name()) {
        size_t capacity = 16;
        while (capacity < static_cast<uint64_t>(records) * 2)
            capacity *= 2;
        table_.assign(capacity, kEmpty);
        mask_ = capacity - 1;
        paths_.reserve(static_cast<size_t>(records));
        RecordLines lines(copy, from);
        std::string_view line;
        uint64_t start = 0;
        while (lines.next(line, start)) {
            const std::string_view path = SplitStored(line).path;
            const size_t hash = Hash(path);
            uint32_t& entry = table_[slotOf(path, hash)];
            if (entry != kEmpty) {
                paths_[entry].start = start;
                continue;
            }
            entry = static_cast<uint32_t>(paths_.size());
            paths_.push_back({start, path.size(), hash});
        }
    }

    // Whether a stored record of path starts after the offset after.
    bool foundAfter(std::string_view path, uint64_t after) const {
        const uint32_t entry = table_[slotOf(path, Hash(path))];
        return entry != kEmpty && paths_[entry].start > after;
    }

private:
    static constexpr uint32_t kEmpty = static_cast<uint32_t>(-1);
    struct StoredPath {
        uint64_t start;
        size_t length;
        size_t hash;
    };

    static size_t Hash(std::string_view path) { return std::hash<std::string_view>{}(path); }

    // The slot of path, or the empty one where it would go.
    size_t slotOf(std::string_view path, size_t hash) const {
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            const uint32_t entry = table_[i];
            if (entry == kEmpty || (paths_[entry].hash == hash && holds(paths_[entry], path)))
                return i;
        }
    }

    bool holds(const StoredPath& stored, std::string_view path) const {
        if (stored.length != path.size())
            return false;
        scratch_.resize(stored.length);
        return platform::ReadFullAt(fd_, scratch_.data(), stored.length, stored.start, name_) ==
                   stored.length &&
               std::string_view(scratch_) == path;
    }

    int fd_;
    std::string name_;
    std::vector<uint32_t> table_; // numbers into paths_
    std::vector<StoredPath> paths_;
    size_t mask_ = 0;
    mutable std::string scratch_;
};

} // namespace

// The walk's sink: compares each live record with the stored lines as the walk hands it on.
class RegistryChecker::Sink : public RegistryWalkSink {
public:
    Sink(RegistryChecker& owner, ui::CheckObserver<RegistryChange>& observer)
        : owner_(owner), observer_(observer), lines_(owner.stored_->plainCopy()) {
        advance();
    }

    bool stopRequested() override {
        cancelled_ = cancelled_ || observer_.cancelRequested();
        return cancelled_;
    }
    void keyStarted(const RegistryWalkState& state) override {
        if (owner_.show_)
            owner_.show_->keyStarted(state);
    }
    void largeValue(bool shown) override {
        if (owner_.show_)
            owner_.show_->largeValue(shown);
    }

    void record(const RegistryValueRecord& record, const RegistryWalkState&) override {
        if (cancelled_)
            return;
        observer_.onItem(record.path);
        ++live_;
        compareLive(record);
        stopRequested();
    }

    // The stored records no live record reached: removed, each a comparison.
    void removeRest() {
        while (has_ && !cancelled_) {
            removeCurrent();
            compared();
            stopRequested();
        }
    }

    bool cancelled() const { return cancelled_; }
    uint64_t live() const { return live_; }
    uint64_t identical() const { return identical_; }

private:
    // Takes the next record line as current_; has_ false at the end.
    void advance() { has_ = lines_.next(current_, currentStart_); }

    // Whether a stored record of path lies after the current one. The index is made at the first
    // record that is not where the walk is, from there on: an unchanged store never needs it.
    bool foundFurther(std::string_view path) {
        if (!index_)
            index_.emplace(owner_.stored_->plainCopy(), currentStart_, owner_.records_);
        return index_->foundAfter(path, currentStart_);
    }

    void report(RegistryChange change) {
        owner_.counts_.count(change);
        observer_.onChange(change);
    }

    void compared() {
        ++owner_.compared_;
        if (owner_.show_)
            owner_.show_->compared(owner_.counts_, owner_.compared_);
    }

    void removeCurrent() {
        const StoredSplit stored = SplitStored(current_);
        report({.code = RegistryChangeCode::Removed,
                .path = std::string(stored.path),
                .storedText = std::string(stored.text),
                .liveText = {}});
        advance();
    }

    void reportAdded(const RegistryValueRecord& live) {
        report({.code = RegistryChangeCode::Added,
                .path = live.path,
                .storedText = {},
                .liveText = LiveText(live)});
        compared();
    }

    void compareLive(const RegistryValueRecord& live) {
        for (;;) {
            if (!has_) {
                reportAdded(live);
                return;
            }
            const StoredSplit stored = SplitStored(current_);
            if (stored.path == live.path) {
                if (SameText(stored.text, live)) {
                    ++identical_;
                } else if (std::string liveText = LiveText(live);
                           SameUpToLastCr(stored.text, liveText)) {
                    ++identical_;
                } else {
                    report({.code = RegistryChangeCode::Changed,
                            .path = live.path,
                            .storedText = std::string(stored.text),
                            .liveText = std::move(liveText)});
                }
                advance();
                compared();
                return;
            }
            if (!foundFurther(live.path)) {
                reportAdded(live);
                return;
            }
            // The stored records before the live record's own line are gone, one a comparison.
            removeCurrent();
            compared();
        }
    }

    RegistryChecker& owner_;
    ui::CheckObserver<RegistryChange>& observer_;
    RecordLines lines_;
    std::string_view current_; // in lines_, until the next advance
    uint64_t currentStart_ = 0;
    bool has_ = false;
    std::optional<PathIndex> index_;
    bool cancelled_ = false;
    uint64_t live_ = 0;
    uint64_t identical_ = 0;
};

RegistryChecker::RegistryChecker(const platform::Registry& registry, RegistryCheckShow* show)
    : registry_(registry), show_(show) {}

RegistryChecker::~RegistryChecker() = default;

int64_t RegistryChecker::prepare(store::OpenedDatabase& opened) {
    stored_.reset();
    stored_.emplace(std::move(*opened.stored));
    opened.stored.reset();

    // Counted here; the comparison reads the lines in step with the walk, and indexes their paths
    // only once a record is not where the walk is.
    const crypto::PlainCopy& copy = stored_->plainCopy();
    records_ = static_cast<int64_t>(
        platform::CountLinesBeginningWith(copy.fd(), copy.size(), kRecordStart, copy.name()));
    return records_;
}

void RegistryChecker::compare(ui::CheckObserver<RegistryChange>& observer) {
    counts_ = {};
    compared_ = 0;
    Sink sink(*this, observer);
    RegistryWalkState state;
    for (int root = 0; root < platform::kRegRootCount && !sink.cancelled(); ++root) {
        state.rootIndex = root;
        state.keyPath.clear();
        WalkRegistryRoot(registry_, state, sink);
    }
    sink.removeRest();

    ui::CheckTotals totals;
    totals.listed = records_;
    totals.changed = counts_.added + counts_.removed + counts_.changed;
    totals.cancelled = sink.cancelled();
    if (!totals.cancelled) {
        totals.checked = static_cast<int64_t>(sink.live());
        totals.identical = static_cast<int64_t>(sink.identical());
        if (show_)
            show_->finished(counts_, compared_);
    }
    observer.onFinished(totals);
}

} // namespace registry
