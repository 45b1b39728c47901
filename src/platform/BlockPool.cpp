/*
 * The pool cuts one stretch of memory into equal blocks and hands out runs of them, which a
 * PooledBuffer keeps as iovecs and fills in order. Taking and giving back go through the pool's
 * mutex, while filling a buffer takes no lock, so a buffer is for one thread at a time. A count
 * per block decides when it returns to the free list.
 */
#include "platform/BlockPool.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace platform {

// The source is left without pool or runs; otherwise both destructors would give the same runs
// back and the blocks' counts would drop twice.
PooledBuffer::PooledBuffer(PooledBuffer&& other) noexcept
    : pool_(std::exchange(other.pool_, nullptr)), runs_(std::move(other.runs_)),
      capacity_(std::exchange(other.capacity_, 0)), size_(std::exchange(other.size_, 0)),
      fillRun_(std::exchange(other.fillRun_, 0)), fillOffset_(std::exchange(other.fillOffset_, 0)) {
    other.runs_.clear();
}

PooledBuffer& PooledBuffer::operator=(PooledBuffer&& other) noexcept {
    if (this != &other) {
        giveBack();
        pool_ = std::exchange(other.pool_, nullptr);
        runs_ = std::move(other.runs_);
        other.runs_.clear();
        capacity_ = std::exchange(other.capacity_, 0);
        size_ = std::exchange(other.size_, 0);
        fillRun_ = std::exchange(other.fillRun_, 0);
        fillOffset_ = std::exchange(other.fillOffset_, 0);
    }
    return *this;
}

bool PooledBuffer::append(const uint8_t* data, size_t size) {
    // size_ never exceeds capacity_, so the subtraction cannot wrap, as adding size to size_
    // could.
    if (size > capacity_ - size_)
        return false;
    while (size > 0) {
        // One append may cross runs: with 100 bytes left in this run, 150 bytes go in as 100 and
        // then 50.
        const std::span<uint8_t> room = nextRoom();
        const size_t now = std::min(size, room.size());
        std::memcpy(room.data(), data, now);
        took(now);
        data += now;
        size -= now;
    }
    return true;
}

std::span<uint8_t> PooledBuffer::nextRoom() {
    if (size_ == capacity_)
        return {};
    // Room is left past the fill point, so a run that is full has another behind it. A run is
    // left only once the next byte needs room: room added later may lengthen it.
    if (fillOffset_ == runs_[fillRun_].iov_len) {
        ++fillRun_;
        fillOffset_ = 0;
    }
    const iovec& run = runs_[fillRun_];
    return {static_cast<uint8_t*>(run.iov_base) + fillOffset_, run.iov_len - fillOffset_};
}

void PooledBuffer::took(size_t size) {
    // Bytes are taken from the current run alone. After a run is filled, nextRoom() must be called
    // before more is taken, since only it steps to the next run.
    if (size > capacity_ - size_ ||
        (size > 0 && (runs_.empty() || size > runs_[fillRun_].iov_len - fillOffset_)))
        throw std::logic_error("more bytes taken than the room given");
    size_ += size;
    fillOffset_ += size;
}

// Runs before the fill point are full and go in whole, the current one only up to fillOffset_. The
// pieces point into the pool's memory and are valid only until the buffer gives its room back.
std::vector<iovec> PooledBuffer::pieces() const {
    std::vector<iovec> pieces(runs_.begin(), runs_.begin() + static_cast<std::ptrdiff_t>(fillRun_));
    if (fillOffset_ > 0)
        pieces.push_back({runs_[fillRun_].iov_base, fillOffset_});
    return pieces;
}

void PooledBuffer::giveBack() {
    if (pool_)
        pool_->giveBack(runs_);
    pool_ = nullptr;
    runs_.clear();
    capacity_ = 0;
    size_ = 0;
    fillRun_ = 0;
    fillOffset_ = 0;
}

BlockPool::BlockPool(size_t blockSize, size_t blockCount)
    : blockSize_(blockSize), blockCount_(blockCount), memory_(blockSize * blockCount),
      users_(blockCount, 0) {
    // A block is in the list at most once, so later push_backs never allocate, which matters as
    // room is given back from destructors.
    free_.reserve(blockCount);
    for (size_t i = blockCount; i > 0; --i)
        free_.push_back(memory_.data() + (i - 1) * blockSize);
}

