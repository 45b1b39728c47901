#include "platform/BlockPool.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform {

PooledBuffer::PooledBuffer(PooledBuffer&& other) noexcept
    : pool_(std::exchange(other.pool_, nullptr)), blocks_(std::move(other.blocks_)),
      size_(std::exchange(other.size_, 0)) {}

PooledBuffer& PooledBuffer::operator=(PooledBuffer&& other) noexcept {
    if (this != &other) {
        giveBack();
        pool_ = std::exchange(other.pool_, nullptr);
        blocks_ = std::move(other.blocks_);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

uint64_t PooledBuffer::capacity() const {
    return pool_ ? uint64_t(blocks_.size()) * pool_->blockSize() : 0;
}

bool PooledBuffer::append(const uint8_t* data, size_t size) {
    if (size > capacity() - size_)
        return false;
    const size_t blockSize = pool_->blockSize();
    while (size > 0) {
        const size_t offset = size_ % blockSize;
        const size_t now = std::min(size, blockSize - offset);
        std::memcpy(blocks_[size_ / blockSize] + offset, data, now);
        data += now;
        size -= now;
        size_ += now;
    }
    return true;
}

std::vector<iovec> PooledBuffer::pieces() const {
    std::vector<iovec> pieces;
    uint64_t left = size_;
    for (size_t i = 0; left > 0; ++i) {
        const size_t now = static_cast<size_t>(std::min<uint64_t>(left, pool_->blockSize()));
        pieces.push_back({blocks_[i], now});
        left -= now;
    }
    return pieces;
}

void PooledBuffer::giveBack() {
    if (pool_)
        pool_->giveBack(blocks_);
    pool_ = nullptr;
    blocks_.clear();
    size_ = 0;
}

BlockPool::BlockPool(size_t blockSize, size_t blockCount)
    : blockSize_(blockSize),
      memory_(std::make_unique_for_overwrite<uint8_t[]>(blockSize * blockCount)) {
    free_.reserve(blockCount);
    for (size_t i = blockCount; i > 0; --i)
        free_.push_back(memory_.get() + (i - 1) * blockSize);
}

PooledBuffer BlockPool::tryTake(uint64_t bytes) {
    const uint64_t count = (bytes + blockSize_ - 1) / blockSize_;
    const std::lock_guard lock(mutex_);
    if (count > free_.size())
        return {};
    std::vector<uint8_t*> blocks(free_.end() - static_cast<std::ptrdiff_t>(count), free_.end());
    free_.resize(free_.size() - count);
    return {this, std::move(blocks)};
}

void BlockPool::giveBack(const std::vector<uint8_t*>& blocks) {
    const std::lock_guard lock(mutex_);
    free_.insert(free_.end(), blocks.rbegin(), blocks.rend());
}

} // namespace platform
