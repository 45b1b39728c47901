/*
 * Stands in for read() by the linker's wrapping: __wrap_read compares the descriptor's path with
 * the armed one, then refuses the read or lets it through and runs the action. The object arms and
 * disarms the shared g_failure. Other reads pass on to __real_read.
 */
#include "support/FailingRead.h"

#include "support/ArmedFailure.h"
#include "support/DescriptorPath.h"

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

ArmedFailure<Armed> g_failure;

} // namespace

FailingRead::FailingRead(std::string path, int error) {
    g_failure.arm(Armed{std::move(path), error, 0, false, {}});
}

FailingRead::FailingRead(std::string path, std::function<void()> afterFirstRead) {
    g_failure.arm(Armed{std::move(path), 0, 0, true, std::move(afterFirstRead)});
}

FailingRead::~FailingRead() {
    g_failure.disarm();
}

int FailingRead::refusals() const {
    const auto lock = g_failure.lock();
    return g_failure.state()->refusals;
}

} // namespace testsupport

extern "C" {
ssize_t __real_read(int fd, void* data, size_t size);

ssize_t __wrap_read(int fd, void* data, size_t size) {
    using testsupport::g_failure;
    // Spares reads the path lookup while nothing is armed; the state is tested again under the
    // lock, as it may have been disarmed since.
    if (g_failure.anyArmed()) {
        const std::string path = testsupport::DescriptorPath(fd);
        auto lock = g_failure.lock();
        auto& armed = g_failure.state();
        if (armed && path == armed->path) {
            if (!armed->acts) {
                ++armed->refusals;
                errno = armed->error;
                return -1;
            }
            // Taken out under the lock, so that of several reading threads only one gets the
            // action.
            const std::function<void()> action = std::exchange(armed->afterFirstRead, {});
            // Released before the action, which may itself read and so come back here for the same
            // lock.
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
