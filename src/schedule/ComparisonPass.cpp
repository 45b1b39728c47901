/*
 * Joins a logging pass to its comparison: one part repacks the pass's database into the form
 * comparisons take, the other opens the window and meter that follow the work. WindowPassShow owns
 * both, and the Setup it returns merely points at them, so the show must outlive the PassFeedback
 * built from it.
 */
#include "schedule/ComparisonPass.h"

#include "platform/FileFacts.h"
#include "ui/Progress.h"
#include "ui/ProgressMeter.h"

namespace schedule {

store::OpenedDatabase OpenedFromPass(PassDatabase& database) {
    store::OpenedDatabase opened{.path = database.path,
                                 .backupFolder =
                                     std::string(platform::DirName(database.index.indexPath)) + "/",
                                 .index = database.index,
                                 .record = database.record,
                                 .backupNumber = database.record.backupNumber(),
                                 .stored = std::nullopt};
    // Moved out, not copied: the pass's database gives up its stored part here, so convert each
    // database once.
    opened.stored.emplace(std::move(database.stored));
    return opened;
}

WindowPassShow::WindowPassShow(Setup setup) : setup_(std::move(setup)) {}

// Defined here because the header only forward-declares ProgressMeter, and unique_ptr needs the
// full type to delete it.
WindowPassShow::~WindowPassShow() = default;

PassFeedback::Setup WindowPassShow::open(const std::string& databasePath, int64_t entries) {
    window_ = setup_.openWindow ? setup_.openWindow(databasePath) : nullptr;
    if (window_) {
        ui::ShowWired(*window_, setup_.hooks);
        // A negative count becomes 0 before the cast; -1 would otherwise wrap to the largest
        // uint64_t.
        const uint64_t total = static_cast<uint64_t>(entries > 0 ? entries : 0);
        window_->setRange(ui::kProgressLower, ui::kProgressUpper);
        // The bar follows the entries taken up.
        meter_ = std::make_unique<ui::ProgressMeter>(
            window_.get(),
            ui::BarScale{.range = ui::kProgressUpper, .minimumMove = ui::kProgressStep}, total,
            entries, ui::MeterTexts{.itemId = setup_.itemId, .dataUnit = std::nullopt});
    }
    return {.window = window_.get(),
            .meter = meter_.get(),
            .tray = setup_.tray,
            .sound = setup_.sound,
            .changeSound = setup_.changeSound,
            .sessionEnding = setup_.sessionEnding,
            .meterCountsItems = true,
            .completion = setup_.completion};
}

} // namespace schedule
