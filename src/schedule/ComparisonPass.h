#pragma once

#include "schedule/LoggedCheckObserver.h"
#include "schedule/PassFeedback.h"
#include "schedule/ScheduledPass.h"
#include "store/Comparison.h"
#include "store/OpenForWork.h"
#include "ui/Completion.h"
#include "ui/Progress.h"
#include "ui/WindowShow.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class ProgressMeter;
class SoundPlayer;
} // namespace ui

// A kind's part in a logging pass, made from its comparison: the comparison runs into
// LoggedCheckObserver, so a scheduled pass reports the same changes in the same order as the
// standalone and component checks, and the kind gives only its log lines and totals, what its
// comparison shows, and the options its log or its tray needs.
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
// wired to the main window's Help and Cancel, with a bar over the entries, the item in hand in
// itemId and the kind's completion at the end; the tray in a background pass.
class WindowPassShow : public PassShow {
public:
    struct Setup {
        // The kind's window for the database, captioned, for the show to wire and show; none in
        // a background pass.
        std::function<std::unique_ptr<ui::Progress>(const std::string& databasePath)> openWindow;
        int itemId = 0;
        ui::Completion completion = {};
        ui::WindowHooks hooks = {};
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

// How a kind writes its comparison (of type Compare) into a scheduled log entry: each change's
// lines, the totals once the comparison ran, and the options its log or its tray needs.
template <class Change, class Compare> struct LogFormat {
    typename LoggedCheckObserver<Change>::ChangeLogger change;
    // The total lines, from the comparison's counts; none: the entry has no totals.
    using Totals = std::function<std::vector<std::string>(const Compare& comparison,
                                                          const LoggedCounts& counts)>;
    Totals totals = {};
    // The change lines are held until the comparison ends (see ComparisonPass::Setup).
    bool holdChangeLines = false;
    TraySteps traySteps = TraySteps::PerItem;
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
        // What the comparison shows in the pass's window, handed the window once it is open.
        ui::WindowShow* display = nullptr;
        // The change lines are held until the comparison ends, then added as one block after an
        // empty line: a Cancel leaves none of them (only the frame's mark), the end of the
        // session keeps what was found.
        bool holdChangeLines = false;
        TraySteps traySteps = TraySteps::PerItem;
    };

    explicit ComparisonPass(Setup setup) : setup_(std::move(setup)) {}
    // The kind's comparison written in its log format, display shown in the pass's window.
    template <class Compare>
    ComparisonPass(session::Kind kind, Compare& comparison,
                   const LogFormat<Change, Compare>& format, PassShow& show,
                   ui::WindowShow* display = nullptr)
        : ComparisonPass(Setup{.kind = kind,
                               .comparison = comparison,
                               .logChange = format.change,
                               .shownName = {},
                               .totals = TotalsOf(comparison, format.totals),
                               .show = show,
                               .display = display,
                               .holdChangeLines = format.holdChangeLines,
                               .traySteps = format.traySteps}) {}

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
        PassFeedback::Setup shown = setup_.show.open(path_, entries_);
        shown.traySteps = setup_.traySteps;
        const ui::ShownIn display(setup_.display, shown.window);
        PassFeedback feedback(std::move(shown));
        ScheduledLogEntry held;
        typename LoggedCheckObserver<Change>::ChangeLogger logChange = setup_.logChange;
        if (setup_.holdChangeLines)
            logChange = [this, &held](const Change& change, ScheduledLogEntry&) {
                setup_.logChange(change, held);
            };
        LoggedCheckObserver<Change> observer(entry, feedback, std::move(logChange),
                                             setup_.shownName);
        setup_.comparison.compare(observer);
        const LoggedCounts& counts = feedback.counts();
        KindOutcome outcome{.changes = counts.changed,
                            .totals =
                                setup_.totals ? setup_.totals(counts) : std::vector<std::string>{},
                            .cancelled = counts.cancelled,
                            .sessionEnded = counts.sessionEnded};
        if (setup_.holdChangeLines) {
            if (counts.cancelled && !counts.sessionEnded) {
                outcome.changes = 0; // no change line was written
            } else {
                entry.addLine({});
                entry.addBlock(held);
            }
        }
        return outcome;
    }

private:
    template <class Compare>
    static Totals TotalsOf(const Compare& comparison,
                           const typename LogFormat<Change, Compare>::Totals& totals) {
        if (!totals)
            return {};
        return [&comparison, totals](const LoggedCounts& counts) {
            return totals(comparison, counts);
        };
    }

    Setup setup_;
    std::string path_;
    int64_t entries_ = 0;
};

} // namespace schedule
