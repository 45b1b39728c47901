#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace platform {

// How much a long write appends between two asks: the disk keeps writing behind it, so the sync
// that ends it finds little left.
inline constexpr uint64_t kWritebackStep = uint64_t(64) << 20;
// The same for a file whose written pages leave the cache (WritebackBehind's dropWritten).
inline constexpr uint64_t kDropStep = uint64_t(16) << 20;

// Sets the disk writing what a file being appended to holds (StartWriteback) on a thread of its
// own. Starting the writing waits while the disk's queue is full, which the thread appending
// should not: it has the next bytes to write. Asking again while the writing is being started
// asks for one more round, not one per ask. The file's descriptor must outlive the object.
class WritebackBehind {
public:
    // With dropWritten, what the disk has written by the next round leaves the page cache then,
    // for a file written once and read rarely: a long append holds little of the cache, and the
    // pages it frees serve its next bytes. Its rounds are kDropStep apart, so the pages a long
    // append goes through are few and stay in use.
    explicit WritebackBehind(int fd, bool dropWritten = false)
        : fd_(fd), dropWritten_(dropWritten), step_(dropWritten ? kDropStep : kWritebackStep) {}
    ~WritebackBehind();
    WritebackBehind(const WritebackBehind&) = delete;
    WritebackBehind& operator=(const WritebackBehind&) = delete;

    // Returns at once; the thread is started at the first ask.
    void start();
    // Counts bytes appended, asking once a step of them has gone in since the last ask. From one
    // thread at a time.
    void wrote(uint64_t bytes);

private:
    void run();
    void dropWrittenAndStart();

    const int fd_;
    const bool dropWritten_;
    const uint64_t step_; // bytes counted by wrote() between asks
    // On the thread: where the last round set the disk writing up to, and what has left the cache.
    uint64_t started_ = 0;
    uint64_t dropped_ = 0;
    std::mutex mutex_;
    std::condition_variable asked_;
    bool pending_ = false;
    bool ending_ = false;
    uint64_t unasked_ = 0; // appended since the last ask
    std::thread thread_;
};

} // namespace platform
