/*
 * Mounts a memory file system for a test; the destructor detaches it with MNT_DETACH, so files
 * still open there do not block the unmount.
 */
#include "support/TmpfsMount.h"

#include "support/FixtureTree.h"

#include <sys/mount.h>

namespace testsupport {

TmpfsMount::TmpfsMount(std::string mountPoint, const std::string& options, const char* type)
    : path_(std::move(mountPoint)) {
    MakeDirs(path_);
    mounted_ = ::mount(type, path_.c_str(), type, 0, options.c_str()) == 0;
}

TmpfsMount::~TmpfsMount() {
    if (mounted_)
        ::umount2(path_.c_str(), MNT_DETACH);
}

} // namespace testsupport
