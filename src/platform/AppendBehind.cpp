/*
 * Batches wait in one queue under one mutex; threads started on demand take them from its front
 * and write them with the lock released. They can therefore end out of order, and each batch's
 * sequence number is used to put the ends back in order before writtenTo_ moves. One condition
 * variable wakes the writers, the other the callers that wait for the queue to be empty and no
 * batch to be held.
 */
#include "platform/AppendBehind.h"

#include "platform/SafeFile.h"

#include <utility>

namespace platform {

// A batch already being written is finished before its thread sees ending_. The lock is released
// before the joins because the threads need it to leave.
AppendBehind::~AppendBehind() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    handedOver_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void AppendBehind::write(uint64_t offset, std::vector<Piece> pieces) {
    {
        const std::lock_guard lock(mutex_);
        batches_.push_back({offset, std::move(pieces), handedOverCount_++});
        // A woken thread still counts as free until it has the lock again, so free_ is compared
        // with the queue's length: one free thread and two queued batches start a second thread.
        if (free_ < batches_.size() && threads_.size() < mostWriters_)
            threads_.emplace_back([this] { run(); });
    }
    handedOver_.notify_one();
}

void AppendBehind::wait() {
    std::unique_lock lock(mutex_);
    written_.wait(lock, [this] { return idle(); });
}

uint64_t AppendBehind::writtenTo() const {
    const std::lock_guard lock(mutex_);
    return writtenTo_;
}

std::optional<AppendBehind::Failure> AppendBehind::takeFailure() {
    std::unique_lock lock(mutex_);
    if (!failure_)
        return std::nullopt;
    // While this waits, a batch handed over earlier may still fail and replace failure_.
    written_.wait(lock, [this] { return idle(); });
    broken_ = false;
    return std::exchange(failure_, std::nullopt);
}

void AppendBehind::ended(uint64_t sequence, Ended how) {
    // If batch 2 ends before 1, it stays in the map; when 1 ends, the loop passes both and
    // writtenTo_ becomes the end of 2. Had 1 failed, writtenTo_ would stay at the end of 0.
    endedAhead_.emplace(sequence, how);
    for (auto next = endedAhead_.begin();
         next != endedAhead_.end() && next->first == endedInRow_;
         next = endedAhead_.erase(next), ++endedInRow_) {
        broken_ = broken_ || !next->second.whole;
        if (!broken_)
            writtenTo_ = next->second.end;
    }
}

void AppendBehind::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++free_;
        handedOver_.wait(lock, [this] { return !batches_.empty() || ending_; });
        --free_;
        if (ending_)
            return;
        Batch batch = std::move(batches_.front());
        batches_.pop_front();
        if (failure_) { // dropped until the failure is taken
            // Counted as held so that idle() stays false while the room goes back without the
            // lock.
            ++writing_;
            lock.unlock();
            batch.pieces.clear();
            lock.lock();
            --writing_;
            // A dropped batch ends too: a missing sequence number would stop endedInRow_ for good.
            ended(batch.sequence, {batch.offset, false});
            written_.notify_all();
            continue;
        }
        ++writing_;
        lock.unlock();
        std::optional<Failure> failure = writeBatch(batch);
        // The room went back before the lock is taken: the pool has a lock of its own.
        lock.lock();
        --writing_;
        // With several writers, 5 may fail before 4 does; the failure of the batch handed over
        // first is the one kept.
        if (failure && (!failure_ || batch.sequence < failedSequence_)) {
            failedSequence_ = batch.sequence;
            failure_ = std::move(failure);
        }
        if (!failure)
            writeback_.wrote(batch.written); // one thread at a time: under the lock
        ended(batch.sequence, {batch.offset + batch.written, !failure});
        written_.notify_all();
    }
}

std::optional<AppendBehind::Failure> AppendBehind::writeBatch(Batch& batch) {
    std::vector<iovec> buffers;
    uint64_t at = batch.offset;
    std::optional<Failure> failure;
    try {
        // Buffers side by side go in one write, a file's bytes through the kernel's copy.
        for (const Piece& piece : batch.pieces) {
            if (!piece.file) {
                const std::vector<iovec> its = piece.buffer.pieces();
                buffers.insert(buffers.end(), its.begin(), its.end());
                continue;
            }
            // The buffers gathered so far go first, so that `at` stands where the file's bytes
            // belong.
            WriteAllPiecesAt(fd_, buffers, at, path_);
            buffers.clear();
            CopyFileRangeAt(piece.file.get(), 0, piece.fileLength, fd_, at, path_, path_);
        }
        WriteAllPiecesAt(fd_, buffers, at, path_);
    } catch (const FileError& error) {
        failure = Failure{error, at};
    }
    batch.pieces.clear();
    batch.written = at - batch.offset;
    return failure;
}

} // namespace platform
