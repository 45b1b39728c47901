#include "registry/RegistryChecker.h"

#include "platform/RecordText.h"
#include "registry/StoredRecordLines.h"

namespace registry {

namespace {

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
    std::optional<StoredPathIndex> index_;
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
