/*
 * Holds decrypted text behind one descriptor, either an anonymous memory file or a private file on
 * disk, and clears it when the owner lets go. Writing goes through append, which moves a memory
 * copy to disk once it would outgrow its limit; cutting back and rewriting adjust the same
 * descriptor. Two fields must stay in step with it: size_, the length that counts as content, and
 * atEnd_, which lets an append skip its seek and is dropped wherever the position may have
 * changed.
 */
#include "crypto/PlainCopy.h"

#include "platform/FileError.h"
#include "platform/MemoryStatus.h"

#include <algorithm>
#include <cerrno>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace crypto {

namespace {

// Used when the memory available cannot be read.
constexpr uint64_t kFallbackMemoryLimit = uint64_t{64} << 20;

void SeekTo(int fd, uint64_t offset, const std::string& name) {
    if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0)
        platform::ThrowFileError(errno, name);
}

void Truncate(int fd, uint64_t length, const std::string& name) {
    if (::ftruncate(fd, static_cast<off_t>(length)) != 0)
        platform::ThrowFileError(errno, name);
}

} // namespace

platform::UniqueFd CreatePlainCopyFile(const std::string& path) {
    // The exclusive create refuses a name already taken, so a leftover copy has to go first.
    platform::WipeIfPresent(path);
    return platform::CreateExclusive(path, true);
}

PlainCopy::PlainCopy(std::string name, int fd, bool onDisk, uint64_t memoryLimit)
    : name_(std::move(name)), fd_(fd), onDisk_(onDisk), memoryLimit_(memoryLimit) {}

PlainCopy PlainCopy::Create(std::string diskName, uint64_t expectedSize, uint64_t memoryLimit) {
    // The expected size only picks the starting place; append checks the limit again as the copy
    // grows.
    if (expectedSize <= memoryLimit) {
        const int fd = ::memfd_create("darirudizi-plain", MFD_CLOEXEC);
        if (fd >= 0)
            return PlainCopy(std::move(diskName), fd, false, memoryLimit);
        // No anonymous file to be had (too many open, or no kernel support): the disk form.
    }
    return OnDisk(std::move(diskName));
}

PlainCopy PlainCopy::OnDisk(std::string diskName) {
    platform::UniqueFd fd = CreatePlainCopyFile(diskName);
    return PlainCopy(std::move(diskName), fd.release(), true, 0);
}

uint64_t PlainCopy::MemoryLimit() {
    const std::optional<platform::MemoryStatus> memory = platform::ReadMemoryStatus();
    // With 8 GiB available, a copy may take up to 2 GiB of memory.
    return memory ? memory->availableBytes / 4 : kFallbackMemoryLimit;
}

PlainCopy::PlainCopy(PlainCopy&& other) noexcept
    : name_(std::move(other.name_)), fd_(std::move(other.fd_)), onDisk_(other.onDisk_),
      memoryLimit_(other.memoryLimit_), size_(other.size_), atEnd_(other.atEnd_) {
    // The source gives up its descriptor too, so its own wipe returns at once and leaves the file
    // at the shared name alone.
    other.size_ = 0;
}

PlainCopy& PlainCopy::operator=(PlainCopy&& other) noexcept {
    if (this != &other) {
        // The old content must go while name_ and fd_ still refer to it; once they are
        // overwritten, a file on disk could no longer be found to wipe.
        wipe();
        name_ = std::move(other.name_);
        fd_ = std::move(other.fd_);
        onDisk_ = other.onDisk_;
        memoryLimit_ = other.memoryLimit_;
        size_ = other.size_;
        atEnd_ = other.atEnd_;
        other.size_ = 0;
    }
    return *this;
}

PlainCopy::~PlainCopy() {
    wipe();
}

