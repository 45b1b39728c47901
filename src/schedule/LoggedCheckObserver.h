#pragma once

#include "platform/FileError.h"
#include "schedule/PassFeedback.h"
#include "schedule/ScheduledLogEntry.h"
#include "ui/CheckObserver.h"

#include <functional>
#include <string>

namespace schedule {

// The observer of every logging pass: it asks nothing and changes no recorded item. Each change
// goes to the entry in the lines its kind writes (the kind also does what the settings ask for
// it, such as restoring a changed file), an item that could not be read gets the "Couldn't check"
// lines, and the feedback counts, shows and sounds as the pass runs.
template <class Change> class LoggedCheckObserver : public ui::CheckObserver<Change> {
public:
    using ChangeLogger = std::function<void(const Change& change, ScheduledLogEntry& entry)>;
    // shownName gives the window's text for an item (the name itself when empty).
    using ShownName = std::function<std::string(const std::string& name)>;

    LoggedCheckObserver(ScheduledLogEntry& entry, PassFeedback& feedback, ChangeLogger logChange,
                        ShownName shownName = {})
        : entry_(entry), feedback_(feedback), logChange_(std::move(logChange)),
          shownName_(std::move(shownName)) {}

    void onItem(const std::string& name) override {
        feedback_.itemTaken(name, shownName_ ? shownName_(name) : name);
    }
    void onRead(uint64_t bytesRead) override { feedback_.read(bytesRead); }
    bool cancelRequested() override { return feedback_.cancelRequested(); }
    ui::CheckDecision onChange(const Change& change) override {
        feedback_.changeFound();
        logChange_(change, entry_);
        return ui::CheckDecision::Keep;
    }
    void onUnreadable(const std::string& name, const platform::FileError& error) override {
        entry_.addCouldntCheck(name, error.causeName());
        feedback_.unreadable();
    }
    void onStoredEntry() override { feedback_.storedEntryTaken(); }
    void onFinished(const ui::CheckTotals& totals) override { feedback_.finished(totals); }

private:
    ScheduledLogEntry& entry_;
    PassFeedback& feedback_;
    ChangeLogger logChange_;
    ShownName shownName_;
};

} // namespace schedule
