#pragma once

#include "platform/UniqueFd.h"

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
// How much is appended between two starts of its writing, so that the disk writes while a round
// waits for its sync, rather than only at the next.
inline constexpr uint64_t kStartStep = uint64_t(2) << 20;

// Makes what a file being appended to holds durable behind the appending, on a thread of its own:
// each round syncs the file's data, so the disk writes it while the next bytes are made, and the
// disk's own cache is emptied round by round rather than all at the sync that ends the writing
// (a disk that caches writes takes that sync's time in proportion to what it holds). The rounds
// sync through an open file of their own: a write-back failure is told once to each open file, so
// the owner's sync still hears of one that a round met. Where the file can't be opened again, a
// round only sets the disk writing (StartWriteback). The thread waits on the disk, which the thread
// appending should not: it has the next bytes to write. Asking again while a round is under way
// asks for one more round, not one per ask. The starts between rounds are made on a second thread
// of their own: a start does not wait for the disk, but the file system does the work of it there
// and then (placing the blocks, building the requests), which the thread appending would otherwise
// pay for every kStartStep. The file's descriptor must outlive the object.
class WritebackBehind {
public:
    // With dropWritten, what a round has made durable leaves the page cache then, for a file
    // written once and read rarely: a long append holds little of the cache, and the pages it
    // frees serve its next bytes. Its rounds are kDropStep apart, so the pages a long append goes
    // through are few and stay in use.
    explicit WritebackBehind(int fd, bool dropWritten = false)
        : fd_(fd), dropWritten_(dropWritten), step_(dropWritten ? kDropStep : kWritebackStep) {}
    ~WritebackBehind();
    WritebackBehind(const WritebackBehind&) = delete;
    WritebackBehind& operator=(const WritebackBehind&) = delete;

    // Returns at once; the thread is started at the first ask.
    void start();
    // Counts bytes appended, asking once a step of them has gone in since the last ask, and
    // asking for the disk to be set writing them every kStartStep (StartWriteback, on the second
    // thread). Returns at once. From one thread at a time.
    void wrote(uint64_t bytes);

private:
    using Work = void (WritebackBehind::*)();
    // One of the two threads: its work, whether it is asked for, the thread once started.
    struct Helper {
        explicit Helper(Work work) : work(work) {}
        const Work work;
        std::condition_variable asked;
        bool pending = false;
        std::thread thread;
    };
    // Asks helper for its work once more, starting its thread at the first ask.
    void ask(Helper& helper);
    // On helper's thread: does its work each time it is asked, until the object ends.
    void serve(Helper& helper);
    void round();
    void startWriting();

    const int fd_;
    const bool dropWritten_;
    const uint64_t step_; // bytes counted by wrote() between asks
    // On the rounds' thread: the file open again for their syncs, and what has left the cache.
    UniqueFd syncFd_;
    bool reopened_ = false;
    uint64_t dropped_ = 0;
    std::mutex mutex_; // guards the helpers' pending and threads, and ending_
    bool ending_ = false;
    uint64_t unasked_ = 0;   // appended since the last ask
    uint64_t unstarted_ = 0; // appended since the disk was last set writing
    Helper rounds_{&WritebackBehind::round};
    Helper starts_{&WritebackBehind::startWriting};
};

} // namespace platform
