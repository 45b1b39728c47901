#pragma once

#include "platform/BlockPool.h"
#include "platform/FileError.h"
#include "platform/UniqueFd.h"
#include "platform/WritebackBehind.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// Writes buffers into a file on a thread of its own, in the order they are handed over, so that
// the thread that fills them goes on while the system copies them in; each buffer's room goes
// back to its pool once it is written, and a file handed over is closed. The first write that fails
// stops the writing: what was handed over after it is dropped until the failure is taken. The
// descriptor and the writeback must outlive the object; nothing else may use the descriptor while a
// write is on its way (wait() first).
class AppendBehind {
public:
    AppendBehind(int fd, std::string path, WritebackBehind& writeback)
        : fd_(fd), path_(std::move(path)), writeback_(writeback) {}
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
    // Hands over pieces to be written end to end from offset. Returns at once; the thread is
    // started at the first call.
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
    };
    void run();
    void writeBatch(Batch& batch);

    const int fd_;
    const std::string path_;
    WritebackBehind& writeback_;
    mutable std::mutex mutex_;
    std::condition_variable handedOver_;
    std::condition_variable written_;
    std::deque<Batch> batches_;
    bool writing_ = false; // the thread holds a batch
    bool ending_ = false;
    uint64_t writtenTo_ = 0;
    std::optional<Failure> failure_;
    std::thread thread_;
};

} // namespace platform
