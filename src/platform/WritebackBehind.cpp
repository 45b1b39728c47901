#include "platform/WritebackBehind.h"

#include "platform/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>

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
    if (unasked_ >= step_) {
        start();
        unasked_ = 0;
    }
}

void WritebackBehind::dropWrittenAndStart() {
    // What the last round set writing is waited for (it had a round's time) and dropped.
    if (started_ > dropped_) {
        const auto from = static_cast<off64_t>(dropped_);
        const auto length = static_cast<off64_t>(started_ - dropped_);
        if (::sync_file_range(fd_, from, length,
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                  SYNC_FILE_RANGE_WAIT_AFTER) == 0)
            ::posix_fadvise(fd_, from, length, POSIX_FADV_DONTNEED);
        dropped_ = started_;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        return;
    const auto end = static_cast<uint64_t>(st.st_size);
    if (end > started_)
        ::sync_file_range(fd_, static_cast<off64_t>(started_), static_cast<off64_t>(end - started_),
                          SYNC_FILE_RANGE_WRITE);
    started_ = end;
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
        if (dropWritten_)
            dropWrittenAndStart();
        else
            StartWriteback(fd_);
        lock.lock();
    }
}

} // namespace platform
