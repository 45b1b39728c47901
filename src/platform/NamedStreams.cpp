#include "platform/NamedStreams.h"

#include "platform/FileError.h"
#include "platform/PathResolver.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

// listxattrat came with Linux 6.13, under the number every architecture shares since then.
#ifndef SYS_listxattrat
#define SYS_listxattrat 465
#endif

namespace platform {

namespace {

bool IsStreamName(std::string_view name) {
    return name.starts_with("user.") || name.starts_with("trusted.") ||
           name.starts_with("security.");
}

// Whether the kernel lists the names of an entry in a folder descriptor (listxattrat); until a
// call says it does not (or a sandbox refuses the unknown call), it is assumed to.
std::atomic<bool> kernelListsAt{true};

// llistxattr for name in folder, never following name itself. Without listxattrat the folder is
// named through /proc, a link to the folder itself, and only the final name is looked up.
ssize_t ListNamesIn(int folder, const char* name, char* buffer, size_t size, StreamLookup lookup) {
    if (lookup == StreamLookup::Automatic && kernelListsAt.load(std::memory_order_relaxed)) {
        const long got =
            ::syscall(SYS_listxattrat, folder, name, AT_SYMLINK_NOFOLLOW, buffer, size);
        if (got >= 0 || (errno != ENOSYS && errno != EPERM))
            return got;
        kernelListsAt.store(false, std::memory_order_relaxed);
    }
    const std::string target = "/proc/self/fd/" + std::to_string(folder) + "/" + std::string(name);
    return ::llistxattr(target.c_str(), buffer, size);
}

} // namespace

int TryListNamedStreamsIn(int folder, const char* name, std::vector<std::string>& names,
                          StreamLookup lookup) {
    names.clear();
    // One call for nearly every file. The kernel allocates as much as the buffer offered, so the
    // buffer starts small and grows only for a file with a longer list.
    thread_local std::string buffer(1024, '\0');
    ssize_t got = ListNamesIn(folder, name, buffer.data(), buffer.size(), lookup);
    while (got < 0 && errno == ERANGE) {
        const ssize_t needed = ListNamesIn(folder, name, nullptr, 0, lookup);
        if (needed < 0)
            break;
        buffer.resize(static_cast<size_t>(needed) + 1);
        got = ListNamesIn(folder, name, buffer.data(), buffer.size(), lookup);
    }
    if (got < 0) {
        const int err = errno;
        return err == ENOTSUP || err == EACCES ? 0 : err;
    }
    for (size_t at = 0; at < static_cast<size_t>(got);) {
        const size_t left = static_cast<size_t>(got) - at;
        const std::string_view listed(buffer.data() + at, ::strnlen(buffer.data() + at, left));
        at += listed.size() + 1;
        if (IsStreamName(listed))
            names.emplace_back(listed);
    }
    std::sort(names.begin(), names.end());
    return 0;
}

std::vector<std::string> ListNamedStreamsIn(int folder, const std::string& name,
                                            const std::string& path, StreamLookup lookup) {
    std::vector<std::string> names;
    if (const int err = TryListNamedStreamsIn(folder, name.c_str(), names, lookup))
        ThrowFileError(err, path);
    return names;
}

std::vector<std::string> ListNamedStreams(const std::string& path, StreamLookup lookup) {
    const ResolvedPath resolved = ResolveNoSymlinks(path);
    return ListNamedStreamsIn(resolved.folder.get(), resolved.name, path, lookup);
}

} // namespace platform
