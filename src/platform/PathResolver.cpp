#include "platform/PathResolver.h"

#include "platform/FileError.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <linux/openat2.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

[[noreturn]] void ThrowSymlinked(const std::string& path) {
    throw FileError(kCauseInvalidFile, ELOOP, path);
}

// Whether the kernel may still be asked: cleared for good once it says it has no openat2 (or a
// seccomp filter refuses it), so an old kernel costs one failed call, not one a file.
std::atomic<bool>& KernelMayResolve() {
    static std::atomic<bool> mayResolve{true};
    return mayResolve;
}

// One call that fails with ELOOP on a symlink in any component; -1 with errno otherwise.
int OpenFolderByKernel(const std::string& folder) {
    struct open_how how {};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, folder.c_str(), &how, sizeof how));
}

bool IsSymlinkIn(int folder, const char* name) {
    struct stat st {};
    return ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// With createMode, a missing folder on the way is made with that mode.
UniqueFd OpenFolderByWalk(std::string_view folder, const std::string& pathForErrors,
                          std::optional<uint32_t> createMode = std::nullopt) {
    UniqueFd current(::open(folder.front() == '/' ? "/" : ".", kFolderFlags));
    if (!current)
        ThrowFileError(errno, pathForErrors);
    size_t start = 0;
    while (start < folder.size()) {
        const size_t end = std::min(folder.find('/', start), folder.size());
        const std::string part(folder.substr(start, end - start));
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        UniqueFd next(::openat(current.get(), part.c_str(), kFolderFlags));
        if (!next && errno == ENOENT && createMode) {
            if (::mkdirat(current.get(), part.c_str(), *createMode) != 0 && errno != EEXIST)
                ThrowFileError(errno, pathForErrors);
            next.reset(::openat(current.get(), part.c_str(), kFolderFlags));
        }
        if (!next) {
            // O_NOFOLLOW|O_DIRECTORY on a symlink says ENOTDIR (or ELOOP): tell the two apart.
            const int err = errno;
            if (err == ELOOP || (err == ENOTDIR && IsSymlinkIn(current.get(), part.c_str())))
                ThrowSymlinked(pathForErrors);
            ThrowFileError(err, pathForErrors);
        }
        current = std::move(next);
    }
    return current;
}

UniqueFd OpenFolder(std::string_view folder, const std::string& pathForErrors,
                    Resolution resolution) {
    if (folder.empty())
        ThrowFileError(ENOENT, pathForErrors);
    if (resolution == Resolution::Automatic && KernelMayResolve().load(std::memory_order_relaxed)) {
        UniqueFd fd(OpenFolderByKernel(std::string(folder)));
        if (fd)
            return fd;
        const int err = errno;
        if (err == ELOOP)
            ThrowSymlinked(pathForErrors);
        if (err == ENOSYS || err == EPERM)
            KernelMayResolve().store(false, std::memory_order_relaxed);
        // A path longer than the kernel takes in one call is walked: each of its names fits.
        else if (err != EINVAL && err != E2BIG && err != EAGAIN && err != ENAMETOOLONG)
            ThrowFileError(err, pathForErrors);
    }
    return OpenFolderByWalk(folder, pathForErrors);
}

} // namespace

UniqueFd OpenFolderNoSymlinks(const std::string& path, Resolution resolution) {
    return OpenFolder(path, path, resolution);
}

UniqueFd MakeFoldersNoSymlinks(const std::string& path, uint32_t mode) {
    try {
        return OpenFolder(path, path, Resolution::Automatic);
    } catch (const FileError& error) {
        if (error.cause() != kCauseFileNotFound)
            throw;
    }
    return OpenFolderByWalk(path, path, mode);
}

UniqueFd OpenFolderToList(const std::string& path) {
    const UniqueFd folder = OpenFolder(path, path, Resolution::Automatic);
    UniqueFd fd(::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        ThrowFileError(errno, path);
    return fd;
}

namespace {

// The folder and the final component of path as ResolveNoSymlinks reaches them: the name never
// empty and without "/", "." for the root itself.
struct FolderAndName {
    std::string_view folder;
    std::string_view name;
};

FolderAndName SplitFolderAndName(const std::string& path) {
    std::string_view trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.remove_suffix(1);
    if (trimmed.empty())
        ThrowFileError(ENOENT, path);
    if (trimmed == "/")
        return {trimmed, "."};
    const size_t slash = trimmed.rfind('/');
    std::string_view folder = ".";
    if (slash == 0)
        folder = "/";
    else if (slash != std::string_view::npos)
        folder = trimmed.substr(0, slash);
    const std::string_view name =
        slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
    return {folder, name};
}

} // namespace

ResolvedPath ResolveNoSymlinks(const std::string& path, Resolution resolution) {
    const FolderAndName split = SplitFolderAndName(path);
    return {OpenFolder(split.folder, path, resolution), std::string(split.name)};
}

int KeptFolder::resolve(const std::string& path) {
    const FolderAndName split = SplitFolderAndName(path);
    if (!fd_ || split.folder != folder_) {
        // Let go first, so that a folder that can't be reached leaves none kept.
        fd_.reset();
        folder_.clear();
        fd_ = OpenFolder(split.folder, path, Resolution::Automatic);
        folder_.assign(split.folder);
    }
    name_.assign(split.name);
    return fd_.get();
}

} // namespace platform
