#include "platform/WritebackBehind.h"

#include "platform/SafeFile.h"

namespace platform {

WritebackBehind::~WritebackBehind() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    asked_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

void WritebackBehind::start() {
    {
        const std::lock_guard lock(mutex_);
        pending_ = true;
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
    }
    asked_.notify_one();
}

void WritebackBehind::wrote(uint64_t bytes) {
    unasked_ += bytes;
    if (unasked_ >= kWritebackStep) {
        start();
        unasked_ = 0;
    }
}

void WritebackBehind::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        asked_.wait(lock, [this] { return pending_ || ending_; });
        // What is still asked for at the end is left to the sync that ends the writing.
        if (ending_)
            return;
        pending_ = false;
        lock.unlock();
        StartWriteback(fd_);
        lock.lock();
    }
}

} // namespace platform
