#include "platform/AppendBehind.h"

#include "platform/SafeFile.h"

#include <cerrno>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>

namespace platform {

AppendBehind::~AppendBehind() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    handedOver_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

void AppendBehind::write(uint64_t offset, std::vector<Piece> pieces) {
    {
        const std::lock_guard lock(mutex_);
        batches_.push_back({offset, std::move(pieces)});
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
    }
    handedOver_.notify_one();
}

void AppendBehind::wait() {
    std::unique_lock lock(mutex_);
    written_.wait(lock, [this] { return batches_.empty() && !writing_; });
}

uint64_t AppendBehind::writtenTo() const {
    const std::lock_guard lock(mutex_);
    return writtenTo_;
}

std::optional<AppendBehind::Failure> AppendBehind::takeFailure() {
    std::unique_lock lock(mutex_);
    if (!failure_)
        return std::nullopt;
    written_.wait(lock, [this] { return batches_.empty() && !writing_; });
    return std::exchange(failure_, std::nullopt);
}

void AppendBehind::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        handedOver_.wait(lock, [this] { return !batches_.empty() || ending_; });
        if (ending_)
            return;
        Batch batch = std::move(batches_.front());
        batches_.pop_front();
        if (failure_) { // dropped until the failure is taken
            lock.unlock();
            batch.pieces.clear();
            lock.lock();
            written_.notify_all();
            continue;
        }
        writing_ = true;
        lock.unlock();
        writeBatch(batch);
        lock.lock();
        writing_ = false;
        written_.notify_all();
    }
}

void AppendBehind::writeBatch(Batch& batch) {
    std::vector<iovec> buffers;
    uint64_t bytes = 0;
    std::optional<Failure> failure;
    try {
        if (::lseek(fd_, static_cast<off_t>(batch.offset), SEEK_SET) < 0)
            ThrowFileError(errno, path_);
        // Buffers side by side go in one write, a file's bytes through the kernel's copy.
        for (const Piece& piece : batch.pieces) {
            bytes += piece.size();
            if (!piece.file) {
                const std::vector<iovec> its = piece.buffer.pieces();
                buffers.insert(buffers.end(), its.begin(), its.end());
                continue;
            }
            WriteAllPieces(fd_, buffers, path_);
            buffers.clear();
            CopyFileRange(piece.file.get(), 0, piece.fileLength, fd_, path_, path_);
        }
        WriteAllPieces(fd_, buffers, path_);
    } catch (const FileError& error) {
        const off_t reached = ::lseek(fd_, 0, SEEK_CUR);
        failure = Failure{error, reached < 0 ? batch.offset : static_cast<uint64_t>(reached)};
    }
    // The room goes back before the lock is taken: the pool has a lock of its own.
    batch.pieces.clear();
    if (!failure)
        writeback_.wrote(bytes);
    const std::lock_guard lock(mutex_);
    if (failure)
        failure_ = std::move(failure);
    else
        writtenTo_ = batch.offset + bytes;
}

} // namespace platform
