#include "platform/MountTable.h"

#include "platform/FileError.h"
#include "platform/SafeFile.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <unordered_map>

namespace platform {

namespace {

// mountinfo writes space, tab, newline and backslash as \ooo.
std::string DecodeOctalEscapes(std::string_view text) {
    auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && octal(text[i + 1]) && octal(text[i + 2]) &&
            octal(text[i + 3])) {
            out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                     (text[i + 3] - '0'));
            i += 3;
            continue;
        }
        out += text[i];
    }
    return out;
}

std::vector<std::string_view> SplitSpaces(std::string_view line) {
    std::vector<std::string_view> parts;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ')
            ++i;
        if (i > start)
            parts.push_back(line.substr(start, i - start));
    }
    return parts;
}

bool IsUnder(std::string_view path, std::string_view mountPoint) {
    if (mountPoint == "/")
        return !path.empty() && path[0] == '/';
    if (path.size() < mountPoint.size() || path.compare(0, mountPoint.size(), mountPoint) != 0)
        return false;
    return path.size() == mountPoint.size() || path[mountPoint.size()] == '/';
}

bool ReadFlag(const std::string& path) {
    try {
        const std::string text = ReadKernelFile(path);
        return !text.empty() && text[0] == '1';
    } catch (...) {
        return false;
    }
}

// The answers of IsOnFatMount, by device.
class FatDevices {
public:
    // until: when the answers are next checked against the mount table; this one may be kept
    // till then.
    bool contains(uint64_t device, std::chrono::steady_clock::time_point& until) {
        const std::lock_guard lock(mutex_);
        forgetWhenMountsChanged();
        until = checked_ + kRecheck;
        auto known = known_.find(device);
        if (known == known_.end()) {
            load();
            // A device the table does not name (a subvolume, an overlay) is not FAT either.
            known = known_.try_emplace(device, false).first;
        }
        return known->second;
    }

private:
    void forgetWhenMountsChanged() {
        const auto now = std::chrono::steady_clock::now();
        if (now - checked_ < kRecheck)
            return;
        checked_ = now;
        if (!watch_)
            watch_.reset(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
        // The mount table reports a change since it was opened, or last asked, as POLLPRI.
        pollfd changed{watch_.get(), POLLPRI, 0};
        if (!watch_ || ::poll(&changed, 1, 0) != 0) {
            known_.clear();
            // The change stays reported until the table is read again; a fresh watch starts
            // from the table as it is now, so one change empties the cache once, not every second.
            watch_.reset();
        }
    }

    void load() {
        MountTable table;
        try {
            table = MountTable::Load();
        } catch (const FileError&) {
            return; // without a mount table nothing is taken for FAT
        }
        for (const MountEntry& entry : table.entries())
            known_[DeviceNumber(entry.major, entry.minor)] = IsFatFileSystem(entry.fsType);
    }

    static constexpr std::chrono::seconds kRecheck{1};
    std::mutex mutex_;
    std::unordered_map<uint64_t, bool> known_;
    UniqueFd watch_;
    std::chrono::steady_clock::time_point checked_;
};

} // namespace

bool IsOnFatMount(uint64_t device) {
    static FatDevices devices;
    // Walks ask for every entry they list, on several threads at once, and nearly always for the
    // device they asked about last: each thread keeps its last answer until the shared ones are
    // next checked, so the shared lock is not taken once an entry.
    struct Answer {
        uint64_t device = 0;
        bool fat = false;
        std::chrono::steady_clock::time_point until;
    };
    thread_local Answer last;
    if (last.device == device && std::chrono::steady_clock::now() < last.until)
        return last.fat;
    last.device = device;
    last.fat = devices.contains(device, last.until);
    return last.fat;
}

bool IsPseudoFileSystem(std::string_view fsType) {
    static constexpr std::array<std::string_view, 24> kPseudo = {
        "proc",       "sysfs",  "devtmpfs",  "devpts",          "cgroup",      "cgroup2",
        "securityfs", "pstore", "bpf",       "debugfs",         "tracefs",     "configfs",
        "fusectl",    "mqueue", "hugetlbfs", "autofs",          "binfmt_misc", "efivarfs",
        "rpc_pipefs", "nsfs",   "selinuxfs", "fuse.gvfsd-fuse", "fuse.portal", "nfsd"};
    return std::find(kPseudo.begin(), kPseudo.end(), fsType) != kPseudo.end();
}

bool IsVolatileFileSystem(std::string_view fsType) {
    return fsType == "tmpfs" || fsType == "ramfs";
}

bool IsFatFileSystem(std::string_view fsType) {
    return fsType == "vfat" || fsType == "msdos" || fsType == "fat";
}

MountTable MountTable::Load(const std::string& mountInfoPath) {
    return Parse(ReadKernelFile(mountInfoPath));
}

MountTable MountTable::Parse(std::string_view text) {
    MountTable table;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const auto parts = SplitSpaces(line);
        // id parent major:minor root mountpoint options [optional...] - fstype source superopts
        const auto dash = std::find(parts.begin(), parts.end(), std::string_view("-"));
        if (parts.size() < 7 || dash == parts.end() || parts.end() - dash < 3)
            continue;
        MountEntry entry;
        unsigned major = 0, minor = 0;
        if (std::sscanf(std::string(parts[2]).c_str(), "%u:%u", &major, &minor) == 2) {
            entry.major = major;
            entry.minor = minor;
        }
        entry.mountPoint = DecodeOctalEscapes(parts[4]);
        entry.fsType = std::string(*(dash + 1));
        entry.source = DecodeOctalEscapes(*(dash + 2));
        table.entries_.push_back(std::move(entry));
    }
    return table;
}

const MountEntry* MountTable::find(std::string_view path) const {
    const MountEntry* best = nullptr;
    // Later lines mount over earlier ones at the same point.
    for (const auto& entry : entries_) {
        if (!IsUnder(path, entry.mountPoint))
            continue;
        if (!best || entry.mountPoint.size() >= best->mountPoint.size())
            best = &entry;
    }
    return best;
}

std::vector<std::string> MountTable::realMountPoints() const {
    std::vector<std::string> points;
    for (const auto& entry : entries_) {
        // Only the mount that is visible at a point counts.
        if (find(entry.mountPoint) != &entry)
            continue;
        if (!IsPseudoFileSystem(entry.fsType) && !IsVolatileFileSystem(entry.fsType))
            points.push_back(entry.mountPoint);
    }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

MountClass MountTable::classify(const MountEntry& entry) const {
    static constexpr std::array<std::string_view, 12> kRemote = {
        "nfs",        "nfs4", "cifs", "smb3",      "smbfs", "sshfs",
        "fuse.sshfs", "9p",   "ceph", "fuse.ceph", "afs",   "fuse.glusterfs"};
    if (IsPseudoFileSystem(entry.fsType))
        return MountClass::Pseudo;
    if (std::find(kRemote.begin(), kRemote.end(), entry.fsType) != kRemote.end())
        return MountClass::Remote;
    if (entry.fsType == "iso9660" || entry.fsType == "udf" || entry.source.rfind("/dev/sr", 0) == 0)
        return MountClass::Optical;
    if (entry.major != 0) {
        const std::string dev = sysfsRoot_ + "/dev/block/" + std::to_string(entry.major) + ":" +
                                std::to_string(entry.minor);
        // A partition carries no flag of its own: its disk, one folder up, does.
        if (ReadFlag(dev + "/removable") || ReadFlag(dev + "/../removable"))
            return MountClass::Removable;
    }
    return MountClass::Local;
}

} // namespace platform
