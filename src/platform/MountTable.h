#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One line of the mount table.
struct MountEntry {
    std::string mountPoint;
    std::string fsType;
    std::string source;
    uint32_t major = 0;
    uint32_t minor = 0;
};

enum class MountClass { Local, Remote, Optical, Removable, Pseudo };

// The mounted file systems, read from /proc/self/mountinfo (or a file given by a test).
class MountTable {
public:
    static MountTable Load(const std::string& mountInfoPath = "/proc/self/mountinfo");
    static MountTable Parse(std::string_view mountInfoText);

    const std::vector<MountEntry>& entries() const { return entries_; }

    // The mount that holds path (the longest mount point above it); nullptr when none does.
    const MountEntry* find(std::string_view path) const;

    // Mount points of real file systems (pseudo and volatile types left out), sorted, each once:
    // what "every drive" means here. A volatile one is still a place where the user may name a
    // folder; it is only not walked unasked.
    std::vector<std::string> realMountPoints() const;

    // The sysfs folder whose "removable" flags are read; a test may point it elsewhere.
    void setSysfsRoot(std::string root) { sysfsRoot_ = std::move(root); }
    MountClass classify(const MountEntry& entry) const;

private:
    std::vector<MountEntry> entries_;
    std::string sysfsRoot_ = "/sys";
};

// True for proc, sysfs, cgroup and the other virtual file systems the kernel makes up: they
// hold no stored files.
bool IsPseudoFileSystem(std::string_view fsType);
// True for tmpfs and ramfs: real files, held in memory and gone at the next start.
bool IsVolatileFileSystem(std::string_view fsType);
// True for the FAT family, where a file cannot reach 4 GiB.
bool IsFatFileSystem(std::string_view fsType);

// Whether the device (as FileFacts::device gives it) is mounted with a FAT file system, whose
// files carry an attribute byte of their own. A device seen before is answered from memory, so a
// file elsewhere costs no system call; the mount table is read again for a device not seen yet,
// and forgotten when the system reports it changed (asked at most once a second), since a device
// number may come back with another file system on it. Thread-safe.
bool IsOnFatMount(uint64_t device);

} // namespace platform
