/*
 * Runs two background helpers for one descriptor, driven by the byte counts the appending thread
 * reports. ask() raises a flag under the mutex and wakes the helper; serve() lowers it and does
 * the work with the mutex released, so asking never waits for the disk.
 */
#include "platform/WritebackBehind.h"

#include "platform/SafeFile.h"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

WritebackBehind::~WritebackBehind() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    // A helper in the middle of its work finishes it before the join returns, so destruction can
    // wait for a sync.
    for (Helper* helper : {&rounds_, &starts_}) {
        helper->asked.notify_one();
        if (helper->thread.joinable())
            helper->thread.join();
    }
}

void WritebackBehind::start() {
    ask(rounds_);
}

void WritebackBehind::wrote(uint64_t bytes) {
    unstarted_ += bytes;
    if (unstarted_ >= kStartStep) {
        ask(starts_);
        // The excess is dropped, not carried over: one 5 MiB call asks once.
        unstarted_ = 0;
    }
    unasked_ += bytes;
    if (unasked_ >= step_) {
        start();
        unasked_ = 0;
    }
}

void WritebackBehind::ask(Helper& helper) {
    {
        const std::lock_guard lock(mutex_);
        helper.pending = true;
        if (!helper.thread.joinable())
            helper.thread = std::thread([this, &helper] { serve(helper); });
    }
    helper.asked.notify_one();
}

void WritebackBehind::serve(Helper& helper) {
    std::unique_lock lock(mutex_);
    for (;;) {
        helper.asked.wait(lock, [&] { return helper.pending || ending_; });
        // What is still asked for at the end is left to the sync that ends the writing.
        if (ending_)
            return;
        // Cleared before the work, so an ask arriving meanwhile leads to another pass.
        helper.pending = false;
        lock.unlock();
        (this->*helper.work)();
        lock.lock();
    }
}

void WritebackBehind::startWriting() {
    StartWriteback(fd_);
}

void WritebackBehind::round() {
    if (!reopened_) {
        // Set before the attempt, so a failed open isn't retried each round.
        reopened_ = true;
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        syncFd_ = UniqueFd(::open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    }
    if (!syncFd_) {
        StartWriteback(fd_);
        return;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        return;
    // Taken before the sync, so bytes appended during it stay for a later round.
    const auto end = static_cast<uint64_t>(st.st_size);
    // A failure is left to the owner's sync, which hears of it too.
    if (::fdatasync(syncFd_.get()) != 0 || !dropWritten_ || end <= dropped_)
        return;
    ::posix_fadvise(fd_, static_cast<off_t>(dropped_), static_cast<off_t>(end - dropped_),
                    POSIX_FADV_DONTNEED);
    dropped_ = end;
}

} // namespace platform
