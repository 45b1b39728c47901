#include "platform/AclEntries.h"

#include "platform/FileError.h"
#include "platform/PathResolver.h"
#include "platform/RecordText.h"

#include <acl/libacl.h>
#include <atomic>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {

namespace {

struct AclFree {
    void operator()(void* acl) const { acl_free(acl); }
};
using AclHandle = std::unique_ptr<std::remove_pointer_t<acl_t>, AclFree>;

bool IsNotSupported(int err) {
    return err == ENOTSUP || err == EOPNOTSUPP;
}

// Each kind of entry: libacl's tag and the domain word the records show.
struct TagRow {
    AclEntry::Tag tag;
    acl_tag_t libaclTag;
    const char* word;
};
constexpr TagRow kTags[] = {
    {AclEntry::Tag::Owner, ACL_USER_OBJ, "Owner"},
    {AclEntry::Tag::User, ACL_USER, "User"},
    {AclEntry::Tag::OwningGroup, ACL_GROUP_OBJ, "Owning Group"},
    {AclEntry::Tag::Group, ACL_GROUP, "Group"},
    {AclEntry::Tag::Mask, ACL_MASK, "Mask"},
    {AclEntry::Tag::Other, ACL_OTHER, "Other"},
};

const TagRow* RowOfTag(AclEntry::Tag tag) {
    for (const TagRow& row : kTags)
        if (row.tag == tag)
            return &row;
    return nullptr;
}

const TagRow* RowOfLibaclTag(acl_tag_t tag) {
    for (const TagRow& row : kTags)
        if (row.libaclTag == tag)
            return &row;
    return nullptr;
}

unsigned PermissionsOf(acl_entry_t entry) {
    acl_permset_t set = nullptr;
    if (acl_get_permset(entry, &set) != 0)
        return 0;
    return (acl_get_perm(set, ACL_READ) == 1 ? 4u : 0u) |
           (acl_get_perm(set, ACL_WRITE) == 1 ? 2u : 0u) |
           (acl_get_perm(set, ACL_EXECUTE) == 1 ? 1u : 0u);
}

uint32_t QualifierOf(acl_entry_t entry) {
    void* qualifier = acl_get_qualifier(entry);
    if (!qualifier)
        return AclEntry::kNoId;
    const uint32_t id = *static_cast<const uint32_t*>(qualifier);
    acl_free(qualifier);
    return id;
}

// Looks an id up with a getpwuid_r/getgrgid_r-shaped call, growing the buffer as it asks.
template <typename Record, typename Lookup>
std::optional<std::string> LookUpName(uint32_t id, Lookup lookup, int sizeHint) {
    long size = ::sysconf(sizeHint);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 1024);
    for (;;) {
        Record record{};
        Record* found = nullptr;
        const int err = lookup(id, &record, buffer.data(), buffer.size(), &found);
        if (err == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (err != 0 || !found)
            return std::nullopt;
        if constexpr (std::is_same_v<Record, passwd>)
            return std::string(found->pw_name);
        else
            return std::string(found->gr_name);
    }
}

// The lstat facts of path that tell whether it is still the file that was read.
struct Identity {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint32_t type = 0;
    bool operator==(const Identity&) const = default;
};

Identity IdentityOf(const FileFacts& facts) {
    return {facts.device, facts.inode, facts.mode & S_IFMT};
}

// The facts of path looked at again, never followed: of at.name in at.folder where the caller
// reached it there.
std::optional<FileFacts> Relstat(const std::string& path, const FileFacts& before,
                                 const ReachedAt* at) {
    struct stat st {};
    if ((at ? ::fstatat(at->folder, at->name.c_str(), &st, AT_SYMLINK_NOFOLLOW)
            : ::lstat(path.c_str(), &st)) != 0)
        return std::nullopt;
    FileFacts after = before;
    after.device = DeviceNumber(major(st.st_dev), minor(st.st_dev));
    after.inode = st.st_ino;
    after.mode = st.st_mode;
    after.uid = st.st_uid;
    after.gid = st.st_gid;
    return after;
}

constexpr const char* kAccessAttribute = "system.posix_acl_access";

#ifdef SYS_getxattrat
constexpr long kGetXattrAt = SYS_getxattrat;
#else
constexpr long kGetXattrAt = 464; // since Linux 6.13, the same number on every architecture
#endif

// Whether the kernel may still be asked for an attribute of a name in a folder: cleared for good
// once it says it has no such call, or a seccomp filter refuses it, so an older kernel costs one
// failed call, not one a file.
std::atomic<bool>& KernelMayGetAt() {
    static std::atomic<bool> mayGet{true};
    return mayGet;
}

// The size of the access list of the file at path, never following it; -1 with errno when it
// can't be had. Asked of at.name in at.folder where the caller reached the file there and the
// kernel takes that, rather than walking the whole path again; else by the path.
long AccessListSize(const std::string& path, const ReachedAt* at) {
    if (at && KernelMayGetAt().load(std::memory_order_relaxed)) {
        struct {
            uint64_t value = 0; // no buffer: the size alone
            uint32_t size = 0;
            uint32_t flags = 0;
        } args;
        const long size = ::syscall(kGetXattrAt, at->folder, at->name.c_str(), AT_SYMLINK_NOFOLLOW,
                                    kAccessAttribute, &args, sizeof args);
        if (size >= 0 || (errno != ENOSYS && errno != EPERM))
            return size;
        KernelMayGetAt().store(false, std::memory_order_relaxed);
    }
    return ::lgetxattr(path.c_str(), kAccessAttribute, nullptr, 0);
}

// 1 when the path has a list beyond its mode, 0 when not, -1 with errno when it can't be asked. A
// folder may have a default list as well, which libacl asks for too; a file has only its access
// list, one attribute to ask for.
int HasExtendedList(const std::string& path, bool folder, const ReachedAt* at) {
    if (folder)
        return acl_extended_file_nofollow(path.c_str());
    if (AccessListSize(path, at) >= 0)
        return 1;
    return errno == ENODATA ? 0 : -1;
}

} // namespace

