#include "platform/FileFacts.h"

#include "platform/FileError.h"
#include "platform/PathResolver.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

namespace {

FileKind KindOf(uint32_t mode) {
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

uint32_t AttributesOf(const struct statx& sx, std::string_view name) {
    uint32_t word = 0;
    const uint32_t mode = sx.stx_mode;
    if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        word |= attr::kReadOnly;
    if (!name.empty() && name[0] == '.')
        word |= attr::kHidden;
    if (S_ISDIR(mode))
        word |= attr::kDirectory;
    if (S_ISLNK(mode))
        word |= attr::kReparsePoint;
    if (sx.stx_attributes_mask & STATX_ATTR_COMPRESSED & sx.stx_attributes)
        word |= attr::kCompressed;
    if (sx.stx_attributes_mask & STATX_ATTR_ENCRYPTED & sx.stx_attributes)
        word |= attr::kEncrypted;
    if (sx.stx_attributes_mask & STATX_ATTR_NODUMP & sx.stx_attributes)
        word |= attr::kNotIndexed;
    return word == 0 ? attr::kNormal : word;
}

} // namespace

FileFacts FactsFromStatx(const struct statx& sx, std::string_view name) {
    FileFacts facts;
    facts.kind = KindOf(sx.stx_mode);
    facts.size = sx.stx_size;
    facts.mode = sx.stx_mode;
    facts.uid = sx.stx_uid;
    facts.gid = sx.stx_gid;
    facts.device = (static_cast<uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    facts.inode = sx.stx_ino;
    facts.attributes = AttributesOf(sx, name);
    facts.lastWrite = FileTimeFromUnix(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    if (sx.stx_mask & STATX_BTIME)
        facts.creation = FileTimeFromUnix(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
    return facts;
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
    return FactsFromStatx(sx, name);
}

std::optional<FileFacts> TryStat(const std::string& path, int* err) {
    int failure = 0;
    try {
        const ResolvedPath at = ResolveNoSymlinks(path);
        if (auto facts = TryStatAt(at.folder.get(), at.name, &failure))
            return facts;
    } catch (const FileError& error) {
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
    return FactsFromStatx(sx, name);
}

} // namespace platform
