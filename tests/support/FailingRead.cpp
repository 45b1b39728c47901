#include "support/FailingRead.h"

#include "support/DescriptorPath.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <unistd.h>

namespace testsupport {

namespace {

struct Armed {
    std::string path;
    int error = EIO;
    int refusals = 0;
};

std::mutex g_mutex;
std::optional<Armed> g_armed;
// Read without the lock, so reads go straight through while nothing is armed.
std::atomic<bool> g_anyArmed{false};

} // namespace

FailingRead::FailingRead(std::string path, int error) {
    const std::lock_guard lock(g_mutex);
    g_armed = Armed{std::move(path), error, 0};
    g_anyArmed = true;
}

FailingRead::~FailingRead() {
    const std::lock_guard lock(g_mutex);
    g_armed.reset();
    g_anyArmed = false;
}

int FailingRead::refusals() const {
    const std::lock_guard lock(g_mutex);
    return g_armed->refusals;
}

} // namespace testsupport

extern "C" {
ssize_t __real_read(int fd, void* data, size_t size);

ssize_t __wrap_read(int fd, void* data, size_t size) {
    using testsupport::g_armed;
    if (testsupport::g_anyArmed.load()) {
        const std::string path = testsupport::DescriptorPath(fd);
        const std::lock_guard lock(testsupport::g_mutex);
        if (g_armed && path == g_armed->path) {
            ++g_armed->refusals;
            errno = g_armed->error;
            return -1;
        }
    }
    return __real_read(fd, data, size);
}
}
