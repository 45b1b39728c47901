/*
 * Ties a bind mount to an object's life: the target folder must exist before mounting, and a
 * refused mount is remembered so that nothing is detached.
 */
#include "support/BindMount.h"

#include "support/FixtureTree.h"

#include <sys/mount.h>

namespace testsupport {

BindMount::BindMount(const std::string& source, std::string mountPoint)
    : path_(std::move(mountPoint)) {
    MakeDirs(path_);
    mounted_ = ::mount(source.c_str(), path_.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

BindMount::~BindMount() {
    if (mounted_)
        ::umount2(path_.c_str(), MNT_DETACH);
}

} // namespace testsupport
