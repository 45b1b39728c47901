/*
 * Walks the five registry roots and writes their records as lines into the database that
 * RunFilledCreation hands to the fill callback. CreateRegistryRoot makes a new CreationSink for
 * each root, which gathers lines in a buffer and passes them on in walk order. The buffer, the
 * walk state with its record count and the display pacing belong to the RegistryCreationRun, so
 * they carry over from root to root. A cancel ends the walk, and false goes back through the
 * callback.
 */
#include "registry/RegistryCreation.h"

#include "frames/FilledCreation.h"
#include "platform/HugePageRoom.h"
#include "store/StoredDatabase.h"
#include "ui/Progress.h"

namespace registry {

namespace {

// Lines gathered before they go to the stored database together.
constexpr size_t kAppendBytes = 1 << 20;

// Shows the walk in the window and hands its lines on to the stored database.
class CreationSink : public RegistryWalkSink {
public:
    // A buffer still below 1 MiB plus a text below 1 MiB, the largest recordLines gathers, fits in
    // 2 MiB without growing. The capacity is tested first because the buffer is the run's and may
    // have its room from an earlier root.
    explicit CreationSink(RegistryCreationRun& run) : run_(run), lines_(run.lines) {
        if (lines_.capacity() < 2 * kAppendBytes) {
            lines_.reserve(2 * kAppendBytes);
            platform::PrepareRoom(lines_);
        }
    }

    bool stopRequested() override { return run_.progress.checkCancel(); }
    void keyStarted(const RegistryWalkState& state) override {
        if (noticeShown_) {
            run_.progress.setText(run_.fields.notice, "");
            noticeShown_ = false;
        }
        if (run_.shown.due())
            show(state);
    }
    void largeValue(bool shown) override {
        run_.progress.setText(run_.fields.notice, shown ? std::string(kLargeValueNotice) : "");
        noticeShown_ = shown;
        if (shown)
            run_.progress.pump();
    }
    void record(const RegistryValueRecord& record, const RegistryWalkState&) override {
        record.appendLineTo(lines_);
        if (lines_.size() >= kAppendBytes)
            flush();
    }
    bool takesLines() const override { return true; }
    void recordLines(std::string_view text, uint64_t, const RegistryWalkState&) override {
        if (text.size() >= kAppendBytes) {
            // A value's line of megabytes goes on as it is, not through a buffer it would outgrow.
            flush();
            // The flush comes first so that lines stay in walk order, in which RegistryChecker
            // reads them back.
            run_.out.append(text);
            return;
        }
        lines_ += text;
        if (lines_.size() >= kAppendBytes)
            flush();
    }

    void flush() { lines_ = run_.out.appendTaking(std::move(lines_)); }
    void show(const RegistryWalkState& state) {
        run_.shown.restart();
        run_.progress.setText(run_.fields.key, ShownKeyPath(state.keyPath));
        run_.progress.setText(run_.fields.total, std::to_string(state.entries));
    }

private:
    RegistryCreationRun& run_;
    std::string& lines_;
    bool noticeShown_ = false;
};

} // namespace

RegistryCreationRun::RegistryCreationRun(const platform::Registry& registry, ui::Progress& progress,
                                         RegistryCreationFields fields, store::StoredDatabase& out)
    : registry(registry), progress(progress), fields(fields), out(out) {}

bool CreateRegistryRoot(int rootIndex, RegistryCreationRun& run) {
    run.state.rootIndex = rootIndex;
    // Only the root and key path start afresh; the entries count is left alone, as the total shown
    // covers all roots.
    run.state.keyPath.clear();
    run.progress.setText(run.fields.root, std::string(run.state.rootName()));
    CreationSink sink(run);
    if (!WalkRegistryRoot(run.registry, run.state, sink))
        return false;
    // The sink doesn't flush when destroyed, so the lines below the 1 MiB mark must be handed on
    // here.
    sink.flush();
    // Shown without asking the pacer, so the root's final count appears even when the last display
    // was just before.
    sink.show(run.state);
    return true;
}

CreationResult CreateRegistryDatabase(const frames::CreationTarget& target,
                                      const RegistryCreationContext& context) {
    ui::Progress& progress = context.progress;
    const RegistryCreationFields fields =
        target.component() ? kComponentFields : kCreationWindowFields;
    const auto fill = [&](frames::CreationFiles& files) {
        progress.setText(fields.notice, "");
        RegistryCreationRun run(context.registry, progress, fields, files.database);
        for (int root = 0; root < platform::kRegRootCount; ++root)
            if (!CreateRegistryRoot(root, run))
                return false;
        return true;
    };
    frames::CreationEnd end;
    // A component leaves completeFields empty, since the driver's window shows the end.
    if (!target.component())
        end.completeFields = {fields.root, fields.key, fields.total};
    return frames::RunFilledCreation(target, context.store, context.settings, progress,
                                     {.fill = fill, .end = end});
}

} // namespace registry
