/*
 * Turns statx records into FileFacts values, whose attribute word is put together from mode bits,
 * the name and, on a FAT mount, a byte read by ioctl. Path lookups take the record relative to an
 * open folder in TryStatAt and go through FactsFromStatx, which may open the file for that byte;
 * StatFd asks the descriptor it was given instead. Both ways meet in MakeFacts. TryStat turns
 * failures into an errno, while Stat and StatFd throw.
 */
#include "platform/FileFacts.h"

#include "platform/FileError.h"
#include "platform/MountTable.h"
#include "platform/PathResolver.h"
#include "platform/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

namespace platform {

FileKind KindOfMode(uint32_t mode) {
    // The type codes share bits, so the masked field is compared whole: a block device's 0060000
    // contains the directory's 0040000.
    switch (mode & S_IFMT) {
    case S_IFREG:
        return FileKind::Regular;
    case S_IFDIR:
        return FileKind::Directory;
    case S_IFLNK:
        return FileKind::Symlink;
    case S_IFIFO:
        return FileKind::Fifo;
    case S_IFSOCK:
        return FileKind::Socket;
    case S_IFCHR:
        return FileKind::CharDevice;
    case S_IFBLK:
        return FileKind::BlockDevice;
    default:
        return FileKind::Other;
    }
}

namespace {

uint64_t DeviceOf(const struct statx& sx) {
    return DeviceNumber(sx.stx_dev_major, sx.stx_dev_minor);
}

// System and archive from the attribute byte that a FAT file system keeps for the file open as
// fd; its bits have the values of the word. Nothing when the byte cannot be read.
uint32_t FatAttributesOf(int fd) {
    uint32_t byte = 0;
    if (fd < 0 || ::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &byte) != 0)
        return 0;
    // The byte has read-only and hidden bits too, but AttributesOf takes those from the mode and
    // the name, so they are masked off here.
    return byte & (attr::kSystem | attr::kArchive);
}

// Only files and folders are opened for the byte (a FAT file system holds nothing else), and only
// on a FAT mount, so no other file costs a system call.
bool MayHaveFatByte(const struct statx& sx) {
    return (S_ISREG(sx.stx_mode) || S_ISDIR(sx.stx_mode)) && IsOnFatMount(DeviceOf(sx));
}

uint32_t FatAttributesAt(const struct statx& sx, int folder, std::string_view name) {
    if (!MayHaveFatByte(sx))
        return 0;
    // The name may stand for something else by now: O_NOFOLLOW refuses a symlink, O_NONBLOCK keeps
    // a FIFO from stalling the open, and O_DIRECTORY fails unless a folder is still a folder.
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC |
                      (S_ISDIR(sx.stx_mode) ? O_DIRECTORY : 0);
    const UniqueFd fd(::openat(folder, std::string(name).c_str(), flags));
    return FatAttributesOf(fd.get());
}

// The one mapping from what the system knows of a file to its attribute word.
uint32_t AttributesOf(const struct statx& sx, std::string_view name, uint32_t fatAttributes) {
    uint32_t word = fatAttributes;
    const uint32_t mode = sx.stx_mode;
    // Read-only means that nobody has a write bit: 0444 sets it, 0644 does not. Whether this
    // process may write plays no part.
    if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        word |= attr::kReadOnly;
    if (!name.empty() && name[0] == '.')
        word |= attr::kHidden;
    if (S_ISDIR(mode))
        word |= attr::kDirectory;
    if (S_ISLNK(mode))
        word |= attr::kReparsePoint;
    // The mask tells which attributes the file system reports at all, so a bit counts only when it
    // is set in both words.
    if (sx.stx_attributes_mask & STATX_ATTR_COMPRESSED & sx.stx_attributes)
        word |= attr::kCompressed;
    if (sx.stx_attributes_mask & STATX_ATTR_ENCRYPTED & sx.stx_attributes)
        word |= attr::kEncrypted;
    if (sx.stx_attributes_mask & STATX_ATTR_NODUMP & sx.stx_attributes)
        word |= attr::kNotIndexed;
    // kNormal only stands alone: a 0644 file "a" with no other bits gives 0x80, a 0444 file ".a"
    // gives 0x1 | 0x2 = 0x3.
    return word == 0 ? attr::kNormal : word;
}

FileFacts MakeFacts(const struct statx& sx, std::string_view name, uint32_t fatAttributes) {
    FileFacts facts;
    facts.kind = KindOfMode(sx.stx_mode);
    facts.size = sx.stx_size;
    facts.mode = sx.stx_mode;
    facts.uid = sx.stx_uid;
    facts.gid = sx.stx_gid;
    facts.device = DeviceOf(sx);
    facts.inode = sx.stx_ino;
    facts.attributes = AttributesOf(sx, name, fatAttributes);
    facts.lastWrite = FileTimeFromUnix(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    facts.changeSeconds = sx.stx_ctime.tv_sec;
    facts.changeNanoseconds = sx.stx_ctime.tv_nsec;
    // statx can succeed without a birth time, so the mask it returns decides, not the one asked
    // for.
    if (sx.stx_mask & STATX_BTIME)
        facts.creation = FileTimeFromUnix(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
    return facts;
}

} // namespace

FileFacts FactsFromStatx(const struct statx& sx, int folder, std::string_view name) {
    return MakeFacts(sx, name, FatAttributesAt(sx, folder, name));
}

namespace {

constexpr unsigned kStatxMask = STATX_BASIC_STATS | STATX_BTIME;

} // namespace

std::string_view BaseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view DirName(std::string_view path) {
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    // Without this case "/a" would give "", the answer for a bare name, rather than "/".
    if (slash == 0)
        return path.substr(0, 1);
    return path.substr(0, slash);
}

std::string InFolder(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path.back() != '/')
        path.push_back('/');
    path.append(name);
    return path;
}

std::optional<FileFacts> TryStatAt(int folder, const std::string& name, int* err) {
    struct statx sx {};
    if (statx(folder, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kStatxMask, &sx) != 0) {
        if (err)
            *err = errno;
        return std::nullopt;
    }
    return FactsFromStatx(sx, folder, name);
}

std::optional<FileFacts> TryStat(const std::string& path, int* err, KeptFolder* kept) {
    int failure = 0;
    try {
        // Declared outside the if because its descriptor must stay open until TryStatAt is done
        // with the number.
        ResolvedPath own; // the path's own folder, when none is kept
        if (!kept)
            own = ResolveNoSymlinks(path);
        const int folder = kept ? kept->resolve(path) : own.folder.get();
        if (auto facts = TryStatAt(folder, kept ? kept->name() : own.name, &failure))
            return facts;
    } catch (const FileError& error) {
        // An error that carries no errno becomes EIO, as 0 in *err would look like success.
        failure = error.osError() != 0 ? error.osError() : EIO;
    }
    if (err)
        *err = failure;
    return std::nullopt;
}

FileFacts Stat(const std::string& path) {
    const ResolvedPath at = ResolveNoSymlinks(path);
    int err = 0;
    auto facts = TryStatAt(at.folder.get(), at.name, &err);
    if (!facts)
        ThrowFileError(err, path);
    return *facts;
}

FileFacts StatFd(int fd, std::string_view name, const std::string& pathForErrors) {
    struct statx sx {};
    if (statx(fd, "", AT_EMPTY_PATH, kStatxMask, &sx) != 0)
        ThrowFileError(errno, pathForErrors);
    return MakeFacts(sx, name, MayHaveFatByte(sx) ? FatAttributesOf(fd) : 0);
}

bool SameFile(const std::string& a, const std::string& b) {
    const auto first = TryStat(a);
    const auto second = TryStat(b);
    // Inode numbers repeat across devices, so both must match. Two missing paths are not the same
    // file; two hard links to one inode are.
    return first && second && first->device == second->device && first->inode == second->inode;
}

} // namespace platform
