#include "platform/InstanceLock.h"

#include "platform/FileError.h"
#include "platform/FileFacts.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

std::string InstanceLock::DefaultFolder() {
    if (geteuid() == 0) {
        const auto runLock = TryStat("/run/lock");
        return runLock && runLock->isDirectory() ? "/run/lock" : "/tmp";
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return runtime;
    return "/tmp";
}

std::optional<InstanceLock> InstanceLock::TryAcquire(const std::string& folder,
                                                     const std::string& name) {
    const std::string path = folder + "/" + name;
    // Never through a symlink: in a shared folder someone else could plant one.
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd)
        ThrowFileError(errno, path);
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return std::nullopt;
        ThrowFileError(errno, path);
    }
    return InstanceLock(std::move(fd), path);
}

} // namespace platform
