/*
 * Tells whether the caller counts as an administrator, and switches one capability on or off in
 * its effective set by reading, changing and writing back its capability sets.
 */
#include "platform/Privileges.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

struct CapabilitySets {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
};

bool ReadCapabilities(CapabilitySets& sets) {
    return ::syscall(SYS_capget, &sets.header, sets.data) == 0;
}

// A word holds 32 capabilities, so number 2 falls in word 0 with the mask 4.
constexpr unsigned kBackupWord = CAP_DAC_READ_SEARCH / 32;
constexpr unsigned kBackupBit = 1u << (CAP_DAC_READ_SEARCH % 32);

} // namespace

bool IsAdministrator() {
    if (geteuid() == 0)
        return true;
    CapabilitySets sets;
    return ReadCapabilities(sets) && (sets.data[kBackupWord].effective & kBackupBit) != 0;
}

bool SetBackupPrivilege(bool enabled) {
    CapabilitySets sets;
    if (!ReadCapabilities(sets))
        return false;
    auto& word = sets.data[kBackupWord];
    if (enabled) {
        if ((word.permitted & kBackupBit) == 0)
            return false;
        word.effective |= kBackupBit;
    } else {
        word.effective &= ~kBackupBit;
    }
    // capset replaces the sets as a whole, so those just read go back with one bit changed.
    return ::syscall(SYS_capset, &sets.header, sets.data) == 0;
}

} // namespace platform
