/*
 * Opens, reads, writes, copies, replaces, wipes and removes files through system calls on
 * descriptors. A function given a path usually resolves it once to a folder descriptor and a last
 * name and works on that pair, so later steps stay in the same folder even if the path changes
 * meanwhile. Bytes pass through two loops, ReadUntilFull and WritePieces, which carry on after
 * short transfers and EINTR. A replacement is given its mode, filled and synced before a rename
 * puts it over the target, and the folder is synced last; this order keeps a crash from leaving a
 * half-written file at the target.
 */
#include "platform/SafeFile.h"

#include "platform/FileError.h"
#include "platform/HugePageRoom.h"
#include "platform/PathResolver.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <new>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Clears O_NONBLOCK once the descriptor is known to be a regular file, so reads and writes behave
// normally: of the flags a file is opened with here, for reading or for update, it is the only one
// F_SETFL changes (none of them is opened to append).
void ClearNonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, 0);
}

constexpr uint64_t kReadAheadWhole = 128 * 1024; // the system's read-ahead unless tuned

// With O_CREAT and O_EXCL the open fails with EEXIST on any name already taken, a dangling symlink
// included, so a descriptor from these flags is always a file just made.
constexpr int kCreateFlags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

} // namespace

// Checks the type twice: by name before the open, and on the descriptor after it, because the name
// may lead to another object by then. The facts returned come from the descriptor, so the size
// belongs to the file that will be read.
OpenedFile OpenRegularForReadIn(int folder, const std::string& name, const std::string& path) {
    // Only a regular file is opened: a device's open alone can have effects.
    int err = 0;
    auto before = TryStatAt(folder, name, &err);
    if (!before)
        ThrowFileError(err, path);
    if (!before->isRegular())
        ThrowFileCause(kCauseInvalidFile, path);
    // O_NONBLOCK keeps the open from waiting for a writer if a FIFO took the name after the check
    // above, and O_NOCTTY keeps a terminal from becoming the controlling one.
    UniqueFd fd(
        ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd)
        ThrowFileError(errno, path);
    FileFacts facts = StatFd(fd.get(), name, path);
    OpenedFile opened{std::move(fd), facts};
    if (!opened.facts.isRegular())
        ThrowFileCause(kCauseInvalidFile, path);
    ClearNonBlocking(opened.fd.get());
    // A file that one read-ahead takes whole gains nothing from the hint.
    if (opened.facts.size > kReadAheadWhole)
        ::posix_fadvise(opened.fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    return opened;
}

// The local ResolvedPath owns the folder descriptor, so it must live until the "In" form returns.
OpenedFile OpenRegularForRead(const std::string& path) {
    const ResolvedPath at = ResolveNoSymlinks(path);
    return OpenRegularForReadIn(at.folder.get(), at.name, path);
}

// Neither creates nor truncates: a missing file throws with ENOENT, and an existing one keeps its
// bytes for the caller to overwrite.
UniqueFd OpenRegularForUpdateIn(int folder, const std::string& name, const std::string& path) {
    UniqueFd fd(
        ::openat(folder, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd)
        ThrowFileError(errno, path);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        ThrowFileError(errno, path);
    if (!S_ISREG(st.st_mode))
        ThrowFileCause(kCauseInvalidFile, path);
    ClearNonBlocking(fd.get());
    return fd;
}

UniqueFd OpenRegularForUpdate(const std::string& path) {
    const ResolvedPath at = ResolveNoSymlinks(path);
    return OpenRegularForUpdateIn(at.folder.get(), at.name, path);
}

UniqueFd CreateExclusiveIn(int folder, const std::string& name, const std::string& path,
                           bool removeStale) {
    UniqueFd fd(::openat(folder, name.c_str(), kCreateFlags, 0600));
    // One retry at most. It keeps O_EXCL, so a file that someone else creates between the removal
    // and the second open still gives EEXIST.
    if (!fd && errno == EEXIST && removeStale) {
        auto facts = TryStatAt(folder, name);
        // TryStatAt and unlinkat may change errno, so the other branch puts EEXIST back: the error
        // then tells that the name is taken, not why the removal did not happen.
        if (facts && facts->isRegular() && ::unlinkat(folder, name.c_str(), 0) == 0)
            fd.reset(::openat(folder, name.c_str(), kCreateFlags, 0600));
        else
            errno = EEXIST;
    }
    if (!fd)
        ThrowFileError(errno, path);
    return fd;
}

UniqueFd CreateExclusive(const std::string& path, bool removeStale) {
    const ResolvedPath at = ResolveNoSymlinks(path);
    return CreateExclusiveIn(at.folder.get(), at.name, path, removeStale);
}

namespace {

// Reads until size bytes are in or the file ends; readSome(out, want, done) is one read or pread.
// A read that comes short with endsAt bytes in is the end.
template <class ReadSome>
size_t ReadUntilFull(void* buffer, size_t size, const std::string& pathForErrors, ReadSome readSome,
                     size_t endsAt = SIZE_MAX) {
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        // done goes along as the third argument so that a positional read can work out its own
        // offset; a plain read ignores it.
        const ssize_t n = readSome(out + done, size - done, done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowFileError(errno, pathForErrors);
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
        // With size 4096 and endsAt 100, a first read of 100 bytes stops here and saves the read
        // that would return 0. If the file has grown and the read gives 150, done passes endsAt
        // without a match and the loop goes on to the real end.
        if (done == endsAt)
            break;
    }
    return done;
}

} // namespace

// Keeps two buffers per thread, one below the huge page size and one from it up; each grows and
// never shrinks. Growing does not carry the old bytes over, so nothing may be expected in the
// buffer before it is read into. A first call with size 0 returns null, as nothing has been
// allocated.
uint8_t* ThreadReadBuffer(size_t size) {
    thread_local std::unique_ptr<uint8_t[]> buffer;
    thread_local size_t capacity = 0;
    // A file of megabytes, read first by this thread: room that costs a page fault per 2 MiB.
    thread_local HugePageRoom large;
    if (size >= HugePageRoom::kHugePageSize) {
        if (large.capacity() < size)
            large = HugePageRoom(size);
        return large.data();
    }
    if (capacity < size) {
        buffer = std::make_unique_for_overwrite<uint8_t[]>(size);
        // Set after the allocation, so that if it throws, capacity still matches the buffer that
        // is held.
        capacity = size;
    }
    return buffer.get();
}

// Uses and moves the descriptor's file offset, so successive calls go on where the last one ended.
// A result below size means the end was reached; errors throw.
size_t ReadFull(int fd, void* buffer, size_t size, const std::string& pathForErrors,
                size_t endsAt) {
    return ReadUntilFull(
        buffer, size, pathForErrors,
        [fd](char* out, size_t want, size_t) { return ::read(fd, out, want); }, endsAt);
}

size_t ReadFullAt(int fd, void* buffer, size_t size, uint64_t offset,
                  const std::string& pathForErrors) {
    return ReadUntilFull(buffer, size, pathForErrors,
                         [fd, offset](char* out, size_t want, size_t done) {
                             // done moves the position after a short read: at offset 1000 with 300
                             // bytes in, the next pread starts at 1300. The file offset is neither
                             // used nor moved.
                             return ::pread(fd, out, want, static_cast<off_t>(offset + done));
                         });
}

void WriteAll(int fd, const void* data, size_t size, const std::string& pathForErrors) {
    // The const_cast is needed because iovec has no const form; the write calls only read the
    // bytes. The piece is local, so moving it along does not touch the caller's data.
    iovec piece{const_cast<void*>(data), size};
    WriteAllPieces(fd, {&piece, 1}, pathForErrors);
}

namespace {

// Writes the pieces at *at, moving it along, or at the file's offset when at is null.
void WritePieces(int fd, std::span<iovec> pieces, uint64_t* at, const std::string& pathForErrors) {
    while (!pieces.empty()) {
        // Empty pieces are dropped first, so the front piece always has bytes to write and a
        // result of 0 below cannot simply mean that nothing was asked.
        if (pieces.front().iov_len == 0) {
            pieces = pieces.subspan(1);
            continue;
        }
        // The system refuses more than IOV_MAX pieces in one call; the rest go in later rounds.
        const int count = static_cast<int>(std::min<size_t>(pieces.size(), IOV_MAX));
        ssize_t n = at ? ::pwritev(fd, pieces.data(), count, static_cast<off_t>(*at))
                       : ::writev(fd, pieces.data(), count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowFileError(errno, pathForErrors);
        }
        if (n == 0)
            ThrowFileCause(kCauseDiskFull, pathForErrors);
        // Moved after each successful call and not once at the end, so that when a later call
        // throws, the caller's offset still tells how far the writing got.
        if (at)
            *at += static_cast<uint64_t>(n);
        // Past the pieces written whole, into the one written in part.
        while (n > 0) {
            // Changes the caller's iovec array. With pieces of 100 and 50 bytes and n = 120, the
            // first pass takes 100 and drops that piece; the second takes 20, leaving the other
            // with 30 bytes from its byte 20 on, which the outer loop writes next. n never exceeds
            // the bytes in the pieces, so a front piece is there as long as n is above 0.
            iovec& piece = pieces.front();
            const size_t now = std::min(piece.iov_len, static_cast<size_t>(n));
            piece.iov_base = static_cast<char*>(piece.iov_base) + now;
            piece.iov_len -= now;
            n -= static_cast<ssize_t>(now);
            if (piece.iov_len == 0)
                pieces = pieces.subspan(1);
        }
    }
}

} // namespace

void WriteAllPieces(int fd, std::span<iovec> pieces, const std::string& pathForErrors) {
    WritePieces(fd, pieces, nullptr, pathForErrors);
}

void WriteAllPiecesAt(int fd, std::span<iovec> pieces, uint64_t& offset,
                      const std::string& pathForErrors) {
    WritePieces(fd, pieces, &offset, pathForErrors);
}

// fdatasync may leave out metadata that is not needed to read the data back, such as times. Where
// the mode must reach the disk too, as before a rename, SyncFile is the one to use.
void SyncData(int fd, const std::string& pathForErrors) {
    if (::fdatasync(fd) != 0)
        ThrowFileError(errno, pathForErrors);
}

void SyncFile(int fd, const std::string& pathForErrors) {
    if (::fsync(fd) != 0)
        ThrowFileError(errno, pathForErrors);
}

// err is written only when the result is false, so a caller must look at the result and not at err
// alone.
bool SyncFolder(int folder, int* err) {
    // The resolved folder is an O_PATH descriptor, which fsync refuses: open the folder itself.
    UniqueFd fd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int failure = 0;
    if (!fd)
        failure = errno;
    else if (::fsync(fd.get()) != 0)
        failure = errno;
    // Some file systems refuse fsync on a directory: they have nothing to put on the disk.
    if (failure == 0 || failure == EINVAL || failure == EROFS)
        return true;
    if (err)
        *err = failure;
    return false;
}

bool SyncDirectoryOf(const std::string& path, int* err) {
    try {
        // The temporary ResolvedPath lives to the end of this whole expression, which keeps its
        // folder descriptor open while SyncFolder uses it.
        return SyncFolder(ResolveNoSymlinks(path).folder.get(), err);
    } catch (const FileError& error) {
        // A FileError thrown for a cause and not for a system error has osError() 0; EIO stands in
        // for it, so that a false result never comes with an error of 0.
        if (err)
            *err = error.osError() != 0 ? error.osError() : EIO;
        return false;
    }
}

std::string ReadToEnd(int fd, uint64_t sizeHint, const std::string& pathForErrors) {
    std::string data;
    try {
        // Megabytes written once: their pages made present in a few calls, not a fault apiece.
        data.reserve(static_cast<size_t>(sizeHint));
        // Must come between reserve and resize: the room has to exist, and resize is what first
        // writes to it, filling it with zeros.
        PrepareRoom(data);
        data.resize(static_cast<size_t>(sizeHint));
        size_t got = ReadFull(fd, data.data(), data.size(), pathForErrors);
        // Cuts the string back when the file ended before sizeHint bytes, so no zeros from the
        // resize stay at its end.
        data.resize(got);
        // The file may have grown since it was measured (and kernel files report no size).
        char block[65536];
        // With a hint of 0 the first ReadFull asks for nothing and makes no call, and this loop
        // does all the reading in blocks of 64 KiB.
        for (;;) {
            const size_t n = ReadFull(fd, block, sizeof block, pathForErrors);
            if (n == 0)
                break;
            data.append(block, n);
        }
    } catch (const std::bad_alloc&) {
        ThrowFileError(ENOMEM, pathForErrors);
    }
    return data;
}

std::string ReadWholeFile(const std::string& path) {
    OpenedFile file = OpenRegularForRead(path);
    return ReadToEnd(file.fd.get(), file.facts.size, path);
}

std::optional<std::string> ReadWholeFileIfPresent(const std::string& path) {
    int error = 0;
    // The stat is there to tell absence from other failures: ENOENT gives an empty optional, while
    // an error such as EACCES throws, so a caller does not take an unreadable file for a missing
    // one.
    if (!TryStat(path, &error)) {
        if (error == ENOENT)
            return std::nullopt;
        ThrowFileError(error, path);
    }
    return ReadWholeFile(path);
}

bool SameBytes(const std::string& path, const std::string& otherPath) {
    const OpenedFile one = OpenRegularForRead(path);
    const OpenedFile other = OpenRegularForRead(otherPath);
    if (one.facts.size != other.facts.size)
        return false;
    // A file of 10 bytes gets a block of 11, so the first read comes short and settles it in one
    // round. A file of exactly 2 MiB takes two full blocks of 1 MiB, then a third round that reads
    // 0 bytes from both and returns true.
    const size_t block = BlockToReadThrough(one.facts.size);
    std::vector<uint8_t> ones(block), others(block);
    for (;;) {
        const size_t read = ReadFull(one.fd.get(), ones.data(), block, path);
        // The lengths are compared before the bytes, so memcmp looks only at bytes that both reads
        // filled, even when a file changed size after it was measured.
        if (ReadFull(other.fd.get(), others.data(), block, otherPath) != read ||
            std::memcmp(ones.data(), others.data(), read) != 0)
            return false;
        if (read < block)
            return true;
    }
}

// Passes a size hint of 0 and checks no file type. This is the one open here that follows
// symlinks, so it is not for paths that users can shape.
std::string ReadKernelFile(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
    if (!fd)
        ThrowFileError(errno, path);
    return ReadToEnd(fd.get(), 0, path);
}

// Does not take over fd, which must stay open as long as the writer is used. The buffer always
// holds fewer than blockSize bytes, so the room reserved here is enough for good.
BlockWriter::BlockWriter(int fd, std::string path, size_t blockSize)
    : fd_(fd), path_(std::move(path)), blockSize_(blockSize) {
    buffer_.reserve(blockSize_);
}

BlockWriter::~BlockWriter() = default;

// Keeps bytes in order by flushing what is held before anything that no longer fits. With a block
// size of 10 and 6 bytes held, 3 more are added; 5 more would make 11, so the 6 are written and
// the 5 held; 12 more are written straight after the 6, without a copy into the buffer.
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

// Must be called after the last write, or the bytes still held are lost. written_ moves once
// WriteAll has returned, so written() leaves out both held bytes and those of a write that threw.
void BlockWriter::flush() {
    if (buffer_.empty())
        return;
    WriteAll(fd_, buffer_.data(), buffer_.size(), path_);
    written_ += buffer_.size();
    buffer_.clear();
}

// The counter, shared by all threads, keeps names apart within the process; the random part keeps
// them apart from those left by an earlier process with the same id. Process id 6699, count 0 and
// random value 0xc3f1 give ".dz1a2b.0.00c3f1.tmp". The longest name has 39 characters, which fits
// in the array. IsTemporaryName parses this format, so the two must change together.
std::string TemporaryName() {
    static std::atomic<uint64_t> counter{0};
    thread_local std::mt19937_64 random{std::random_device{}()};
    char name[48];
    std::snprintf(name, sizeof name, ".dz%x.%llx.%06llx.tmp", static_cast<unsigned>(::getpid()),
                  static_cast<unsigned long long>(counter.fetch_add(1)),
                  static_cast<unsigned long long>(random() & 0xFFFFFF));
    return name;
}

namespace {

bool IsLowerHex(std::string_view text, size_t maxLength) {
    return !text.empty() && text.size() <= maxLength &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace

bool IsTemporaryName(std::string_view name) {
    constexpr std::string_view kPrefix = ".dz";
    constexpr std::string_view kSuffix = ".tmp";
    // The prefix and suffix cannot overlap in a name that passes both tests, so the length worked
    // out below cannot wrap around.
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix))
        return false;
    name = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    const size_t first = name.find('.');
    // Searches on only when a first dot was found, as npos + 1 would wrap to 0 and start again
    // from the front.
    const size_t second = first == std::string_view::npos ? first : name.find('.', first + 1);
    if (second == std::string_view::npos)
        return false;
    const std::string_view random = name.substr(second + 1);
    // For "1a2b.0.00c3f1" the dots are at 4 and 6, giving "1a2b", "0" and "00c3f1". A further dot
    // would fall into the last part and fail there, as it is no hex digit. The limits of 8 and 16
    // are the most digits that a 32-bit id and a 64-bit count can print.
    return IsLowerHex(name.substr(0, first), 8) &&
           IsLowerHex(name.substr(first + 1, second - first - 1), 16) && random.size() == 6 &&
           IsLowerHex(random, 6);
}

std::vector<std::string> NamesInFolder(const std::string& path) {
    const UniqueFd listed = OpenFolderToList(path);
    // fdopendir takes over the descriptor it is given and closedir closes it, so the stream gets a
    // copy and listed keeps its own.
    const int copy = ::dup(listed.get());
    DIR* stream = copy < 0 ? nullptr : ::fdopendir(copy);
    if (!stream) {
        // Saved before close, which may change errno.
        const int error = errno;
        if (copy >= 0)
            ::close(copy);
        ThrowFileError(error, path);
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(stream)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(stream);
    return names;
}

void RemoveTemporariesIn(const std::string& folder) {
    UniqueFd listed;
    try {
        listed = OpenFolderToList(folder);
    } catch (const FileError&) {
        return;
    }
    // The names are gathered first and removed once the stream is closed, because deleting entries
    // during a listing leaves it open which ones readdir still returns.
    std::vector<std::string> names;
    if (DIR* stream = ::fdopendir(::dup(listed.get()))) {
        while (const dirent* entry = ::readdir(stream))
            if (IsTemporaryName(entry->d_name))
                names.emplace_back(entry->d_name);
        ::closedir(stream);
    }
    bool removed = false;
    for (const std::string& name : names) {
        struct stat st {};
        // The name alone is not enough: without following a symlink, the entry must also be a
        // regular file. The unlinkat stands left of the ||, so it runs for each such file even
        // after an earlier removal has set the flag.
        if (::fstatat(listed.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode))
            removed = ::unlinkat(listed.get(), name.c_str(), 0) == 0 || removed;
    }
    if (removed)
        SyncFolder(listed.get());
}

std::string PathBeside(const std::string& path, std::string_view name) {
    const std::string_view dir = DirName(path);
    std::string beside(dir);
    // A slash is added only where one is needed: folder "a" gives "a/x", folder "/" gives "/x",
    // and an empty folder gives plain "x".
    if (!dir.empty() && dir != "/")
        beside.push_back('/');
    beside.append(name);
    return beside;
}

std::string TemporaryNameBeside(const std::string& path) {
    return PathBeside(path, TemporaryName());
}

// The temporary must already be synced, since the rename can reach the disk before unsynced bytes
// do. errno is saved before the unlink that cleans up. The result of the folder sync is not passed
// on: by then the new file is in place.
void CommitReplaceIn(int folder, const std::string& temporaryName, const std::string& name,
                     const std::string& path) {
    if (::renameat(folder, temporaryName.c_str(), folder, name.c_str()) != 0) {
        const int err = errno;
        ::unlinkat(folder, temporaryName.c_str(), 0);
        ThrowFileError(err, path);
    }
    SyncFolder(folder);
}

// Unlike CommitReplaceIn, takes two folders, which must be on one file system, as renameat gives
// EXDEV otherwise. Only the target's folder is synced.
void CommitReplace(const std::string& from, const std::string& to) {
    ResolvedPath source;
    try {
        source = ResolveNoSymlinks(from);
    } catch (const FileError&) {
        RemoveIfExists(from);
        throw;
    }
    const ResolvedPath target = ResolveNoSymlinks(to);
    if (::renameat(source.folder.get(), source.name.c_str(), target.folder.get(),
                   target.name.c_str()) != 0) {
        const int err = errno;
        ::unlinkat(source.folder.get(), source.name.c_str(), 0);
        ThrowFileError(err, to);
    }
    SyncFolder(target.folder.get());
}

namespace {

// The mode a file written in name's place gets: the existing file's, else newFileMode.
uint32_t ModeInPlaceOf(int folder, const std::string& name, uint32_t newFileMode) {
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type:
    // 0100640 becomes 0640. A symlink or folder under the name is not taken as a model.
    if (auto existing = TryStatAt(folder, name); existing && existing->isRegular())
        return existing->mode & 07777;
    return newFileMode;
}

} // namespace

// O_EXCL must stay out of these flags: with O_TMPFILE it would forbid giving the file a name
// later, which NameUnnamedIn does.
UniqueFd CreateUnnamedIn(int folder) {
    // O_TMPFILE wants the folder itself, not an O_PATH descriptor of it.
    return UniqueFd(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
}

int NameUnnamedIn(int fd, int folder, const std::string& name) {
    // Named through the process's own view of its descriptors, which needs no privilege.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // The /proc entry is itself a symlink, so AT_SYMLINK_FOLLOW is what makes linkat link the open
    // file and not that entry. This needs /proc to be mounted.
    return ::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0
                                                                                          : errno;
}

// Between the link and the unlink the file has both names, so a crash there leaves it whole under
// its new name, with the temporary name left over. A failed unlink is not reported, as the file
// has its name by then.
int NameTemporaryIn(int folder, const std::string& temporaryName, const std::string& name) {
    if (::linkat(folder, temporaryName.c_str(), folder, name.c_str(), 0) == 0) {
        ::unlinkat(folder, temporaryName.c_str(), 0);
        return 0;
    }
    // Only errors that mean no hard link can be made here lead on to the rename; others, EEXIST
    // among them, go back to the caller at once.
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK)
        return errno;
    return ::renameat2(folder, temporaryName.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0
               ? 0
               : errno;
}

// Keeps the folder descriptor with the file, so replace() later names it in the very folder it was
// made in, even if the path leads elsewhere by then.
std::optional<UnnamedFile> UnnamedFile::CreateBeside(const std::string& path) {
    ResolvedPath at = ResolveNoSymlinks(path);
    UniqueFd fd = CreateUnnamedIn(at.folder.get());
    if (!fd)
        return std::nullopt;
    return UnnamedFile(path, std::move(at.folder), at.name, std::move(fd));
}

// Mode and bytes are on the disk before any name leads to the file. The detour through a temporary
// name is needed because linkat cannot replace an existing file, while the rename in
// CommitReplaceIn can.
void UnnamedFile::replace(uint32_t newFileMode) {
    const int folder = folder_.get();
    if (::fchmod(fd_.get(), ModeInPlaceOf(folder, name_, newFileMode)) != 0)
        ThrowFileError(errno, path_);
    SyncFile(fd_.get(), path_);
    const std::string temporaryName = TemporaryName();
    // Nothing has to be cleaned up on this failure, since the file still has no name.
    if (const int err = NameUnnamedIn(fd_.get(), folder, temporaryName); err != 0)
        ThrowFileError(err, path_);
    CommitReplaceIn(folder, temporaryName, name_, path_);
}

void AtomicReplace(const std::string& path, const std::function<void(int fd)>& writer,
                   uint32_t newFileMode) {
    const ResolvedPath at = ResolveNoSymlinks(path);
    const int folder = at.folder.get();
    const uint32_t mode = ModeInPlaceOf(folder, at.name, newFileMode);

    const std::string temporaryName = TemporaryName();
    const std::string temp = PathBeside(path, temporaryName);
    UniqueFd fd = CreateExclusiveIn(folder, temporaryName, temp);
    try {
        // The file was created with mode 0600; fchmod sets the final one because, unlike the mode
        // given to an open, it is not narrowed by the umask.
        if (::fchmod(fd.get(), mode) != 0)
            ThrowFileError(errno, temp);
        writer(fd.get());
        SyncFile(fd.get(), temp);
        fd.reset();
    } catch (...) {
        // Runs for any exception, also those of the caller's writer, and passes it on unchanged
        // once the temporary is gone.
        fd.reset();
        ::unlinkat(folder, temporaryName.c_str(), 0);
        throw;
    }
    // Stands outside the try block because CommitReplaceIn removes the temporary itself when the
    // rename fails.
    CommitReplaceIn(folder, temporaryName, at.name, path);
}

void AtomicReplaceContents(const std::string& path, std::string_view contents,
                           uint32_t newFileMode) {
    AtomicReplace(
        path, [&](int fd) { WriteAll(fd, contents.data(), contents.size(), path); }, newFileMode);
}

void WipeFile(const std::string& path) {
    const ResolvedPath at = ResolveNoSymlinks(path);
    WipeOpenedFile(OpenRegularForUpdateIn(at.folder.get(), at.name, path), at.folder.get(), at.name,
                   path);
}

// Takes over fd and closes it. When a pass fails it throws before the deletion, so the file keeps
// its name; WipeIfPresent then removes it by path.
void WipeOpenedFile(UniqueFd fd, int folder, const std::string& name, const std::string& path) {
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        ThrowFileError(errno, path);
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    if (size > 0) {
        std::vector<char> block(std::min<uint64_t>(size, kIoBlockSize));
        for (int round = 0; round < 4; ++round) {
            for (const char fill : {'\x00', '\xFF'}) {
                std::memset(block.data(), fill, block.size());
                // Each pass goes back to the start and covers exactly the size measured above, so
                // the file does not grow. A size of 2.5 MiB is written as 1, 1 and 0.5 MiB.
                if (::lseek(fd.get(), 0, SEEK_SET) != 0)
                    ThrowFileError(errno, path);
                uint64_t left = size;
                while (left > 0) {
                    const size_t n = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
                    WriteAll(fd.get(), block.data(), n, path);
                    left -= n;
                }
                // Without a sync after each pass, the page cache could merge them and only the
                // last fill would reach the disk.
                SyncData(fd.get(), path);
            }
        }
    }
    fd.reset();
    ::unlinkat(folder, name.c_str(), 0); // a failed deletion is not reported
}

// True means that a regular file was found, not that it is gone: the result of RemoveIfExists is
// not looked at.
bool WipeIfPresent(const std::string& path) {
    const std::optional<FileFacts> facts = TryStat(path);
    if (!facts || !facts->isRegular())
        return false;
    try {
        // Failures of the wipe are caught here because ~ScopedWipe calls this function, and an
        // exception leaving a destructor ends the process.
        WipeFile(path);
    } catch (...) {
        RemoveIfExists(path);
    }
    return true;
}

ScopedWipe::~ScopedWipe() {
    WipeIfPresent(path_);
}

// The unlinkat has no AT_REMOVEDIR, so a folder at the path stays and counts as a failure. err is
// left alone when something was removed.
bool RemoveIfExists(const std::string& path, int* err) {
    int failure = 0;
    try {
        const ResolvedPath at = ResolveNoSymlinks(path);
        if (::unlinkat(at.folder.get(), at.name.c_str(), 0) == 0)
            return true;
        failure = errno;
    } catch (const FileError& error) {
        failure = error.osError(); // its folder is gone, or is not a folder of its own
    }
    if (err)
        *err = failure;
    return false;
}

// A bare rename: unlike CommitReplace it syncs no folder and leaves "from" in place when it fails.
void RenameFile(const std::string& from, const std::string& to) {
    const ResolvedPath source = ResolveNoSymlinks(from);
    const ResolvedPath target = ResolveNoSymlinks(to);
    if (::renameat(source.folder.get(), source.name.c_str(), target.folder.get(),
                   target.name.c_str()) != 0)
        ThrowFileError(errno, from);
}

// Works on a descriptor so that the object whose type is checked is the one whose mode changes. It
// has to be a real open, as fchmod refuses an O_PATH descriptor.
void ChangeMode(const std::string& path, uint32_t mode) {
    const ResolvedPath at = ResolveNoSymlinks(path);
    UniqueFd fd(::openat(at.folder.get(), at.name.c_str(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd)
        ThrowFileError(errno, path);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        ThrowFileError(errno, path);
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        ThrowFileCause(kCauseInvalidFile, path);
    if (::fchmod(fd.get(), mode) != 0)
        ThrowFileError(errno, path);
}

namespace {

void RemoveTreeIn(int folder, const std::string& name) {
    // Tries a plain unlink first, which removes files and symlinks alike without entering them.
    // Linux answers EISDIR for a folder, and only that leads on to the listing below.
    if (::unlinkat(folder, name.c_str(), 0) == 0 || errno != EISDIR)
        return;
    // O_NOFOLLOW matters even after EISDIR: the folder may have been swapped for a symlink since,
    // and following it would delete files elsewhere.
    UniqueFd dir(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir)
        return;
    std::vector<std::string> entries;
    if (DIR* stream = ::fdopendir(::dup(dir.get()))) {
        while (const dirent* entry = ::readdir(stream)) {
            const std::string_view child(entry->d_name);
            if (child != "." && child != "..")
                entries.emplace_back(child);
        }
        ::closedir(stream);
    }
    // Children are removed relative to this folder's descriptor, which stays open during the
    // recursion, so one descriptor is held for each level of depth. If a child stays, the folder
    // is not empty and its own removal fails too.
    for (const std::string& child : entries)
        RemoveTreeIn(dir.get(), child);
    ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
}

} // namespace

void RemoveTree(const std::string& path) {
    try {
        const ResolvedPath at = ResolveNoSymlinks(path);
        RemoveTreeIn(at.folder.get(), at.name);
    } catch (const FileError&) {
        // best effort, as documented
    }
}

// A length of 0 means up to the end of the file. The result is not looked at, since this is only a
// head start for the later sync.
void StartWriteback(int fd) {
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

namespace {

// Copies as CopyFileRange does, to *at when it is given, moving it along.
void CopyRange(int from, uint64_t offset, uint64_t count, int to, uint64_t* at,
               const std::string& fromPath, const std::string& toPath,
               const std::function<void(uint64_t bytes)>& progress) {
    // Goes from true to false at most once; after that the rest of the range goes through block.
    bool inKernel = true;
    std::vector<char> block;
    while (count > 0) {
        // The kernel moves larger steps at once; a block of our own is kIoBlockSize.
        const size_t now = static_cast<size_t>(
            std::min<uint64_t>(count, inKernel ? 16 * kIoBlockSize : kIoBlockSize));
        size_t moved = 0;
        if (inKernel) {
            auto in = static_cast<loff_t>(offset);
            // With its own position passed in, the kernel leaves the target's file offset alone;
            // with a null pointer it writes at that offset and moves it. The source always gets a
            // position, so its file offset does not move.
            auto out = static_cast<loff_t>(at ? *at : 0);
            const ssize_t n = ::copy_file_range(from, &in, to, at ? &out : nullptr, now, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                          errno == EOPNOTSUPP || errno == EBADF))
                inKernel = false; // these file systems leave the copy to us
            else if (n < 0)
                ThrowFileError(errno, toPath);
            else if (n == 0)
                ThrowFileCause(kCauseEndOfFile, fromPath);
            else
                moved = static_cast<size_t>(n);
        }
        // Tested afresh, not as an else, so the step that the kernel just refused is done here in
        // the same round. Nothing had moved, so offset and count still fit.
        if (!inKernel) {
            block.resize(now);
            if (ReadFullAt(from, block.data(), now, offset, fromPath) != now)
                ThrowFileCause(kCauseEndOfFile, fromPath);
            iovec piece{block.data(), now};
            WritePieces(to, {&piece, 1}, at, toPath);
            // WritePieces has already moved *at, so the branch below adds to it only after a copy
            // in the kernel.
            moved = now;
        } else if (at) {
            *at += moved;
        }
        // The kernel may move less than it was asked to: if 5 MiB of 16 are done, the next round
        // starts 5 MiB further on.
        offset += moved;
        count -= moved;
        if (progress)
            progress(moved);
    }
}

} // namespace

void CopyFileRange(int from, uint64_t offset, uint64_t count, int to, const std::string& fromPath,
                   const std::string& toPath, const std::function<void(uint64_t bytes)>& progress) {
    CopyRange(from, offset, count, to, nullptr, fromPath, toPath, progress);
}

void CopyFileRangeAt(int from, uint64_t offset, uint64_t count, int to, uint64_t& toOffset,
                     const std::string& fromPath, const std::string& toPath) {
    CopyRange(from, offset, count, to, &toOffset, fromPath, toPath, {});
}

// The source is opened before any temporary is made, so a missing one leaves the target's folder
// untouched. The kernel copy moves the size measured at the open and throws if the file ends
// before it; the other way reads until the end, so it also takes in bytes added since.
void CopyFileAtomically(const std::string& from, const std::string& to, CopyBytes bytes) {
    OpenedFile source = OpenRegularForRead(from);
    AtomicReplace(to, [&](int fd) {
        if (bytes == CopyBytes::InKernel) {
            CopyFileRange(source.fd.get(), 0, source.facts.size, fd, from, to);
            return;
        }
        const size_t size = BlockToReadThrough(source.facts.size);
        const auto block = std::make_unique_for_overwrite<char[]>(size);
        for (;;) {
            const size_t n = ReadFull(source.fd.get(), block.get(), size, from);
            WriteAll(fd, block.get(), n, to);
            // For a source of 10 bytes the block is 11, so one read comes short and ends the loop.
            // If the size is an exact multiple of the block, a last read returns 0 and WriteAll
            // then makes no call.
            if (n < size)
                break;
        }
    });
}

} // namespace platform
