/*
 * Passes blocks from a filling thread to a sink thread through a ring of slots. The filler
 * alternates next() and hand(), then calls finish(), while run() takes the blocks in order. The
 * counters handed_ and done_, under one mutex, tell which slots are full, and a stored exception
 * ends the filler's waits.
 */
#include "platform/SinkBeside.h"

#include <utility>

namespace platform {

SinkBeside::SinkBeside(Sink sink, uint8_t* room, size_t slotSize, size_t slots)
    : sink_(std::move(sink)), room_(room), slotSize_(slotSize), sizes_(slots) {
    thread_ = std::thread([this] { run(); });
}

SinkBeside::~SinkBeside() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    handedOver_.notify_one();
    thread_.join();
}

uint8_t* SinkBeside::next() {
    std::unique_lock lock(mutex_);
    // With 4 slots, handed_ 6 and done_ 2 the ring is full; once done_ is 3, slot 6 % 4 = 2 is
    // free.
    consumed_.wait(lock, [this] { return failure_ || handed_ - done_ < sizes_.size(); });
    rethrowFailure();
    return room_ + (handed_ % sizes_.size()) * slotSize_;
}

void SinkBeside::hand(size_t size) {
    {
        const std::lock_guard lock(mutex_);
        sizes_[handed_ % sizes_.size()] = size;
        ++handed_;
    }
    handedOver_.notify_one();
}

void SinkBeside::finish() {
    std::unique_lock lock(mutex_);
    consumed_.wait(lock, [this] { return failure_ || done_ == handed_; });
    rethrowFailure();
}

void SinkBeside::rethrowFailure() {
    if (failure_)
        std::rethrow_exception(failure_);
}

void SinkBeside::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        handedOver_.wait(lock, [this] { return stopping_ || done_ < handed_; });
        if (stopping_)
            return;
        const size_t slot = done_ % sizes_.size();
        const size_t size = sizes_[slot];
        // The filler can go on while the sink works; done_ doesn't count this block yet, so next()
        // can't give out its slot.
        lock.unlock();
        try {
            sink_(room_ + slot * slotSize_, size);
        } catch (...) {
            lock.lock();
            failure_ = std::current_exception();
            consumed_.notify_one();
            return;
        }
        lock.lock();
        ++done_;
        consumed_.notify_one();
    }
}

} // namespace platform