uint32_t RightsOfPermissions(unsigned permissions) {
    return ((permissions & 4) ? kReadRights : 0) | ((permissions & 2) ? kWriteRights : 0) |
           ((permissions & 1) ? kExecuteRights : 0);
}

std::string EscapeAclName(std::string_view name) {
    const std::string escaped = EscapeRecordText(name);
    if (escaped.find(',') == std::string::npos)
        return escaped;
    std::string out;
    out.reserve(escaped.size() + 8);
    for (const char ch : escaped) {
        if (ch == ',')
            out += "%2C";
        else
            out += ch;
    }
    return out;
}

std::string AclEntryText(const AclEntry& entry) {
    return EscapeAclName(entry.account) + "," + EscapeAclName(entry.domain) + "," +
           std::to_string(entry.mask);
}

AclReader::AclReader(std::string unnamedAccount) : unnamedAccount_(std::move(unnamedAccount)) {}

const std::optional<std::string>& AclReader::userName(uint32_t uid) {
    const auto found = users_.find(uid);
    if (found != users_.end())
        return found->second;
    return users_[uid] = LookUpName<passwd>(uid, ::getpwuid_r, _SC_GETPW_R_SIZE_MAX);
}

const std::optional<std::string>& AclReader::groupName(uint32_t gid) {
    const auto found = groups_.find(gid);
    if (found != groups_.end())
        return found->second;
    return groups_[gid] = LookUpName<group>(gid, ::getgrgid_r, _SC_GETGR_R_SIZE_MAX);
}

AclEntry AclReader::named(AclEntry::Tag tag, bool isDefault, uint32_t id, unsigned permissions) {
    AclEntry entry;
    entry.tag = tag;
    entry.isDefault = isDefault;
    entry.id = id;
    entry.permissions = permissions;
    entry.mask = RightsOfPermissions(permissions);
    std::string domain = RowOfTag(tag)->word;
    const bool isUser = tag == AclEntry::Tag::Owner || tag == AclEntry::Tag::User;
    const bool isGroup = tag == AclEntry::Tag::OwningGroup || tag == AclEntry::Tag::Group;
    if (tag == AclEntry::Tag::Mask) {
        entry.account = "Mask";
    } else if (tag == AclEntry::Tag::Other) {
        entry.account = "Everyone";
    } else if (isUser || isGroup) {
        const std::optional<std::string>& name = isUser ? userName(id) : groupName(id);
        if (name) {
            entry.account = *name;
        } else {
            entry.account = unnamedAccount_;
            domain += " " + std::to_string(id);
        }
    }
    entry.domain = isDefault ? "Default " + domain : domain;
    return entry;
}