void PlainCopy::wipe() noexcept {
    if (!fd_)
        return;
    if (onDisk_) {
        fd_.reset();
        platform::WipeIfPresent(name_);
        return;
    }
    // Memory goes back to the system with the descriptor; the plaintext is cleared first so no
    // page of it lingers.
    try {
        // Allocating the zeros can throw, and an exception leaving this noexcept function would
        // end the process, hence the try block.
        const std::vector<char> zeros(std::min<uint64_t>(size_, platform::kIoBlockSize));
        for (uint64_t offset = 0; offset < size_;) {
            const size_t now =
                static_cast<size_t>(std::min<uint64_t>(size_ - offset, zeros.size()));
            if (::pwrite(fd_.get(), zeros.data(), now, static_cast<off_t>(offset)) <= 0)
                break;
            offset += now;
        }
    } catch (...) {
    }
    fd_.reset();
}

void PlainCopy::moveToDisk() {
    // The copy in memory stays untouched until the disk file is complete, so a failure on the way
    // leaves this object as it was.
    platform::UniqueFd disk = CreatePlainCopyFile(name_);
    std::vector<char> block(platform::kIoBlockSize);
    try {
        for (uint64_t offset = 0; offset < size_;) {
            const size_t now =
                static_cast<size_t>(std::min<uint64_t>(size_ - offset, block.size()));
            if (platform::ReadFullAt(fd_.get(), block.data(), now, offset, name_) != now)
                platform::ThrowFileCause(platform::kCauseEndOfFile, name_);
            platform::WriteAll(disk.get(), block.data(), now, name_);
            offset += now;
        }
    } catch (...) {
        ::explicit_bzero(block.data(), block.size());
        disk.reset();
        platform::WipeIfPresent(name_);
        throw;
    }
    ::explicit_bzero(block.data(), block.size());
    // Must run while onDisk_ is still false: it then clears the memory file. With the flag already
    // set it would wipe the new disk file, which bears the same name.
    wipe();
    fd_ = std::move(disk);
    onDisk_ = true;
    atEnd_ = false;
}

void PlainCopy::append(std::string_view data) {
    // With a limit of 100 and 90 bytes held, adding 10 stays in memory, while adding 20 moves the
    // 90 to disk first and then writes the 20 there.
    if (!onDisk_ && size_ + data.size() > memoryLimit_)
        moveToDisk();
    if (!atEnd_) {
        SeekTo(fd_.get(), size_, name_);
        atEnd_ = true;
    }
    try {
        platform::WriteAll(fd_.get(), data.data(), data.size(), name_);
    } catch (const platform::FileError&) {
        cutBack(size_); // the copy keeps what it held before
        throw;
    }
    size_ += data.size();
}

// The sink keeps a pointer to this object, so it must not be used after the copy is moved or
// destroyed.
ByteSink PlainCopy::appender() {
    return [this](const uint8_t* data, size_t size) {
        append(std::string_view(reinterpret_cast<const char*>(data), size));
    };
}

void PlainCopy::cutBack(uint64_t length) {
    atEnd_ = false; // the position may be past the new end
    Truncate(fd_.get(), length, name_);
    size_ = length;
}

void PlainCopy::rewrite(std::string_view text) {
    if (onDisk_) {
        fd_.reset();
        platform::WipeFile(name_);
        fd_ = CreatePlainCopyFile(name_);
    } else {
        Truncate(fd_.get(), 0, name_);
    }
    // Both are reset before the append, so that it seeks to offset 0 and counts from there; in
    // memory, a text over the limit still moves to disk.
    atEnd_ = false;
    size_ = 0;
    append(text);
}

int PlainCopy::rewound() const {
    // The reader will move the position away from the end, so the next append has to seek.
    atEnd_ = false;
    SeekTo(fd_.get(), 0, name_);
    return fd_.get();
}

std::string PlainCopy::readAll() const {
    std::string text(static_cast<size_t>(size_), '\0');
    // Fewer bytes than size_ means the file no longer matches the count, and is an error rather
    // than a shorter text.
    if (platform::ReadFullAt(fd_.get(), text.data(), text.size(), 0, name_) != text.size())
        platform::ThrowFileCause(platform::kCauseEndOfFile, name_);
    return text;
}

} // namespace crypto
