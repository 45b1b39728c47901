#include "platform/OrderedPipeline.h"

#include <algorithm>
#include <unistd.h>

namespace platform {

namespace {

std::size_t ChosenWorkerCount(std::size_t requested) {
    return requested > 0 ? requested : OnlineWorkerCount();
}

// Enough jobs ahead that no worker waits on a committer busy with a large copy, few enough that
// descriptors held open stay far below any descriptor limit.
std::size_t ChosenSlotCount(std::size_t requested, std::size_t workers) {
    return requested > 0 ? requested : std::max<std::size_t>(8, 4 * workers);
}

} // namespace

std::size_t OnlineWorkerCount() {
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<std::size_t>(online) : 1;
}

OrderedPipelineCore::OrderedPipelineCore(PipelineLimits limits)
    : workerCount_(ChosenWorkerCount(limits.workers)),
      slotCount_(ChosenSlotCount(limits.maxInFlight, workerCount_)), finished_(slotCount_, 0) {}

OrderedPipelineCore::~OrderedPipelineCore() {
    stopAndJoin();
}

void OrderedPipelineCore::startWorkers() {
    threads_.reserve(workerCount_);
    for (std::size_t i = 0; i < workerCount_; ++i)
        threads_.emplace_back([this] { workerLoop(); });
}

void OrderedPipelineCore::stopAndJoin() {
    stop();
    for (std::thread& thread : threads_)
        thread.join();
    threads_.clear();
}

std::size_t OrderedPipelineCore::inFlight() const {
    const std::lock_guard lock(mutex_);
    return fed_ - taken_;
}

bool OrderedPipelineCore::full() const {
    const std::lock_guard lock(mutex_);
    return fed_ - taken_ >= slotCount_;
}

bool OrderedPipelineCore::done() const {
    const std::lock_guard lock(mutex_);
    return stop_.load() || (closed_ && taken_ == fed_);
}

void OrderedPipelineCore::close() {
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
    }
    slotFinished_.notify_all();
}

void OrderedPipelineCore::stop() {
    {
        const std::lock_guard lock(mutex_);
        stop_.store(true);
    }
    workAvailable_.notify_all();
    slotFinished_.notify_all();
    roomFreed_.notify_all();
}

std::optional<std::size_t> OrderedPipelineCore::reserveSlot() {
    std::unique_lock lock(mutex_);
    roomFreed_.wait(lock, [this] { return stop_.load() || closed_ || fed_ - taken_ < slotCount_; });
    if (stop_.load() || closed_)
        return std::nullopt;
    return fed_ % slotCount_;
}

void OrderedPipelineCore::publishSlot() {
    {
        const std::lock_guard lock(mutex_);
        ++fed_;
    }
    workAvailable_.notify_one();
}

std::optional<std::size_t> OrderedPipelineCore::waitOldest(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    const auto ready = [this] {
        return stop_.load() || (closed_ && taken_ == fed_) ||
               (taken_ < fed_ && finished_[taken_ % slotCount_]);
    };
    if (!slotFinished_.wait_for(lock, wait, ready) || stop_.load() || taken_ == fed_)
        return std::nullopt;
    return taken_ % slotCount_;
}

void OrderedPipelineCore::releaseOldest() {
    {
        const std::lock_guard lock(mutex_);
        finished_[taken_ % slotCount_] = 0;
        ++taken_;
    }
    roomFreed_.notify_one();
}

void OrderedPipelineCore::workerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        workAvailable_.wait(lock, [this] { return stop_.load() || started_ < fed_; });
        if (stop_.load())
            return;
        const std::size_t slot = started_++ % slotCount_;
        lock.unlock();
        runSlot(slot, stop_);
        lock.lock();
        finished_[slot] = 1;
        // Only the oldest slot's finishing can end the committer's wait; a wake-up for a later
        // one is cheap and keeps the rule simple.
        slotFinished_.notify_all();
    }
}

} // namespace platform