void AclReader::addEntries(void* aclPointer, bool isDefault, const FileFacts& facts,
                           AclReading& reading) {
    const auto acl = static_cast<acl_t>(aclPointer);
    acl_entry_t entry = nullptr;
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1;
         which = ACL_NEXT_ENTRY) {
        acl_tag_t libaclTag = ACL_UNDEFINED_TAG;
        if (acl_get_tag_type(entry, &libaclTag) != 0)
            continue;
        const TagRow* row = RowOfLibaclTag(libaclTag);
        if (!row)
            continue;
        const AclEntry::Tag tag = row->tag;
        uint32_t id = AclEntry::kNoId;
        if (tag == AclEntry::Tag::Owner)
            id = facts.uid;
        else if (tag == AclEntry::Tag::OwningGroup)
            id = facts.gid;
        else if (tag == AclEntry::Tag::User || tag == AclEntry::Tag::Group)
            id = QualifierOf(entry);
        reading.entries.push_back(named(tag, isDefault, id, PermissionsOf(entry)));
    }
}

void AclReader::addModeEntry(const FileFacts& facts, AclReading& reading) {
    const unsigned special = facts.mode & (S_ISUID | S_ISGID | S_ISVTX);
    if (special == 0)
        return;
    std::string words;
    for (const auto& [bit, word] :
         {std::pair{S_ISUID, "Setuid"}, std::pair{S_ISGID, "Setgid"}, std::pair{S_ISVTX, "Sticky"}})
        if (special & bit)
            words += (words.empty() ? "" : " ") + std::string(word);
    AclEntry entry;
    entry.tag = AclEntry::Tag::Mode;
    entry.permissions = special;
    entry.account = "Mode";
    entry.domain = std::move(words);
    reading.entries.push_back(std::move(entry));
}

void AclReader::fromMode(const FileFacts& facts, ModeList modeList, AclReading& reading) {
    reading.modeOnly = true;
    reading.modeFacts = facts;
    if (modeList == ModeList::Deferred) {
        reading.readable = true;
        return;
    }
    const AclHandle acl(acl_from_mode(static_cast<mode_t>(facts.mode)));
    reading.readable = acl != nullptr;
    if (!acl)
        return;
    addEntries(acl.get(), false, facts, reading);
    addModeEntry(facts, reading);
}

AclReading AclReader::modeEntries(const FileFacts& facts) {
    AclReading reading;
    fromMode(facts, ModeList::Entries, reading);
    return reading;
}

AclReading AclReader::read(const std::string& path, const FileFacts& lstatFacts, ModeList modeList,
                           const ReachedAt* at) {
    AclReading reading;
    FileFacts facts = lstatFacts;
    // A path longer than the system takes in one call is named from its folder, reached without
    // a symlink, so that a deep file's list is read like any other.
    std::string throughFolder;
    UniqueFd folder;
    if (path.size() >= PATH_MAX) {
        try {
            ResolvedPath resolved = ResolveNoSymlinks(path);
            folder = std::move(resolved.folder);
            throughFolder = "/proc/self/fd/" + std::to_string(folder.get()) + "/" + resolved.name;
        } catch (const FileError&) {
            return reading;
        }
    }
    const std::string& named = folder ? throughFolder : path;
    const ReachedAt* const reached = folder ? nullptr : at;
    // A read follows a symlink that took the path's place meanwhile, so the path is looked at
    // again afterwards, and read once more when it is no longer the same file. The mode is taken
    // from that second look, whether the file has a list or not: while it has one, the group bits
    // are its mask, so a list removed since the caller's look leaves the mode changed too.
    for (int attempt = 0; attempt < 2; ++attempt) {
        reading = {};
        if (S_ISLNK(facts.mode))
            return reading;
        const int extended = HasExtendedList(named, S_ISDIR(facts.mode), reached);
        if (extended < 0 && !IsNotSupported(errno))
            return reading;
        AclHandle access;
        AclHandle defaults;
        if (extended > 0) {
            access.reset(acl_get_file(named.c_str(), ACL_TYPE_ACCESS));
            if (!access && !IsNotSupported(errno))
                return reading;
        }
        if (access && S_ISDIR(facts.mode)) {
            defaults.reset(acl_get_file(named.c_str(), ACL_TYPE_DEFAULT));
            if (!defaults && !IsNotSupported(errno))
                return reading;
        }
        const std::optional<FileFacts> after = Relstat(named, facts, reached);
        if (!after)
            return reading;
        if (IdentityOf(*after) != IdentityOf(facts)) {
            facts = *after;
            continue;
        }
        facts = *after;
        if (!access) {
            fromMode(facts, modeList, reading);
            return reading;
        }
        reading.readable = true;
        addEntries(access.get(), false, facts, reading);
        if (defaults)
            addEntries(defaults.get(), true, facts, reading);
        addModeEntry(facts, reading);
        return reading;
    }
    return {};
}

