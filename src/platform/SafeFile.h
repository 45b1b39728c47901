#pragma once

#include "platform/FileFacts.h"
#include "platform/UniqueFd.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/uio.h>
#include <vector>

namespace platform {

// Reads and writes go in blocks of this size or larger.
inline constexpr size_t kIoBlockSize = 1 << 20;

// The block to read a file of size bytes through to its end in: no larger than the file needs, with
// one byte more than it holds, so that a short read shows the end at once; at most kIoBlockSize. A
// small file costs no megabyte of room.
inline size_t BlockToReadThrough(uint64_t size) {
    return static_cast<size_t>(size < kIoBlockSize ? size + 1 : kIoBlockSize);
}

// A regular file opened for reading, with the facts of that same descriptor.
struct OpenedFile {
    UniqueFd fd;
    FileFacts facts;
};

// Every path below is reached without following a symlink in any component (PathResolver.h): a
// folder on the way that is a symlink gives kCauseInvalidFile. The "In" forms work on a name in a
// folder already reached, for callers that keep to one folder through several steps; their path
// only names the file in errors.

// Opens a regular file for reading without following a symlink or blocking on a FIFO. A path that
// is not a regular file gives kCauseInvalidFile.
OpenedFile OpenRegularForRead(const std::string& path);
OpenedFile OpenRegularForReadIn(int folder, const std::string& name, const std::string& path);

// Opens an existing regular file for reading and writing, never through a symlink.
UniqueFd OpenRegularForUpdate(const std::string& path);
UniqueFd OpenRegularForUpdateIn(int folder, const std::string& name, const std::string& path);

// Creates a new file, mode 0600, O_EXCL|O_NOFOLLOW. With removeStale, a regular file already at
// the path (a leftover of ours) is removed first; a symlink or other object there is an error.
UniqueFd CreateExclusive(const std::string& path, bool removeStale = false);
UniqueFd CreateExclusiveIn(int folder, const std::string& name, const std::string& path,
                           bool removeStale = false);

// A read buffer of at least size bytes, kept by the calling thread from one file to the next: a
// pool reading on every core would otherwise map and unmap a megabyte for each large file, and the
// threads would queue on the process's memory map to do it. It stays the thread's until its next
// call, so a reader holds it only while it reads one file.
uint8_t* ThreadReadBuffer(size_t size);

// Reads until size bytes or end of file; returns the bytes read. A read that comes short with
// endsAt bytes in (where the file ended when the caller last looked) is taken as the end without
// asking once more; a file that changes after that is the caller's to notice, as it must anyway.
size_t ReadFull(int fd, void* buffer, size_t size, const std::string& pathForErrors,
                size_t endsAt = SIZE_MAX);
// Reads at an offset until size bytes or end of file; returns the bytes read.
size_t ReadFullAt(int fd, void* buffer, size_t size, uint64_t offset,
                  const std::string& pathForErrors);
void WriteAll(int fd, const void* data, size_t size, const std::string& pathForErrors);
// Writes the pieces in order, in as few calls as the system allows; it moves them along as it goes.
void WriteAllPieces(int fd, std::span<iovec> pieces, const std::string& pathForErrors);
// The same from offset on, leaving the file's offset where it was: threads that write apart from
// each other may share the descriptor. offset is moved past what is written, so after a failure it
// gives where the bytes written whole end.
void WriteAllPiecesAt(int fd, std::span<iovec> pieces, uint64_t& offset,
                      const std::string& pathForErrors);
void SyncData(int fd, const std::string& pathForErrors);
void SyncFile(int fd, const std::string& pathForErrors);
// Starts writing what the file holds to the disk without waiting, so that the sync that ends a
// long write finds most of it written. Nothing is promised: only the sync makes it so.
void StartWriteback(int fd);
// Syncs the folder that holds path, or a folder already reached. False, with the error in err,
// when its entries could not be put on the disk; a file system that has no folder sync counts as
// synced. Most callers go on either way; a commit keeps its journal until it is true.
bool SyncDirectoryOf(const std::string& path, int* err = nullptr);
bool SyncFolder(int folder, int* err = nullptr);

// Reads what is left of the open file fd to its end, with room for sizeHint bytes made first. A
// file that claims more than there is room for (a sparse one claims terabytes for nothing) throws
// FileError with ENOMEM, as any other read failure.
std::string ReadToEnd(int fd, uint64_t sizeHint, const std::string& pathForErrors);
// Reads a whole regular file into memory.
std::string ReadWholeFile(const std::string& path);
// The same, or nothing where no file is there at all; any other failure throws FileError.
std::optional<std::string> ReadWholeFileIfPresent(const std::string& path);
// Whether two regular files hold the same bytes: their sizes first, then their bytes block by
// block. Throws FileError.
bool SameBytes(const std::string& path, const std::string& otherPath);
// Reads a whole file that the kernel provides (/proc, /sys). Their symlinks ("self", the device
// links) are the kernel's own, which no user can plant, so they are followed.
std::string ReadKernelFile(const std::string& path);

// Collects writes into large blocks before they reach the descriptor.
class BlockWriter {
public:
    BlockWriter(int fd, std::string path, size_t blockSize = kIoBlockSize);
    ~BlockWriter(); // does not flush: a writer abandoned by an exception writes nothing more
    void write(std::string_view data);
    void write(const void* data, size_t size) {
        write(std::string_view(static_cast<const char*>(data), size));
    }
    void flush();
    uint64_t written() const { return written_; }

private:
    int fd_;
    std::string path_;
    std::string buffer_;
    size_t blockSize_;
    uint64_t written_ = 0;
};

// Copies count bytes of the open file `from`, from offset on, to `to` at its file offset: inside
// the kernel where the two file systems allow it, else in blocks of kIoBlockSize. progress (when
// given) is told the bytes of each block. A source that ends early gives EndOfFile naming
// fromPath; a write that fails names toPath.
void CopyFileRange(int from, uint64_t offset, uint64_t count, int to, const std::string& fromPath,
                   const std::string& toPath,
                   const std::function<void(uint64_t bytes)>& progress = {});
// The same to `to` at *toOffset, which is moved past what is written, leaving the file's offset
// where it was.
void CopyFileRangeAt(int from, uint64_t offset, uint64_t count, int to, uint64_t& toOffset,
                     const std::string& fromPath, const std::string& toPath);

// Replaces the file at path as one step: the writer fills a new temporary file in the same folder,
// which is synced and renamed over the path. If the writer throws, or any step fails, the old file
// is untouched and the temporary is removed. New files get the given mode (0600 by default); an
// existing file keeps its mode.
void AtomicReplace(const std::string& path, const std::function<void(int fd)>& writer,
                   uint32_t newFileMode = 0600);
void AtomicReplaceContents(const std::string& path, std::string_view contents,
                           uint32_t newFileMode = 0600);

// A new regular file without a name, in the folder of the path it is to replace: a crash leaves
// nothing of it. replace() puts it at that path in one step, as AtomicReplace puts its temporary
// (synced, given a name of its own, then renamed over the path); the file keeps its descriptor.
class UnnamedFile {
public:
    // Nothing where such a file can't be made there (a file system without them, a folder that
    // is not writable). Throws FileError when the folder can't be reached.
    static std::optional<UnnamedFile> CreateBeside(const std::string& path);
    int fd() const { return fd_.get(); }
    const std::string& path() const { return path_; }
    // An existing file keeps its mode; a new one gets newFileMode. Throws FileError naming the
    // path, with the old file untouched and nothing left beside it.
    void replace(uint32_t newFileMode = 0600);
    // The descriptor of a file that is never to be named: the file goes once it is closed.
    UniqueFd release() && { return std::move(fd_); }

private:
    UnnamedFile(std::string path, UniqueFd folder, std::string name, UniqueFd fd)
        : path_(std::move(path)), folder_(std::move(folder)), name_(std::move(name)),
          fd_(std::move(fd)) {}
    std::string path_;
    UniqueFd folder_;
    std::string name_;
    UniqueFd fd_;
};

// A new regular file of mode 0600 in the folder open at folder that no name leads to (O_TMPFILE): a
// crash leaves nothing of it. Empty, with errno set, where none can be made there; EOPNOTSUPP or
// EISDIR say that the file system or the kernel makes none at all.
UniqueFd CreateUnnamedIn(int folder);
// Gives the file open at fd, made by CreateUnnamedIn, the name `name` in the folder open at folder,
// never replacing a file there: 0, else the errno value (EEXIST when the name is taken).
int NameUnnamedIn(int fd, int folder, const std::string& name);
// Gives the file temporaryName in the folder open at folder the name `name` in its place, never
// replacing a file there: a second link, the temporary's own name then removed, or where the file
// system takes no hard link a rename that refuses to replace. 0, else the errno value (EEXIST when
// the name is taken), with the temporary left as it was.
int NameTemporaryIn(int folder, const std::string& temporaryName, const std::string& name);

// Renames the temporary file "from" (already synced) over "to"; the temporary is removed when
// the rename fails. Used by callers that build the temporary themselves. The "In" form renames
// within one folder already reached.
void CommitReplace(const std::string& from, const std::string& to);
void CommitReplaceIn(int folder, const std::string& temporaryName, const std::string& name,
                     const std::string& path);

// A unique name of our own for a temporary, short so that it fits beside a file of any name.
std::string TemporaryName();
// Whether name is one that TemporaryName gives: ".dz", the process id, ".", a count, ".", six
// digits and ".tmp", all in lower-case hexadecimal.
bool IsTemporaryName(std::string_view name);
// Removes the temporaries of ours (IsTemporaryName) that a run cut short left in the folder at
// path: only regular files of such names, never a symlink, and the folder reached without
// following one. Best effort: what cannot be listed or removed stays.
void RemoveTemporariesIn(const std::string& folder);

// The names of the entries of the folder at path, in the order the folder gives them, without "."
// and "..": the folder reached without following a symlink. Throws FileError.
std::vector<std::string> NamesInFolder(const std::string& path);
// A unique temporary name in the folder of path, for building a replacement beside it.
std::string TemporaryNameBeside(const std::string& path);
// The path of name in the folder of path.
std::string PathBeside(const std::string& path, std::string_view name);

// Overwrites a regular file four times with 0x00 then 0xFF (eight passes, each synced to disk) and
// deletes it. Refuses a symlink or anything that is not a regular file. A missing file is an error.
void WipeFile(const std::string& path);
// The same for the regular file open for writing at fd, named name in the folder open at folder.
void WipeOpenedFile(UniqueFd fd, int folder, const std::string& name, const std::string& path);

// Wipes a plain copy of ours if one is there: a regular file at path is wiped (and still removed
// when the wipe fails); anything else there is left alone. True when a file was there.
bool WipeIfPresent(const std::string& path);

// How a copy moves its bytes: through this process, a block at a time, or inside the kernel,
// sharing blocks where the file system can (for a copy as large as a database).
enum class CopyBytes { ThroughProcess, InKernel };

// Replaces "to" atomically by a byte copy of the regular file "from" (never read through a
// symlink).
void CopyFileAtomically(const std::string& from, const std::string& to,
                        CopyBytes bytes = CopyBytes::ThroughProcess);

// Wipes a plain working copy when it goes out of scope, on every way out of an operation. A copy
// that cannot be wiped is still removed.
class ScopedWipe {
public:
    explicit ScopedWipe(std::string path) : path_(std::move(path)) {}
    ~ScopedWipe();
    ScopedWipe(const ScopedWipe&) = delete;
    ScopedWipe& operator=(const ScopedWipe&) = delete;

private:
    std::string path_;
};

// Removes a file if it is there; true when something was removed, else errno in *err.
bool RemoveIfExists(const std::string& path, int* err = nullptr);

// Renames "from" to "to", replacing what stands there; throws FileError naming "from".
void RenameFile(const std::string& from, const std::string& to);

// Sets the mode of a regular file or folder (never a symlink).
void ChangeMode(const std::string& path, uint32_t mode);

// Removes a folder and everything in it, entering no symlink; best effort: what cannot be
// removed stays.
void RemoveTree(const std::string& path);

} // namespace platform
