#include "support/FailingStreamList.h"

#include "support/ArmedFailure.h"
#include "support/DescriptorPath.h"

#include <cstdarg>
#include <string>
#include <string_view>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

// As the code under test names it where the C library has no number for it yet.
#ifndef SYS_listxattrat
#define SYS_listxattrat 465
#endif

namespace testsupport {

namespace {

struct Armed {
    std::string path;
    int error = EIO;
};

ArmedFailure<Armed> g_failure;

// The path a name in a folder descriptor stands for.
std::string InFolder(int folder, std::string_view name) {
    return DescriptorPath(folder) + "/" + std::string(name);
}

// The path a "/proc/self/fd/N/name" argument stands for; other paths as they are.
std::string ThroughProc(std::string_view path) {
    constexpr std::string_view kProcFolders = "/proc/self/fd/";
    if (!path.starts_with(kProcFolders))
        return std::string(path);
    path.remove_prefix(kProcFolders.size());
    const size_t slash = path.find('/');
    if (slash == std::string_view::npos)
        return std::string(path);
    return InFolder(std::stoi(std::string(path.substr(0, slash))), path.substr(slash + 1));
}

// Whether listing the streams of the file at path is refused; errno is set when it is.
bool Refused(const std::string& path) {
    const auto lock = g_failure.lock();
    auto& armed = g_failure.state();
    if (!armed || path != armed->path)
        return false;
    errno = armed->error;
    return true;
}

} // namespace

FailingStreamList::FailingStreamList(std::string path, int error) {
    g_failure.arm(Armed{std::move(path), error});
}

FailingStreamList::~FailingStreamList() {
    g_failure.disarm();
}

} // namespace testsupport

extern "C" {
long __real_syscall(long number, ...);

// Every system call takes at most six register-wide arguments, all passed on as they came.
long __wrap_syscall(long number, ...) {
    va_list list;
    va_start(list, number);
    long args[6];
    for (long& arg : args)
        arg = va_arg(list, long);
    va_end(list);
    if (number == SYS_listxattrat && testsupport::g_failure.anyArmed() &&
        testsupport::Refused(testsupport::InFolder(static_cast<int>(args[0]),
                                                   reinterpret_cast<const char*>(args[1]))))
        return -1;
    return __real_syscall(number, args[0], args[1], args[2], args[3], args[4], args[5]);
}

ssize_t __real_llistxattr(const char* path, char* list, size_t size);

ssize_t __wrap_llistxattr(const char* path, char* list, size_t size) {
    if (testsupport::g_failure.anyArmed() && testsupport::Refused(testsupport::ThroughProc(path)))
        return -1;
    return __real_llistxattr(path, list, size);
}
}
