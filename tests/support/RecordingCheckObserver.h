#pragma once

#include "ui/CheckObserver.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// The name a change reports: its item's path, the subject of a kind whose changes name more
// than an item (a stream of a file), or the name of an item that is no file (a service).
template <class Change> std::string ChangedName(const Change& change) {
    if constexpr (requires { change.path; })
        return change.path;
    else if constexpr (requires { change.subject; })
        return change.subject;
    else
        return change.name;
}

// Keeps what a checker reported, in order, as "item NAME", "change NAME", "unreadable NAME CAUSE"
// and "finished", answers each change from a queue (Keep when it is empty) and asks to stop once
// the item named in cancelAt is taken up.
template <class Change> class RecordingCheckObserver : public ui::CheckObserver<Change> {
public:
    void onItem(const std::string& name) override {
        events.push_back("item " + name);
        cancelling = cancelling || name == cancelAt;
    }
    void onRead(uint64_t) override {}
    bool cancelRequested() override { return cancelling; }
    ui::CheckDecision onChange(const Change& change) override {
        events.push_back("change " + ChangedName(change));
        changes.push_back(change);
        if (decisions.empty())
            return ui::CheckDecision::Keep;
        const ui::CheckDecision decision = decisions.front();
        decisions.pop_front();
        return decision;
    }
    void onUnreadable(const std::string& name, const platform::FileError& error) override {
        events.push_back("unreadable " + name + " " + error.causeName());
    }
    void onFinished(const ui::CheckTotals& reported) override {
        events.push_back("finished");
        totals = reported;
    }

    std::vector<std::string> events;
    std::vector<Change> changes;
    ui::CheckTotals totals;
    std::deque<ui::CheckDecision> decisions;
    std::string cancelAt;
    bool cancelling = false;
};

// Hands a checker that owns its observer one that reports to an observer the test keeps.
template <class Change> using ForwardingCheckObserver = ui::ForwardingCheckObserver<Change>;

} // namespace testsupport
