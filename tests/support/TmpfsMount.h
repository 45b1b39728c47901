#pragma once

#include <string>

namespace testsupport {

// A small tmpfs mounted on a folder (made when missing) for the life of the object: another file
// system inside a tree, or a disk that fills up. Mounting needs root, as in CI; when the mount is
// refused, mounted() is false and the test skips.
class TmpfsMount {
public:
    // type "ramfs" mounts the simpler memory file system, which keeps no extended attributes and
    // so no access-control lists.
    TmpfsMount(std::string mountPoint, const std::string& options, const char* type = "tmpfs");
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool mounted_ = false;
};

} // namespace testsupport
