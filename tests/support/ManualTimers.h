#pragma once

#include "ui/Timers.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>

namespace testsupport {

// Numbered timers on a clock the test moves: advance() fires every timer whose period has come,
// in the order of their due times, through the handler the owner would have received.
class ManualTimers : public ui::Timers {
public:
    std::function<void(int id)> onFire;

    // A period of 0 fires every millisecond, as the Qt timers of the program do.
    void arm(int id, int64_t ms) override { running_[id] = {ms, now_ + std::max<int64_t>(ms, 1)}; }
    void kill(int id) override { running_.erase(id); }

    bool isRunning(int id) const { return running_.count(id) != 0; }
    int64_t periodOf(int id) const { return running_.count(id) ? running_.at(id).period : -1; }
    int64_t now() const { return now_; }

    void advance(int64_t ms) {
        const int64_t until = now_ + ms;
        for (;;) {
            int due = 0;
            int64_t dueAt = until + 1;
            for (const auto& [id, timer] : running_)
                if (timer.next < dueAt) {
                    due = id;
                    dueAt = timer.next;
                }
            if (dueAt > until)
                break;
            now_ = dueAt;
            Timer& timer = running_[due];
            timer.next = now_ + std::max<int64_t>(timer.period, 1);
            if (onFire)
                onFire(due);
        }
        now_ = until;
    }

private:
    struct Timer {
        int64_t period = 0;
        int64_t next = 0;
    };
    std::map<int, Timer> running_;
    int64_t now_ = 0;
};

} // namespace testsupport
