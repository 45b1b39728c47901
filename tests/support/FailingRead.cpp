#include "support/FailingRead.h"

#include "support/DescriptorPath.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <unistd.h>
#include <utility>

namespace testsupport {

namespace {

struct Armed {
    std::string path;
    int error = EIO;
    int refusals = 0;
    bool acts = false; // reads succeed, the first one followed by the action
    std::function<void()> afterFirstRead;
};

std::mutex g_mutex;
std::optional<Armed> g_armed;
// Read without the lock, so reads go straight through while nothing is armed.
std::atomic<bool> g_anyArmed{false};

} // namespace

FailingRead::FailingRead(std::string path, int error) {
    const std::lock_guard lock(g_mutex);
    g_armed = Armed{std::move(path), error, 0, false, {}};
    g_anyArmed = true;
}

FailingRead::FailingRead(std::string path, std::function<void()> afterFirstRead) {
    const std::lock_guard lock(g_mutex);
    g_armed = Armed{std::move(path), 0, 0, true, std::move(afterFirstRead)};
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
        std::unique_lock lock(testsupport::g_mutex);
        if (g_armed && path == g_armed->path) {
            if (!g_armed->acts) {
                ++g_armed->refusals;
                errno = g_armed->error;
                return -1;
            }
            const std::function<void()> action = std::exchange(g_armed->afterFirstRead, {});
            lock.unlock();
            const ssize_t got = __real_read(fd, data, size);
            if (action)
                action();
            return got;
        }
    }
    return __real_read(fd, data, size);
}
}
