#include "support/FailingStore.h"

#include "support/DescriptorPath.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <unistd.h>

namespace testsupport {

namespace {

struct Armed {
    std::string prefix; // a folder ending with "/", or a whole path
    bool wholePath = false;
    uint64_t limit = 0;
    uint64_t written = 0;
    uint64_t sizeWhenArmed = 0; // of the whole path; a positional write may end at most limit past it
    int error = ENOSPC;
    bool refused = false;
};

std::mutex g_mutex;
std::optional<Armed> g_armed;

bool IsArmedForPath(const std::string& path) {
    if (!g_armed)
        return false;
    return g_armed->wholePath ? path == g_armed->prefix : path.starts_with(g_armed->prefix);
}

bool IsArmedFor(int fd) {
    return g_armed && IsArmedForPath(DescriptorPath(fd));
}

} // namespace

FailingStore::FailingStore(std::string folder, uint64_t bytesBeforeFailure, int error)
    : FailingStore(folder.ends_with('/') ? folder : folder + '/', false, bytesBeforeFailure,
                   error) {}

FailingStore FailingStore::ForFile(std::string path, uint64_t bytesBeforeFailure, int error) {
    return FailingStore(std::move(path), true, bytesBeforeFailure, error);
}

FailingStore::FailingStore(std::string prefix, bool wholePath, uint64_t bytesBeforeFailure,
                           int error) {
    struct stat facts {};
    const uint64_t size =
        wholePath && ::stat(prefix.c_str(), &facts) == 0 ? static_cast<uint64_t>(facts.st_size) : 0;
    const std::lock_guard lock(g_mutex);
    g_armed = Armed{std::move(prefix), wholePath, bytesBeforeFailure, 0, size, error, false};
}

FailingStore::~FailingStore() {
    const std::lock_guard lock(g_mutex);
    g_armed.reset();
}

uint64_t FailingStore::written() const {
    const std::lock_guard lock(g_mutex);
    return g_armed->written;
}

bool FailingStore::refused() const {
    const std::lock_guard lock(g_mutex);
    return g_armed->refused;
}

} // namespace testsupport

namespace testsupport {
namespace {

// A write of size bytes through `real` (which writes at most what it is given), cut short at the
// armed limit for a file under it: the bytes written since it was armed, or, for a positional write
// into the whole path armed (at), its end, so that writes on several threads fill the file in the
// order of their offsets, as a file-size limit does, not in the order they happen to run.
template <class Real>
ssize_t LimitedWrite(int fd, size_t size, const Real& real, std::optional<uint64_t> at = {}) {
    std::unique_lock lock(g_mutex);
    if (!IsArmedFor(fd)) {
        lock.unlock();
        return real(size);
    }
    const uint64_t end = g_armed->sizeWhenArmed + g_armed->limit;
    const uint64_t room = at && g_armed->wholePath
                              ? end - std::min(end, *at)
                              : g_armed->limit - std::min(g_armed->limit, g_armed->written);
    if (room == 0 && size > 0) {
        g_armed->refused = true;
        errno = g_armed->error;
        return -1;
    }
    const ssize_t n = real(static_cast<size_t>(std::min<uint64_t>(size, room)));
    if (n > 0)
        g_armed->written += static_cast<uint64_t>(n);
    return n;
}

// One piece at a time through write, stopping at the first short one: what a gathering write
// that ran into the limit does.
template <class Write>
ssize_t PieceByPiece(const iovec* pieces, int count, const Write& write) {
    ssize_t total = 0;
    for (int i = 0; i < count; ++i) {
        const ssize_t n = write(pieces[i].iov_base, pieces[i].iov_len, total);
        if (n < 0)
            return total > 0 ? total : -1;
        total += n;
        if (static_cast<size_t>(n) < pieces[i].iov_len)
            break;
    }
    return total;
}

bool Armed(int fd) {
    const std::lock_guard lock(g_mutex);
    return IsArmedFor(fd);
}

// The free space of a file system, as statvfs told it (result) for path: for a path under the
// armed store, what the store may still take.
template <class Facts> int TellRoomLeft(const char* path, Facts* facts, int result) {
    const std::lock_guard lock(g_mutex);
    if (result == 0 && facts->f_frsize > 0 && IsArmedForPath(path))
        facts->f_bavail = facts->f_bfree =
            (g_armed->limit - std::min(g_armed->limit, g_armed->written)) / facts->f_frsize;
    return result;
}

} // namespace
} // namespace testsupport

extern "C" {
ssize_t __real_write(int fd, const void* data, size_t size);
ssize_t __real_writev(int fd, const iovec* pieces, int count);
ssize_t __real_pwritev(int fd, const iovec* pieces, int count, off_t offset);
ssize_t __real_pwritev64(int fd, const iovec* pieces, int count, off64_t offset);

ssize_t __wrap_write(int fd, const void* data, size_t size) {
    return testsupport::LimitedWrite(fd, size,
                                     [&](size_t now) { return __real_write(fd, data, now); });
}

ssize_t __wrap_writev(int fd, const iovec* pieces, int count) {
    if (!testsupport::Armed(fd))
        return __real_writev(fd, pieces, count);
    return testsupport::PieceByPiece(pieces, count, [&](void* data, size_t size, ssize_t) {
        return __wrap_write(fd, data, size);
    });
}

// The program's positional writes reach one of the two names, as it was built.
ssize_t __wrap_pwritev64(int fd, const iovec* pieces, int count, off64_t offset) {
    if (!testsupport::Armed(fd))
        return __real_pwritev64(fd, pieces, count, offset);
    return testsupport::PieceByPiece(pieces, count, [&](void* data, size_t size, ssize_t done) {
        return testsupport::LimitedWrite(
            fd, size,
            [&](size_t now) {
                const iovec piece{data, now};
                return __real_pwritev64(fd, &piece, 1, offset + done);
            },
            static_cast<uint64_t>(offset + done));
    });
}

ssize_t __wrap_pwritev(int fd, const iovec* pieces, int count, off_t offset) {
    return __wrap_pwritev64(fd, pieces, count, offset);
}

ssize_t __real_copy_file_range(int from, off64_t* fromOffset, int to, off64_t* toOffset,
                               size_t size, unsigned int flags);

ssize_t __wrap_copy_file_range(int from, off64_t* fromOffset, int to, off64_t* toOffset,
                               size_t size, unsigned int flags) {
    std::optional<uint64_t> at;
    if (toOffset)
        at = static_cast<uint64_t>(*toOffset);
    return testsupport::LimitedWrite(
        to, size,
        [&](size_t now) {
            return __real_copy_file_range(from, fromOffset, to, toOffset, now, flags);
        },
        at);
}

int __real_statvfs(const char* path, struct statvfs* facts);
int __real_statvfs64(const char* path, struct statvfs64* facts);

int __wrap_statvfs(const char* path, struct statvfs* facts) {
    return testsupport::TellRoomLeft(path, facts, __real_statvfs(path, facts));
}

int __wrap_statvfs64(const char* path, struct statvfs64* facts) {
    return testsupport::TellRoomLeft(path, facts, __real_statvfs64(path, facts));
}
}
