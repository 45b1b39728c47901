#pragma once

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <string_view>

namespace platform {

// Reads the entries of the folder open at fd (opened for reading, at its start), "." and ".."
// left out, in large blocks straight from the kernel: visit(name, type, inode) for each, type a
// DT_ constant (DT_UNKNOWN where the file system does not say). visit returns false to end the
// listing early. Returns 0, or the errno that cut the listing short after what was visited.
template <class Visit> int ForEachFolderEntry(int fd, Visit&& visit) {
    alignas(dirent64) char buffer[32 * 1024];
    for (;;) {
        const ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
        if (got == 0)
            return 0;
        if (got < 0)
            return errno;
        for (ssize_t at = 0; at < got;) {
            const auto* d = reinterpret_cast<const dirent64*>(buffer + at);
            at += d->d_reclen;
            const char* name = d->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            if (!visit(std::string_view(name, std::strlen(name)), d->d_type, d->d_ino))
                return 0;
        }
    }
}

} // namespace platform
