#pragma once

#include "platform/SafeFile.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// One running copy per user: an exclusive flock on a lock file of a fixed name. The lock is held
// for as long as the object lives and is released by the kernel if the process dies.
class InstanceLock {
public:
    // The folder of the lock file. For root, "darirudizi" in runFolder, a folder only root may
    // write, so no other user can take the lock first (root's XDG_RUNTIME_DIR, when sudo keeps
    // it, belongs to the invoking user). Else $XDG_RUNTIME_DIR; /tmp where that is missing.
    static std::string DefaultFolder(std::string_view runFolder = "/run");

    // Takes the lock, or returns nothing when another process holds it. As root the folder is
    // made (mode 0700) when missing, and one that is a symlink, not root's, or writable by group
    // or others is refused with kCauseInvalidFile and never followed. A lock file that can't be
    // created or locked for any other reason throws FileError.
    static std::optional<InstanceLock> TryAcquire(const std::string& folder,
                                                  const std::string& name);

    const std::string& path() const { return path_; }

private:
    InstanceLock(UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}

    UniqueFd fd_;
    std::string path_;
};

} // namespace platform
