#include "registry/RegistryChecker.h"

#include "platform/FileError.h"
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

} // namespace

// The walk's sink: compares each live record, as the line it would be stored as, with the stored
// lines as the walk hands it on.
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

    bool takesLines() const override { return true; }
    void recordLines(std::string_view text, uint64_t, const RegistryWalkState&) override {
        while (!text.empty()) {
            const size_t end = text.find(platform::kCrLf);
            compareLine(text.substr(0, end));
            if (end == std::string_view::npos)
                break;
            text.remove_prefix(end + platform::kCrLf.size());
        }
    }
    void record(const RegistryValueRecord& record, const RegistryWalkState&) override {
        compareLine(record.line());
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

    // The current line is about to be reported. One the same as a live record's line is as a
    // creation writes it; any other is looked at first, as one no creation wrote makes the
    // database damaged.
    void requireRecordShape() const {
        if (!HasRecordShape(current_))
            platform::ThrowFileCause(platform::kCauseInvalidFile, owner_.stored_->path());
    }

    // Whether a stored record of path lies after the current one. The index is made at the first
    // record that is not where the walk is, from there on: an unchanged store never needs it.
    bool foundFurther(std::string_view path) {
        if (!index_)
            index_.emplace(owner_.stored_->plainCopy(), *owner_.paths_, currentStart_);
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
        requireRecordShape();
        const StoredSplit stored = SplitStored(current_);
        report({.code = RegistryChangeCode::Removed,
                .path = std::string(stored.path),
                .storedText = std::string(stored.text),
                .liveText = {}});
        advance();
    }

    void reportAdded(const StoredSplit& live) {
        report({.code = RegistryChangeCode::Added,
                .path = std::string(live.path),
                .storedText = {},
                .liveText = std::string(live.text)});
        compared();
    }

    // One live record's line, without its line end.
    void compareLine(std::string_view line) {
        if (cancelled_)
            return;
        const StoredSplit live = SplitStored(line);
        item_.assign(live.path);
        observer_.onItem(item_);
        ++live_;
        compareLive(live);
        stopRequested();
    }

    void compareLive(const StoredSplit& live) {
        for (;;) {
            if (!has_) {
                reportAdded(live);
                return;
            }
            const StoredSplit stored = SplitStored(current_);
            if (stored.path == live.path) {
                if (stored.text == live.text || SameUpToLastCr(stored.text, live.text)) {
                    ++identical_;
                } else {
                    requireRecordShape();
                    report({.code = RegistryChangeCode::Changed,
                            .path = std::string(live.path),
                            .storedText = std::string(stored.text),
                            .liveText = std::string(live.text)});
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
    std::string item_; // the live record's path, as the observer takes it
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

    // Counted here, their paths found as they are: the comparison reads the lines in step with the
    // walk, and indexes their paths only once a record is not where the walk is.
    paths_ = std::make_unique<StoredRecordPaths>(stored_->plainCopy());
    records_ = paths_->count();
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
