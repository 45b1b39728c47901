#pragma once

#include "platform/UniqueFd.h"
#include "support/TempDir.h"

#include <cstdint>
#include <string>

namespace testsupport {

// A small FAT file system in an image file, mounted through a loop device on a folder (made when
// missing) for the life of the object: files that carry a FAT attribute byte of their own. It
// needs root, a free loop device, mkfs.vfat (dosfstools) and a kernel with vfat; when any of them
// is missing, mounted() is false and skipReason() says which, for the test to skip with.
class VfatMount {
public:
    explicit VfatMount(std::string mountPoint);
    ~VfatMount();
    VfatMount(const VfatMount&) = delete;
    VfatMount& operator=(const VfatMount&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& skipReason() const { return skipReason_; }
    const std::string& path() const { return path_; }

    // Sets the FAT attribute byte of a file or folder on the mount (ATTR_* of linux/msdos_fs.h).
    // The file system keeps read-only in the mode as well.
    static void SetAttributes(const std::string& path, uint32_t byte);

private:
    bool attach(const std::string& image);

    std::string path_;
    TempDir imageFolder_;
    std::string loopDevice_;
    platform::UniqueFd loop_;
    bool mounted_ = false;
    std::string skipReason_;
};

} // namespace testsupport
