#pragma once

#include "platform/SafeFile.h"

#include <optional>
#include <string>

namespace platform {

// One running copy per user: an exclusive flock on a lock file of a fixed name. The lock is held
// for as long as the object lives and is released by the kernel if the process dies.
class InstanceLock {
public:
    // The folder of the lock file: /run/lock for root (its XDG_RUNTIME_DIR, when sudo keeps it,
    // belongs to the invoking user), else $XDG_RUNTIME_DIR; /tmp where those are missing.
    static std::string DefaultFolder();

    // Takes the lock, or returns nothing when another process holds it. A lock file that can't be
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
