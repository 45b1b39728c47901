#pragma once

#include "ui/CheckObserver.h"
#include "ui/Completion.h"
#include "ui/SoundPlayer.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace ui {
class Progress;
class ProgressMeter;
} // namespace ui

namespace schedule {

class PassTray;

// The counts of a logging pass. The item that Cancel (or the end of the session) interrupted was
// not compared, so it counts as unchecked, never as checked and unchanged.
struct LoggedCounts {
    int64_t checked = 0;
    int64_t unchecked = 0;
    int64_t changed = 0;
    int64_t unchanged = 0;
    bool cancelled = false;
    bool sessionEnded = false;
};

// What the tray's bar steps for: each item the comparison takes up, or each of its stored
// entries, for a kind whose items are not its stored entries (so the bar still ends full).
enum class TraySteps { PerItem, PerStoredEntry };

// What a logging pass shows while it runs, whatever the kind: the progress window of a window
// pass, whose Cancel stops it and which ends with the kind's completion when the comparison runs
// through; the tray's bar and alert in a background pass; the change sound, once a pass. The end
// of the session stops either between reads.
class PassFeedback {
public:
    struct Setup {
        ui::Progress* window = nullptr; // with its meter; none in a background pass
        ui::ProgressMeter* meter = nullptr;
        PassTray* tray = nullptr;
        ui::SoundPlayer& sound;
        std::optional<ui::SoundRequest> changeSound;
        std::function<bool()> sessionEnding;
        // The meter counts items taken up rather than bytes read (a kind that reads no contents).
        bool meterCountsItems = false;
        ui::Completion completion = {};
        TraySteps traySteps = TraySteps::PerItem;
    };
    explicit PassFeedback(Setup setup) : setup_(std::move(setup)) {}

    void itemTaken(const std::string& name, const std::string& shown);
    void storedEntryTaken();
    void read(uint64_t bytesOfItem);
    bool cancelRequested();
    void changeFound();
    void unreadable() { ++counts_.unchecked; }
    void finished(const ui::CheckTotals& totals);

    const LoggedCounts& counts() const { return counts_; }

private:
    Setup setup_;
    LoggedCounts counts_;
    int64_t taken_ = 0;
    uint64_t chunksOfItem_ = 0;
    bool soundPlayed_ = false;
};

} // namespace schedule
