#pragma once

#include "platform/OrderedPipeline.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

// Whether a job of `bytes`, among `total` bytes shared out evenly between `workers`, is worth
// starting before its turn: it is at least `least` bytes and more than half a worker's share, so
// that, met late in the order, it would be worked on alone at the end while the others wait.
inline bool WorthStartingEarly(uint64_t bytes, uint64_t total, std::size_t workers,
                               uint64_t least) {
    return workers > 1 && bytes >= std::max<uint64_t>(least, total / (2 * workers)) && bytes > 0;
}

// Keeps `item` among the `most` largest items offered so far, which `kept` holds largest first
// (an item no larger than the last of a full list is not kept); sizeOf gives an item's size.
template <class Item, class SizeOf>
void KeepAmongLargest(std::vector<Item>& kept, Item item, std::size_t most, const SizeOf& sizeOf) {
    const auto size = sizeOf(item);
    if (kept.size() == most && (most == 0 || size <= sizeOf(kept.back())))
        return;
    if (kept.size() == most)
        kept.pop_back();
    const auto at = std::find_if(kept.begin(), kept.end(),
                                 [&](const Item& other) { return sizeOf(other) < size; });
    kept.insert(at, std::move(item));
}

// A few jobs of an ordered pipeline (the large files of a digest pass) done from the start by a
// thread of their own, in the order given, beside the pool that meets them later in feed order.
// Each goes to whichever comes to it first: this thread, or the worker whose job it is in feed
// order, which otherwise takes this thread's result, waiting for it while it is being made. What
// the committer takes back, and where, is the same either way.
template <class Result> class EarlyJobs {
public:
    // Does job i here; nothing when it can't be done here (the worker then does it and tells).
    using Work = std::function<std::optional<Result>(std::size_t job, const StopFlag& stop)>;

    // places[i]: where job i comes in the feed's order.
    EarlyJobs(std::vector<uint64_t> places, Work work)
        : work_(std::move(work)), places_(std::move(places)), states_(places_.size()),
          results_(places_.size()) {
        for (std::size_t i = 0; i < places_.size(); ++i)
            byPlace_.push_back(i);
        std::sort(byPlace_.begin(), byPlace_.end(),
                  [this](std::size_t a, std::size_t b) { return places_[a] < places_[b]; });
        if (!places_.empty())
            thread_ = std::thread([this] { run(); });
    }
    ~EarlyJobs() {
        withdraw();
        if (thread_.joinable())
            thread_.join();
    }
    EarlyJobs(const EarlyJobs&) = delete;
    EarlyJobs& operator=(const EarlyJobs&) = delete;

    // On the feeding thread, for each job fed, in increasing places: its early job, if it has one.
    std::optional<std::size_t> jobAt(uint64_t place) {
        while (nextByPlace_ < byPlace_.size() && places_[byPlace_[nextByPlace_]] < place)
            ++nextByPlace_;
        if (nextByPlace_ < byPlace_.size() && places_[byPlace_[nextByPlace_]] == place)
            return byPlace_[nextByPlace_];
        return std::nullopt;
    }

    // On a worker, for early job i met in feed order: the result made for it, waiting while it is
    // being made; nothing when the worker is to do the job itself (not begun, withdrawn, or the
    // pool stopped meanwhile: poolStop, seen within a moment).
    std::optional<Result> claim(std::size_t i, const StopFlag& poolStop) {
        std::unique_lock lock(mutex_);
        if (states_[i] == State::Waiting) {
            states_[i] = State::Claimed;
            return std::nullopt;
        }
        while (states_[i] == State::Running && !withdrawn_ && !poolStop.load())
            made_.wait_for(lock, std::chrono::milliseconds(5));
        if (states_[i] != State::Made || withdrawn_)
            return std::nullopt;
        states_[i] = State::Claimed;
        return std::exchange(results_[i], std::nullopt);
    }

    // Hands out nothing more; a job under way stops at its next block. For when what was done
    // early may no longer hold.
    void withdraw() {
        {
            const std::lock_guard lock(mutex_);
            withdrawn_ = true;
            stop_.store(true);
        }
        made_.notify_all();
    }

private:
    enum class State { Waiting, Running, Made, Claimed };

    void run() {
        for (std::size_t i = 0; i < places_.size(); ++i) {
            {
                const std::lock_guard lock(mutex_);
                if (withdrawn_)
                    return;
                if (states_[i] != State::Waiting)
                    continue;
                states_[i] = State::Running;
            }
            std::optional<Result> result = work_(i, stop_);
            {
                const std::lock_guard lock(mutex_);
                results_[i] = std::move(result);
                states_[i] = results_[i] ? State::Made : State::Waiting;
            }
            made_.notify_all();
        }
    }

    const Work work_;
    const std::vector<uint64_t> places_;
    std::vector<std::size_t> byPlace_; // jobs in increasing places
    std::size_t nextByPlace_ = 0;      // the feeding thread's, as it goes
    std::mutex mutex_;
    std::condition_variable made_;
    std::vector<State> states_;
    std::vector<std::optional<Result>> results_;
    bool withdrawn_ = false;
    StopFlag stop_{false};
    std::thread thread_;
};

} // namespace platform
