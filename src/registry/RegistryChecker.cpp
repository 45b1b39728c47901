#include "registry/RegistryChecker.h"

#include "platform/RecordText.h"

namespace registry {

namespace {

// Every stored record begins with its root's name; any other line is passed over.
bool IsRecordLine(std::string_view line) {
    return !line.empty() && line.front() == 'H';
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

} // namespace

// The walk's sink: compares each live record with the stored lines as the walk hands it on.
class RegistryChecker::Sink : public RegistryWalkSink {
public:
    Sink(RegistryChecker& owner, ui::CheckObserver<RegistryChange>& observer)
        : owner_(owner), observer_(observer),
          reader_(owner.stored_->plainCopy().fd(), owner.stored_->plainCopy().name()) {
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
        std::string liveText = record.typeName;
        liveText += platform::kFieldSeparator;
        liveText += record.dataText;
        compareLive(record.path, liveText);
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
    // Reads the next record line into current_; has_ false at the end.
    void advance() {
        has_ = false;
        while (reader_.next(current_)) {
            const int64_t number = nextNumber_++;
            if (IsRecordLine(current_)) {
                currentNumber_ = number;
                has_ = true;
                return;
            }
        }
    }

    // Whether a stored record of path lies after the current one.
    bool foundFurther(const std::string& path) const {
        const auto found = owner_.lastLine_.find(path);
        return found != owner_.lastLine_.end() && found->second > currentNumber_;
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

    void compareLive(const std::string& path, const std::string& liveText) {
        for (;;) {
            if (!has_) {
                report({.code = RegistryChangeCode::Added,
                        .path = path,
                        .storedText = {},
                        .liveText = liveText});
                compared();
                return;
            }
            const StoredSplit stored = SplitStored(current_);
            if (stored.path == path) {
                if (stored.text == liveText || SameUpToLastCr(stored.text, liveText))
                    ++identical_;
                else
                    report({.code = RegistryChangeCode::Changed,
                            .path = path,
                            .storedText = std::string(stored.text),
                            .liveText = liveText});
                advance();
                compared();
                return;
            }
            if (!foundFurther(path)) {
                report({.code = RegistryChangeCode::Added,
                        .path = path,
                        .storedText = {},
                        .liveText = liveText});
                compared();
                return;
            }
            // The stored records before the live record's own line are gone, one a comparison.
            removeCurrent();
            compared();
        }
    }

    RegistryChecker& owner_;
    ui::CheckObserver<RegistryChange>& observer_;
    platform::LineReader reader_;
    std::string current_;
    bool has_ = false;
    int64_t currentNumber_ = -1;
    int64_t nextNumber_ = 0;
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

    // Counted and indexed once; the comparison then reads it again in step with the walk.
    records_ = 0;
    lastLine_.clear();
    const crypto::PlainCopy& copy = stored_->plainCopy();
    platform::LineReader reader(copy.fd(), copy.name());
    std::string line;
    for (int64_t number = 0; reader.next(line); ++number) {
        if (!IsRecordLine(line))
            continue;
        ++records_;
        lastLine_.insert_or_assign(std::string(SplitStored(line).path), number);
    }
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