bool KeepsAcls(const std::string& path) {
    const AclHandle acl(acl_get_file(path.c_str(), ACL_TYPE_ACCESS));
    return acl || !IsNotSupported(errno);
}

namespace {

AclHandle BuildAcl(const std::vector<AclEntry>& entries, bool defaults, const std::string& path) {
    AclHandle acl(acl_init(static_cast<int>(entries.size()) + 1));
    if (!acl)
        ThrowFileError(errno, path);
    bool named = false;
    for (const AclEntry& source : entries) {
        if (source.isDefault != defaults || source.tag == AclEntry::Tag::Mode ||
            source.tag == AclEntry::Tag::Mask)
            continue;
        acl_t raw = acl.release();
        acl_entry_t entry = nullptr;
        const int created = acl_create_entry(&raw, &entry);
        acl.reset(raw);
        if (created != 0 || acl_set_tag_type(entry, RowOfTag(source.tag)->libaclTag) != 0)
            ThrowFileError(errno, path);
        if (source.tag == AclEntry::Tag::User || source.tag == AclEntry::Tag::Group) {
            named = true;
            const uint32_t id = source.id;
            if (acl_set_qualifier(entry, &id) != 0)
                ThrowFileError(errno, path);
        }
        acl_permset_t set = nullptr;
        if (acl_get_permset(entry, &set) != 0 || acl_clear_perms(set) != 0)
            ThrowFileError(errno, path);
        for (const auto& [bit, perm] :
             {std::pair{4u, ACL_READ}, std::pair{2u, ACL_WRITE}, std::pair{1u, ACL_EXECUTE}})
            if ((source.permissions & bit) && acl_add_perm(set, perm) != 0)
                ThrowFileError(errno, path);
    }
    if (named) {
        acl_t raw = acl.release();
        const int calculated = acl_calc_mask(&raw);
        acl.reset(raw);
        if (calculated != 0)
            ThrowFileError(errno, path);
    }
    return acl;
}

} // namespace

void WriteAcl(const std::string& path, const std::vector<AclEntry>& entries, bool isDirectory) {
    // The lists are written through a descriptor of the file reached without following any
    // symlink, so a folder swapped for a link meanwhile is refused rather than written through.
    const ResolvedPath resolved = ResolveNoSymlinks(path);
    const UniqueFd file(
        ::openat(resolved.folder.get(), resolved.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!file)
        ThrowFileError(errno, path);
    struct stat st {};
    if (::fstat(file.get(), &st) != 0)
        ThrowFileError(errno, path);
    if (S_ISLNK(st.st_mode) || S_ISDIR(st.st_mode) != isDirectory)
        ThrowFileCause(kCauseInvalidFile, path);
    const std::string target = "/proc/self/fd/" + std::to_string(file.get());

    const AclHandle access = BuildAcl(entries, false, path);
    if (acl_set_file(target.c_str(), ACL_TYPE_ACCESS, access.get()) != 0)
        ThrowFileError(errno, path);
    if (!isDirectory)
        return;
    const AclHandle defaults = BuildAcl(entries, true, path);
    const int result = acl_entries(defaults.get()) > 0
                           ? acl_set_file(target.c_str(), ACL_TYPE_DEFAULT, defaults.get())
                           : acl_delete_def_file(target.c_str());
    if (result != 0)
        ThrowFileError(errno, path);
}

} // namespace platform
