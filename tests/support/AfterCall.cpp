/*
 * Runs a test's action right after a chosen openat or statx call. The linker leads those calls to
 * the __wrap_ functions, which make the real call first and then pass its path to Returned. That
 * counts matching calls against the one armed state, which lives as long as the AfterCall object
 * unless the action runs first.
 */
#include "support/AfterCall.h"

#include "support/ArmedFailure.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <utility>

namespace testsupport {

namespace {

struct Armed {
    AfterCall::Function function;
    std::string name;
    int left;
    std::function<void()> action;
};

ArmedFailure<Armed> g_armed;
std::atomic<bool> g_ran{false};

std::string_view LastComponent(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A call of function for path has returned: the action runs if this is the call it waits for.
void Returned(AfterCall::Function function, const char* path) {
    if (!g_armed.anyArmed() || !path)
        return;
    std::function<void()> action;
    {
        const auto lock = g_armed.lock();
        auto& armed = g_armed.state();
        // Only a call that matches in function and name reaches the countdown: with a count of 2
        // the first leaves 1 and returns, the second leaves 0 and goes on.
        if (!armed || armed->function != function || LastComponent(path) != armed->name ||
            --armed->left > 0)
            return;
        // Taken out and disarmed under the lock but run after its release, as an action that opens
        // a file comes back through here and would wait for the lock its own thread holds.
        action = std::move(armed->action);
        armed.reset();
    }
    const int err = errno; // the caller reads the call's own
    action();
    g_ran = true;
    errno = err;
}

} // namespace

AfterCall::AfterCall(Function function, std::string name, int count,
                     std::function<void()> action) {
    // Cleared before arming, or a call on another thread could set it and have it wiped.
    g_ran = false;
    g_armed.arm(Armed{function, std::move(name), count, std::move(action)});
}

AfterCall::~AfterCall() {
    g_armed.disarm();
}

bool AfterCall::ran() const {
    return g_ran;
}

} // namespace testsupport

extern "C" {
int __real_openat(int folder, const char* path, int flags, ...);
int __real_statx(int folder, const char* path, int flags, unsigned mask, struct statx* buffer);

int __wrap_openat(int folder, const char* path, int flags, ...) {
    mode_t mode = 0;
    // O_TMPFILE contains the bits of O_DIRECTORY, so the whole value is compared; otherwise
    // opening a folder would read a mode that was not passed.
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list list;
        va_start(list, flags);
        mode = va_arg(list, mode_t);
        va_end(list);
    }
    const int fd = __real_openat(folder, path, flags, mode);
    testsupport::Returned(testsupport::AfterCall::Function::Openat, path);
    return fd;
}

int __wrap_statx(int folder, const char* path, int flags, unsigned mask, struct statx* buffer) {
    const int result = __real_statx(folder, path, flags, mask, buffer);
    testsupport::Returned(testsupport::AfterCall::Function::Statx, path);
    return result;
}
}
