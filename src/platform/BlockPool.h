#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <sys/uio.h>
#include <vector>

namespace platform {

class BlockPool;

// Room for bytes in blocks of a BlockPool, filled in order and given back when it goes.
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
    uint64_t capacity() const;
    // Adds bytes behind those held; false, and nothing added, when they do not fit.
    bool append(const uint8_t* data, size_t size);
    // The bytes held, in order, as pieces for one gathering write.
    std::vector<iovec> pieces() const;
    void giveBack();

private:
    friend class BlockPool;
    PooledBuffer(BlockPool* pool, std::vector<uint8_t*> blocks)
        : pool_(pool), blocks_(std::move(blocks)) {}

    BlockPool* pool_ = nullptr;
    std::vector<uint8_t*> blocks_;
    uint64_t size_ = 0;
};

// A fixed amount of memory that threads share out among themselves in blocks, so that the buffers
// they hold together stay bounded, and a block freed is used again instead of mapping fresh
// memory. Nobody waits for blocks: a thread that finds too few free does without, so the pool
// can never hold up the threads that would free it. The pool outlives every buffer taken from it.
class BlockPool {
public:
    BlockPool(size_t blockSize, size_t blockCount);
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    size_t blockSize() const { return blockSize_; }
    // Room for bytes, or no room when too few blocks are free.
    PooledBuffer tryTake(uint64_t bytes);

private:
    friend class PooledBuffer;
    void giveBack(const std::vector<uint8_t*>& blocks);

    const size_t blockSize_;
    std::unique_ptr<uint8_t[]> memory_; // its pages are touched only as blocks are used
    std::mutex mutex_;
    // Used last, given out first: a block used before is already in memory.
    std::vector<uint8_t*> free_;
};

} // namespace platform
