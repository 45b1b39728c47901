/*
 * Builds a FAT file system in steps that each need the one before: image file, mkfs.vfat in a
 * child process, loop device, mount. A step that fails puts its reason in skipReason_ and the
 * constructor returns normally with mounted_ still false. On destruction the unmount runs first,
 * which lets the loop device go, and the folder with the image is removed after it as a member.
 */
#include "support/VfatMount.h"

#include "platform/UniqueFd.h"
#include "support/ChildProcess.h"
#include "support/FixtureTree.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/loop.h>
#include <linux/msdos_fs.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testsupport {

namespace {

// 8 * 1,048,576 = 8,388,608 bytes; ftruncate gives the file this length without writing data.
constexpr off_t kImageSize = 8 << 20;

std::string Failure(const std::string& what, int err) {
    return what + ": " + std::strerror(err);
}

} // namespace

VfatMount::VfatMount(std::string mountPoint) : path_(std::move(mountPoint)) {
    if (::geteuid() != 0) {
        skipReason_ = "a loop device needs root";
        return;
    }
    const std::string image = imageFolder_.file("fat.img");
    {
        // The inner block closes this descriptor before mkfs.vfat opens the image by name.
        const platform::UniqueFd fd(::open(image.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600));
        if (!fd || ::ftruncate(fd.get(), kImageSize) != 0) {
            skipReason_ = Failure("cannot make the image file", errno);
            return;
        }
    }
    const int made = RunInChild([&] {
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
        ::execlp("mkfs.vfat", "mkfs.vfat", "-n", "ATTRTEST", image.c_str(), nullptr);
        // execlp returns only when it fails, so 127 means that mkfs.vfat could not be started; its
        // own exit codes come through otherwise.
        return 127;
    });
    if (made != 0) {
        skipReason_ = made == 127 ? "mkfs.vfat (dosfstools) is not installed"
                                  : "mkfs.vfat failed with exit code " + std::to_string(made);
        return;
    }
    // attach() has already set skipReason_ when it gives false.
    if (!attach(image))
        return;
    MakeDirs(path_);
    if (::mount(loopDevice_.c_str(), path_.c_str(), "vfat", 0, "") != 0) {
        skipReason_ = errno == ENODEV ? "the kernel has no vfat file system"
                                      : Failure("mounting " + loopDevice_ + " failed", errno);
    } else {
        mounted_ = true;
    }
    // From now on only the mount holds the loop device: it lets go of the image when unmounted.
    loop_.reset();
}

VfatMount::~VfatMount() {
    // Without MNT_DETACH the unmount fails while a file on the mount is open, so a test must close
    // its files before this object goes.
    if (mounted_)
        ::umount2(path_.c_str(), 0);
}

// Binds the image to a free loop device that frees itself once it is unmounted and closed; it is
// kept open until the mount holds it, or closing would free it at once.
bool VfatMount::attach(const std::string& image) {
    const platform::UniqueFd control(::open("/dev/loop-control", O_RDWR | O_CLOEXEC));
    if (!control) {
        skipReason_ = Failure("no loop device can be had (/dev/loop-control)", errno);
        return false;
    }
    const platform::UniqueFd backing(::open(image.c_str(), O_RDWR | O_CLOEXEC));
    // Another process may take the free device first: ask again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The number is not reserved: the device is claimed only by LOOP_CONFIGURE below, which
        // gives EBUSY when another process was quicker, and the next round asks for a new number.
        const int number = ::ioctl(control.get(), LOOP_CTL_GET_FREE);
        if (number < 0) {
            skipReason_ = Failure("no free loop device", errno);
            return false;
        }
        const std::string device = "/dev/loop" + std::to_string(number);
        platform::UniqueFd loop(::open(device.c_str(), O_RDWR | O_CLOEXEC));
        if (!loop) {
            skipReason_ = Failure("cannot open " + device, errno);
            return false;
        }
        loop_config config{};
        // The kernel takes its own reference to the image, so backing may close on return while
        // the device stays attached.
        config.fd = static_cast<uint32_t>(backing.get());
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        if (::ioctl(loop.get(), LOOP_CONFIGURE, &config) == 0) {
            loopDevice_ = device;
            loop_ = std::move(loop);
            return true;
        }
        if (errno != EBUSY) {
            skipReason_ = Failure("cannot attach the image to " + device, errno);
            return false;
        }
    }
    skipReason_ = "every free loop device was taken by another process";
    return false;
}

void VfatMount::SetAttributes(const std::string& path, uint32_t byte) {
    // Opened for reading only, because path may be a folder and a folder cannot be opened for
    // writing.
    const platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd || ::ioctl(fd.get(), FAT_IOCTL_SET_ATTRIBUTES, &byte) != 0)
        throw std::runtime_error(Failure("cannot set the FAT attributes of " + path, errno));
}

} // namespace testsupport
