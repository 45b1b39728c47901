/*
 * Lets one holder at a time have a named lock, by an exclusive flock on a file. TryAcquire opens
 * the folder, with stricter checks when the effective user is root, opens the lock file relative
 * to that descriptor and locks it without waiting. The descriptor then moves into the
 * InstanceLock, whose lifetime is the lock's.
 */
#include "platform/InstanceLock.h"

#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/PathResolver.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::string_view kRootLockFolderName = "darirudizi";

// Root's lock folder: whoever could swap or write it could take the lock before the program.
UniqueFd OpenRootOnlyFolder(const std::string& folder) {
    const ResolvedPath at = ResolveNoSymlinks(folder);
    // A folder that exists already is no error here; the checks below decide whether it will do.
    if (::mkdirat(at.folder.get(), at.name.c_str(), 0700) != 0 && errno != EEXIST)
        ThrowFileError(errno, folder);
    UniqueFd fd(::openat(at.folder.get(), at.name.c_str(),
                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        if (errno == ELOOP || errno == ENOTDIR)
            ThrowFileCause(kCauseInvalidFile, folder);
        ThrowFileError(errno, folder);
    }
    struct stat facts {};
    // Asked of the open descriptor rather than the path, so the folder examined is the very one
    // the lock file is opened in.
    if (::fstat(fd.get(), &facts) != 0)
        ThrowFileError(errno, folder);
    if (facts.st_uid != 0 || (facts.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        ThrowFileCause(kCauseInvalidFile, folder);
    return fd;
}

UniqueFd OpenFolder(const std::string& folder) {
    if (::geteuid() == 0)
        return OpenRootOnlyFolder(folder);
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd)
        ThrowFileError(errno, folder);
    return fd;
}

} // namespace

std::string InstanceLock::DefaultFolder(std::string_view runFolder) {
    if (::geteuid() == 0)
        return InFolder(runFolder, kRootLockFolderName);
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return runtime;
    return "/tmp";
}

std::optional<InstanceLock> InstanceLock::TryAcquire(const std::string& folder,
                                                     const std::string& name) {
    const UniqueFd folderFd = OpenFolder(folder);
    const std::string path = InFolder(folder, name);
    // Never through a symlink: in a shared folder someone else could plant one.
    UniqueFd fd(
        ::openat(folderFd.get(), name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd)
        ThrowFileError(errno, path);
    // flock belongs to the open file, not the process, so a second TryAcquire in the same process
    // gets nothing too. A lock file left on disk blocks nobody, as only the flock counts.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return std::nullopt;
        ThrowFileError(errno, path);
    }
    return InstanceLock(std::move(fd), path);
}

} // namespace platform
