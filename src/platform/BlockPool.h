#pragma once

#include "platform/HugePageRoom.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <sys/uio.h>
#include <vector>

namespace platform {

class BlockPool;

// Room for bytes taken from a BlockPool, filled in order and given back when it goes. The room
// lies in one or more runs of the pool's memory, which other buffers may share blocks with.
class PooledBuffer {
public:
    PooledBuffer() = default;
    PooledBuffer(PooledBuffer&& other) noexcept;
    PooledBuffer& operator=(PooledBuffer&& other) noexcept;
    PooledBuffer(const PooledBuffer&) = delete;
    PooledBuffer& operator=(const PooledBuffer&) = delete;
    ~PooledBuffer() { giveBack(); }

    // Whether room was given (for nothing, too).
    explicit operator bool() const { return pool_ != nullptr; }
    uint64_t size() const { return size_; }
    uint64_t capacity() const { return capacity_; }
    // Adds bytes behind those held; false, and nothing added, when they do not fit.
    bool append(const uint8_t* data, size_t size);
    // Where the next bytes go, for a writer that makes them in place: as much room as lies side by
    // side there, none when the buffer is full. Bytes written into it are held once took() is
    // told how many.
    std::span<uint8_t> nextRoom();
    // Holds the first `size` bytes of nextRoom(), written by the caller.
    void took(size_t size);
    // The bytes held, in order, as pieces for one gathering write.
    std::vector<iovec> pieces() const;
    void giveBack();

private:
    friend class BlockPool;
    explicit PooledBuffer(BlockPool* pool) : pool_(pool) {}

    BlockPool* pool_ = nullptr;
    std::vector<iovec> runs_; // the room, in order
    uint64_t capacity_ = 0;
    uint64_t size_ = 0;
    // Where the next byte goes: a run and an offset in it.
    size_t fillRun_ = 0;
    size_t fillOffset_ = 0;
};

// A fixed amount of memory that threads share out among themselves, so that the buffers they
// hold together stay bounded, and memory freed is used again instead of mapping fresh memory.
// Room is packed: a buffer takes the bytes it asks for from the block the last one left partly
// used, then from whole blocks, so many small buffers share a block. A block is free again once
// every buffer with room in it is given back. Only a thread that hands work on in order may wait
// for room (take), the room that the work handed on before it gives back; the threads that do
// the work take what is free and do without the rest (tryTake, tryExtend), so the pool can never
// hold up the threads that would free it. The pool outlives every buffer taken from it.
class BlockPool {
public:
    BlockPool(size_t blockSize, size_t blockCount);
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    size_t blockSize() const { return blockSize_; }
    uint64_t capacity() const { return uint64_t(blockSize_) * blockCount_; }
    // Room for bytes, or no room when too little is free.
    PooledBuffer tryTake(uint64_t bytes);
    // Room for bytes, waiting for it to be given back; no room when the pool is smaller, or once
    // stopped() says so (asked every few milliseconds while waiting).
    PooledBuffer take(uint64_t bytes, const std::function<bool()>& stopped);
    // Room for bytes more behind what buffer has (a buffer of this pool); false, and buffer as it
    // was, when too little is free.
    bool tryExtend(PooledBuffer& buffer, uint64_t bytes);

private:
    friend class PooledBuffer;
    // Adds room to buffer under the lock; false when too little is free.
    bool takeLocked(PooledBuffer& buffer, uint64_t bytes);
    void giveBack(const std::vector<iovec>& runs);
    size_t blockOf(const void* byte) const;

    const size_t blockSize_;
    const size_t blockCount_;
    // In huge pages where the system gives them: blocks are used again and again by many threads,
    // and a pool of tens of megabytes in 4 KiB pages costs a page fault for every 4 KiB first
    // used and far more entries in the processors' address caches.
    HugePageRoom memory_;
    std::mutex mutex_;
    std::condition_variable roomFreed_;
    bool waiting_ = false; // a thread waits in take()
    // Used last, given out first: a block used before is already in memory.
    std::vector<uint8_t*> free_;
    // Per block, the runs of buffers in it, and one more for the open block.
    std::vector<uint32_t> users_;
    // The block that room is taken from first, and how much of it is taken.
    uint8_t* open_ = nullptr;
    size_t openUsed_ = 0;
};

} // namespace platform
