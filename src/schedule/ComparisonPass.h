#pragma once

#include "schedule/LoggedCheckObserver.h"
#include "schedule/PassFeedback.h"
#include "schedule/ScheduledPass.h"
#include "store/Comparison.h"
#include "store/OpenForWork.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Progress;
class ProgressMeter;
class SoundPlayer;
} // namespace ui

// A kind's part in a logging pass, made from its comparison: the comparison runs into
// LoggedCheckObserver, so a scheduled pass reports the same changes in the same order as the
// standalone and component checks, and the kind gives only its log lines and totals.
namespace schedule {

// The database as the frame hands it to its kind, in the shape the open step gives every
// comparison.
store::OpenedDatabase OpenedFromPass(PassDatabase& database);

// What a logging pass shows while its comparison runs, opened once the comparison is prepared: a
// window pass's window and meter (whose Cancel stops it), a background pass's tray; the change
// sound and the end of the session in both.
class PassShow {
public:
    virtual ~PassShow() = default;
    // entries: what the comparison's prepare returned. The window and meter, if any, are the
    // show's to keep until the pass ends.
    virtual PassFeedback::Setup open(const std::string& databasePath, int64_t entries) = 0;
};

// The show of a kind's pass that needs nothing of its own: the kind's window in a window pass,
// with a bar over the entries and the item in hand in itemId; the tray in a background pass.
class WindowPassShow : public PassShow {
public:
    struct Setup {
        // The kind's window for the database, captioned and shown; none in a background pass.
        std::function<std::unique_ptr<ui::Progress>(const std::string& databasePath)> openWindow;
        int itemId = 0;
        PassTray* tray = nullptr;
        ui::SoundPlayer& sound;
        std::optional<ui::SoundRequest> changeSound;
        std::function<bool()> sessionEnding;
    };
    explicit WindowPassShow(Setup setup);
    ~WindowPassShow() override;

    PassFeedback::Setup open(const std::string& databasePath, int64_t entries) override;

private:
    Setup setup_;
    std::unique_ptr<ui::Progress> window_;
    std::unique_ptr<ui::ProgressMeter> meter_;
};

template <class Change> class ComparisonPass : public PassKind {
public:
    using Totals = std::function<std::vector<std::string>(const LoggedCounts& counts)>;

    struct Setup {
        session::Kind kind;
        store::Comparison<Change>& comparison;
        typename LoggedCheckObserver<Change>::ChangeLogger logChange;
        typename LoggedCheckObserver<Change>::ShownName shownName = {};
        Totals totals = {};
        PassShow& show;
    };

    explicit ComparisonPass(Setup setup) : setup_(std::move(setup)) {}

    session::Kind kind() const override { return setup_.kind; }
    store::Companions companions(const std::string& path) override {
        return setup_.comparison.companions(path);
    }
    int64_t prepare(PassDatabase& database) override {
        path_ = database.path;
        store::OpenedDatabase opened = OpenedFromPass(database);
        entries_ = setup_.comparison.prepare(opened);
        return entries_;
    }
    KindOutcome check(ScheduledLogEntry& entry) override {
        PassFeedback feedback(setup_.show.open(path_, entries_));
        LoggedCheckObserver<Change> observer(entry, feedback, setup_.logChange, setup_.shownName);
        setup_.comparison.compare(observer);
        const LoggedCounts& counts = feedback.counts();
        return {.changes = counts.changed,
                .totals = setup_.totals ? setup_.totals(counts) : std::vector<std::string>{},
                .cancelled = counts.cancelled,
                .sessionEnded = counts.sessionEnded};
    }

private:
    Setup setup_;
    std::string path_;
    int64_t entries_ = 0;
};

} // namespace schedule
