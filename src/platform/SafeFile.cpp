#include "platform/SafeFile.h"

#include "platform/FileError.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other)
        reset(other.release());
    return *this;
}

void UniqueFd::reset(int fd) {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

OpenedFile OpenRegularForRead(const std::string& path) {
    int err = 0;
    auto before = TryStat(path, &err);
    if (!before)
        ThrowFileError(err, path);
    if (!before->isRegular())
        ThrowFileCause(kCauseInvalidFile, path);
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd)
        ThrowFileError(errno, path);
    FileFacts facts = StatFd(fd.get(), BaseName(path), path);
    OpenedFile opened{std::move(fd), facts};
    if (!opened.facts.isRegular())
        ThrowFileCause(kCauseInvalidFile, path);
    // Regular files never block; clear the flag so reads behave normally.
    const int flags = ::fcntl(opened.fd.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(opened.fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    ::posix_fadvise(opened.fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    return opened;
}

UniqueFd OpenRegularForUpdate(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd)
        ThrowFileError(errno, path);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        ThrowFileError(errno, path);
    if (!S_ISREG(st.st_mode))
        ThrowFileCause(kCauseInvalidFile, path);
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

UniqueFd CreateExclusive(const std::string& path, bool removeStale) {
    const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    UniqueFd fd(::open(path.c_str(), flags, 0600));
    if (!fd && errno == EEXIST && removeStale) {
        int err = 0;
        auto facts = TryStat(path, &err);
        if (facts && facts->isRegular() && ::unlink(path.c_str()) == 0)
            fd.reset(::open(path.c_str(), flags, 0600));
        else
            errno = EEXIST;
    }
    if (!fd)
        ThrowFileError(errno, path);
    return fd;
}

size_t ReadFull(int fd, void* buffer, size_t size, const std::string& pathForErrors) {
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, out + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowFileError(errno, pathForErrors);
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

size_t ReadFullAt(int fd, void* buffer, size_t size, uint64_t offset,
                  const std::string& pathForErrors) {
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowFileError(errno, pathForErrors);
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

void WriteAll(int fd, const void* data, size_t size, const std::string& pathForErrors) {
    const auto* in = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, in, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowFileError(errno, pathForErrors);
        }
        if (n == 0)
            ThrowFileCause(kCauseDiskFull, pathForErrors);
        in += n;
        size -= static_cast<size_t>(n);
    }
}

void SyncData(int fd, const std::string& pathForErrors) {
    if (::fdatasync(fd) != 0)
        ThrowFileError(errno, pathForErrors);
}

void SyncFile(int fd, const std::string& pathForErrors) {
    if (::fsync(fd) != 0)
        ThrowFileError(errno, pathForErrors);
}

void SyncDirectoryOf(const std::string& path) {
    const std::string_view parent = DirName(path);
    const std::string dir = parent.empty() ? std::string(".") : std::string(parent);
    UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd)
        ::fsync(fd.get()); // best effort: some file systems refuse fsync on a directory
}

std::string ReadWholeFile(const std::string& path) {
    OpenedFile file = OpenRegularForRead(path);
    std::string data;
    data.resize(static_cast<size_t>(file.facts.size));
    size_t got = ReadFull(file.fd.get(), data.data(), data.size(), path);
    data.resize(got);
    // The file may have grown since it was measured.
    char block[65536];
    for (;;) {
        const size_t n = ReadFull(file.fd.get(), block, sizeof block, path);
        if (n == 0)
            break;
        data.append(block, n);
    }
    return data;
}

BlockWriter::BlockWriter(int fd, std::string path, size_t blockSize)
    : fd_(fd), path_(std::move(path)), blockSize_(blockSize) {
    buffer_.reserve(blockSize_);
}

BlockWriter::~BlockWriter() = default;

void BlockWriter::write(std::string_view data) {
    if (buffer_.size() + data.size() < blockSize_) {
        buffer_.append(data);
        return;
    }
    flush();
    if (data.size() >= blockSize_) {
        WriteAll(fd_, data.data(), data.size(), path_);
        written_ += data.size();
    } else {
        buffer_.append(data);
    }
}

void BlockWriter::flush() {
    if (buffer_.empty())
        return;
    WriteAll(fd_, buffer_.data(), buffer_.size(), path_);
    written_ += buffer_.size();
    buffer_.clear();
}

std::string TemporaryNameBeside(const std::string& path) {
    static std::atomic<uint64_t> counter{0};
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string dir(DirName(path));
    std::string name(BaseName(path));
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, ".%d.%llx.%llx.tmp", static_cast<int>(::getpid()),
                  static_cast<unsigned long long>(counter.fetch_add(1)),
                  static_cast<unsigned long long>(random() & 0xFFFFFF));
    std::string temp;
    temp.reserve(dir.size() + name.size() + sizeof suffix + 2);
    if (!dir.empty()) {
        temp.append(dir);
        if (dir != "/")
            temp.push_back('/');
    }
    temp.push_back('.');
    temp.append(name);
    temp.append(suffix);
    return temp;
}

void CommitReplace(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        const int err = errno;
        ::unlink(from.c_str());
        ThrowFileError(err, to);
    }
    SyncDirectoryOf(to);
}

void AtomicReplace(const std::string& path, const std::function<void(int fd)>& writer,
                   uint32_t newFileMode) {
    uint32_t mode = newFileMode;
    int err = 0;
    if (auto existing = TryStat(path, &err); existing && existing->isRegular())
        mode = existing->mode & 07777;

    const std::string temp = TemporaryNameBeside(path);
    UniqueFd fd = CreateExclusive(temp);
    try {
        if (::fchmod(fd.get(), mode) != 0)
            ThrowFileError(errno, temp);
        writer(fd.get());
        SyncFile(fd.get(), temp);
        fd.reset();
    } catch (...) {
        fd.reset();
        ::unlink(temp.c_str());
        throw;
    }
    CommitReplace(temp, path);
}

void AtomicReplaceContents(const std::string& path, std::string_view contents,
                           uint32_t newFileMode) {
    AtomicReplace(
        path, [&](int fd) { WriteAll(fd, contents.data(), contents.size(), path); }, newFileMode);
}

void WipeFile(const std::string& path) {
    UniqueFd fd = OpenRegularForUpdate(path);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        ThrowFileError(errno, path);
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    if (size > 0) {
        std::vector<char> block(std::min<uint64_t>(size, kIoBlockSize));
        for (int round = 0; round < 4; ++round) {
            for (const char fill : {'\x00', '\xFF'}) {
                std::memset(block.data(), fill, block.size());
                if (::lseek(fd.get(), 0, SEEK_SET) != 0)
                    ThrowFileError(errno, path);
                uint64_t left = size;
                while (left > 0) {
                    const size_t n = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
                    WriteAll(fd.get(), block.data(), n, path);
                    left -= n;
                }
                SyncData(fd.get(), path);
            }
        }
    }
    fd.reset();
    ::unlink(path.c_str()); // a failed deletion is not reported
}

ScopedWipe::~ScopedWipe() {
    try {
        if (TryStat(path_))
            WipeFile(path_);
    } catch (...) {
        RemoveIfExists(path_);
    }
}

bool RemoveIfExists(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

void CopyFileAtomically(const std::string& from, const std::string& to) {
    OpenedFile source = OpenRegularForRead(from);
    AtomicReplace(to, [&](int fd) {
        std::vector<char> block(kIoBlockSize);
        for (;;) {
            const size_t n = ReadFull(source.fd.get(), block.data(), block.size(), from);
            WriteAll(fd, block.data(), n, to);
            if (n < block.size())
                break;
        }
    });
}

} // namespace platform
