#include "platform/ServiceSource.h"

#include "platform/BusServiceSource.h"
#include "platform/FileServiceSource.h"

#include <systemd/sd-daemon.h>

namespace platform {

std::unique_ptr<ServiceSource> MakeServiceSource(const std::string& root,
                                                 const KernelModulePaths& modules) {
    // While systemd runs only its manager knows what runs: the files would show every service
    // stopped, so there is no falling back to them when the bus does not answer.
    if (root == "/" && sd_booted() > 0)
        return std::make_unique<BusServiceSource>(std::string(), root, modules);
    return std::make_unique<FileServiceSource>(root, modules);
}

} // namespace platform
