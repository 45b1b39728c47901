#pragma once

#include "platform/FileError.h"
#include "ui/CheckObserver.h"
#include "ui/Progress.h"
#include "ui/ProgressMeter.h"
#include "ui/PumpPacer.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The report a check of any kind leaves for its report view: every change the comparison reports,
// in its order, formatted by the kind and built in memory; the frames store it through
// session::KindReport, so no plain copy of it reaches the disk.
namespace frames {

// How a kind writes its changes into its report.
template <class Change> struct ReportFormat {
    // The report's record of one change, its line end included.
    std::function<std::string(const Change& change)> change;
    // The record of an item that could not be read; none: such items leave no record.
    std::function<std::string(const std::string& name, const platform::FileError& error)>
        unreadable = {};
};

// What a check shows while it runs and how it is stopped: the window (the kind's own, or its
// section of the complete-system window) with the item in hand and a bar over the entries the
// comparison takes up, and the cancel state the frame polls between items.
class CheckFeedback {
public:
    // entries: what the comparison's prepare returned. itemId: the control that shows the item in
    // hand. cancelled: polled between items; true stops the comparison. barId: the bar that moves,
    // 0 for the window's own (else the section's, in a window with a bar per section).
    CheckFeedback(ui::Progress* window, int64_t entries, int itemId,
                  std::function<bool()> cancelled, int barId = 0);

    // The control that shows how many items were taken up so far; none unless given.
    void countInto(int countId) { countId_ = countId; }

    void itemTaken(const std::string& name);
    bool cancelRequested();
    // The bar full, the comparison having run to its end.
    void finished(const ui::CheckTotals& totals);

private:
    ui::Progress* window_;
    int itemId_;
    int barId_;
    int countId_ = 0;
    int64_t taken_ = 0;
    std::optional<ui::ProgressMeter> meter_;
    ui::PumpPacer itemPacer_;
    std::function<bool()> cancelled_;
    bool seenCancel_ = false;
};

// The observer the standalone and component frames hand a comparison: it asks nothing and changes
// no recorded item, writes each change with the kind's format and leaves the window to the
// feedback.
template <class Change> class ReportWriter : public ui::CheckObserver<Change> {
public:
    ReportWriter(const ReportFormat<Change>& format, CheckFeedback& feedback)
        : format_(format), feedback_(feedback) {}

    void onItem(const std::string& name) override { feedback_.itemTaken(name); }
    void onRead(uint64_t) override {}
    bool cancelRequested() override { return feedback_.cancelRequested(); }
    ui::CheckDecision onChange(const Change& change) override {
        text_ += format_.change(change);
        return ui::CheckDecision::Keep;
    }
    void onUnreadable(const std::string& name, const platform::FileError& error) override {
        if (format_.unreadable)
            text_ += format_.unreadable(name, error);
    }
    void onFinished(const ui::CheckTotals& totals) override {
        totals_ = totals;
        if (!totals.cancelled)
            feedback_.finished(totals);
    }

    const std::string& text() const { return text_; }
    const ui::CheckTotals& totals() const { return totals_; }

private:
    const ReportFormat<Change>& format_;
    CheckFeedback& feedback_;
    std::string text_;
    ui::CheckTotals totals_;
};

} // namespace frames
