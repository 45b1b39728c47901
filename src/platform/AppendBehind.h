#pragma once

#include "platform/BlockPool.h"
#include "platform/FileError.h"
#include "platform/UniqueFd.h"
#include "platform/WritebackBehind.h"

#include <condition_variable>
#include <cstdint>
#include <algorithm>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// The most threads an AppendBehind writes on at once.
inline constexpr std::size_t kAppendWriters = 3;

// Writes buffers into a file behind the thread that fills them, which goes on while the system
// copies them in; each buffer's room goes back to its pool once it is written, and a file handed
// over is closed. Each handing-over names its offset, so when the next is handed over before the
// last is written, a thread of its own writes it beside, up to `writers` threads: the system copies
// one file's pages in for one thread at a time, and a thread that waits for a processor (beside
// busy programs) holds up everything handed over behind it, while one of several that waits only
// holds up its own bytes. What counts as written are the handings-over written whole in a row
// from the first. The first write that fails stops the writing: what was handed over after it is
// dropped until the failure is taken. The descriptor and the writeback must outlive the object;
// nothing else may write the descriptor while a write is on its way (wait() first).
class AppendBehind {
public:
    AppendBehind(int fd, std::string path, WritebackBehind& writeback,
                 std::size_t writers = kAppendWriters)
        : fd_(fd), path_(std::move(path)), writeback_(writeback),
          mostWriters_(std::max<std::size_t>(writers, 1)) {}
    // Drops what is not written yet.
    ~AppendBehind();
    AppendBehind(const AppendBehind&) = delete;
    AppendBehind& operator=(const AppendBehind&) = delete;

    // What is written: a buffer's bytes, or the first fileLength bytes of another file.
    struct Piece {
        PooledBuffer buffer;
        UniqueFd file;
        uint64_t fileLength = 0;

        uint64_t size() const { return file ? fileLength : buffer.size(); }
    };
    // Hands over pieces to be written end to end from offset. Returns at once; a thread is
    // started when none is free and fewer than `writers` are.
    void write(uint64_t offset, std::vector<Piece> pieces);
    // Waits until everything handed over is written, or dropped after a failure.
    void wait();
    // Where the bytes written in a row from the first offset end.
    uint64_t writtenTo() const;

    struct Failure {
        FileError error;
        uint64_t reached = 0; // the bytes before it are written
    };
    // The failure, once a write failed, after what was handed over behind it has been dropped;
    // taking it ends it, and the writing goes on with what is handed over next.
    std::optional<Failure> takeFailure();

private:
    struct Batch {
        uint64_t offset = 0;
        std::vector<Piece> pieces;
        uint64_t sequence = 0; // in the order handed over
        uint64_t written = 0;  // the bytes written in a row from offset
    };
    // How a batch ended: where it ends, and whether it is written whole.
    struct Ended {
        uint64_t end = 0;
        bool whole = false;
    };
    void run();
    // Writes the batch and gives its pieces' room back; its failure, if it had one.
    std::optional<Failure> writeBatch(Batch& batch);
    // Under the lock: the batch of that sequence number has ended; writtenTo_ follows the batches
    // ended in a row.
    void ended(uint64_t sequence, Ended how);
    bool idle() const { return batches_.empty() && writing_ == 0; }

    const int fd_;
    const std::string path_;
    WritebackBehind& writeback_;
    const std::size_t mostWriters_;
    mutable std::mutex mutex_;
    std::condition_variable handedOver_;
    std::condition_variable written_;
    std::deque<Batch> batches_;
    std::size_t writing_ = 0; // batches the threads hold
    std::size_t free_ = 0;    // threads waiting for a batch
    bool ending_ = false;
    uint64_t handedOverCount_ = 0; // the next batch's sequence number
    uint64_t endedInRow_ = 0;      // batches ended in a row from the first
    std::map<uint64_t, Ended> endedAhead_;
    bool broken_ = false; // a batch ended in the row was not written whole
    uint64_t writtenTo_ = 0;
    std::optional<Failure> failure_;
    uint64_t failedSequence_ = 0;
    std::vector<std::thread> threads_;
};

} // namespace platform