size_t BlockPool::blockOf(const void* byte) const {
    return static_cast<size_t>(static_cast<const uint8_t*>(byte) - memory_.data()) / blockSize_;
}

PooledBuffer BlockPool::tryTake(uint64_t bytes) {
    PooledBuffer buffer(this);
    const std::lock_guard lock(mutex_);
    if (!takeLocked(buffer, bytes))
        buffer.pool_ = nullptr;
    return buffer;
}

PooledBuffer BlockPool::take(uint64_t bytes, const std::function<bool()>& stopped) {
    PooledBuffer buffer(this);
    std::unique_lock lock(mutex_);
    // Such a request could never be met, and waiting for it would end only with stopped().
    if (bytes > capacity())
        buffer.pool_ = nullptr;
    while (buffer && !takeLocked(buffer, bytes)) {
        waiting_ = true;
        roomFreed_.wait_for(lock, std::chrono::milliseconds(5));
        waiting_ = false;
        // Asked with the pool's mutex held, so stopped() must not call a pool function that locks
        // it.
        if (stopped())
            buffer.pool_ = nullptr;
    }
    return buffer;
}

bool BlockPool::tryExtend(PooledBuffer& buffer, uint64_t bytes) {
    const std::lock_guard lock(mutex_);
    return takeLocked(buffer, bytes);
}

bool BlockPool::takeLocked(PooledBuffer& buffer, uint64_t bytes) {
    // Everything is checked before anything changes, so a refusal leaves buffer as it was and
    // free_ cannot run empty in the loop below.
    const size_t openLeft = open_ ? blockSize_ - openUsed_ : 0;
    if (bytes > openLeft + uint64_t(free_.size()) * blockSize_)
        return false;
    const auto addRun = [&](uint8_t* start, size_t length) {
        // Runs are not joined across blocks, even when they touch in memory: giveBack finds a
        // run's block by its start alone, and the second block's use would go uncounted.
        iovec* last = buffer.runs_.empty() ? nullptr : &buffer.runs_.back();
        // Room right behind the buffer's last run lengthens it: fewer pieces to write.
        if (last && static_cast<uint8_t*>(last->iov_base) + last->iov_len == start &&
            blockOf(last->iov_base) == blockOf(start)) {
            last->iov_len += length;
        } else {
            buffer.runs_.push_back({start, length});
            ++users_[blockOf(start)];
        }
        buffer.capacity_ += length;
    };
    if (bytes > 0 && openLeft > 0) {
        const size_t now = static_cast<size_t>(std::min<uint64_t>(bytes, openLeft));
        addRun(open_ + openUsed_, now);
        openUsed_ += now;
        bytes -= now;
    }
    // With blocks of 1000 bytes and 300 left in the open one, a request for 2500 takes those 300,
    // two whole blocks and 200 of a third, which becomes the open block with openUsed_ at 200.
    while (bytes > 0) {
        uint8_t* const block = free_.back();
        free_.pop_back();
        const size_t now = static_cast<size_t>(std::min<uint64_t>(bytes, blockSize_));
        addRun(block, now);
        bytes -= now;
        if (now < blockSize_) {
            // The block's rest serves the next buffers; the pool holds it until then.
            if (open_ && --users_[blockOf(open_)] == 0)
                free_.push_back(open_);
            open_ = block;
            openUsed_ = now;
            // The pool's own count keeps the open block off the free list even when no buffer has
            // room in it.
            ++users_[blockOf(block)];
        }
    }
    return true;
}

void BlockPool::giveBack(const std::vector<iovec>& runs) {
    if (runs.empty())
        return;
    const std::lock_guard lock(mutex_);
    // Last run first, so that the block of the first run tends to end on top of free_ and is given
    // out next.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        const size_t block = blockOf(run->iov_base);
        uint8_t* const start = memory_.data() + block * blockSize_;
        const uint32_t left = --users_[block];
        if (start == open_) {
            if (left == 1)
                openUsed_ = 0; // only the pool's hold is left: the whole block is room again
        } else if (left == 0) {
            free_.push_back(start);
        }
    }
    // waiting_ is read under the mutex that take() holds when setting it, so a waiting thread is
    // not missed.
    if (waiting_)
        roomFreed_.notify_one();
}

} // namespace platform
