#pragma once

#include "platform/FileFacts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The entries of a file's POSIX access-control list, in the words the permission records use: an
// account, a domain word and a mask of generic file rights for each entry.
namespace platform {

// Rights a permission bit grants, in the file-rights values the records keep.
inline constexpr uint32_t kReadRights = 0x20089;
inline constexpr uint32_t kWriteRights = 0x20116;
inline constexpr uint32_t kExecuteRights = 0x200A0;

// The text of a path whose list could not be read.
inline constexpr std::string_view kNoAclText = "0,0,0";

struct AclEntry {
    enum class Tag { Owner, User, OwningGroup, Group, Mask, Other, Mode };
    static constexpr uint32_t kNoId = 0xFFFFFFFF;

    Tag tag = Tag::Other;
    bool isDefault = false;   // an entry of a folder's default list
    uint32_t id = kNoId;      // the uid or gid of an owner, user or group entry
    unsigned permissions = 0; // r 4, w 2, x 1; for Mode the setuid, setgid and sticky bits
    std::string account;      // as the system names it, unescaped
    std::string domain;
    uint32_t mask = 0;
};

// What a read gives: the entries, or nothing when the list could not be read.
struct AclReading {
    bool readable = false;
    // The list is the mode's alone: no extended or default list, or none the file system keeps.
    bool modeOnly = false;
    std::vector<AclEntry> entries;
    // Such a list's facts, whose mode, owner and group make it: the file's own, looked at again
    // after the read found no list (those it was given may still hold the group bits of a list's
    // mask, the list removed since).
    FileFacts modeFacts;
};

// Whether a read makes the entries of a list that is the mode's alone, or leaves them to the
// caller, who may already have made them for the same mode, owner and group.
enum class ModeList { Entries, Deferred };

// Where the caller reached a path: its folder, open, and its name there.
struct ReachedAt {
    int folder;
    const std::string& name;
};

// The rights of r, w and x bits (4, 2, 1).
uint32_t RightsOfPermissions(unsigned permissions);

// A name as a record holds it: the record escapes, and "," as %2C so that a name never splits the
// entry's fields.
std::string EscapeAclName(std::string_view name);
// "account,domain,mask" with both names escaped.
std::string AclEntryText(const AclEntry& entry);

// Reads access-control lists. Names of users and groups are looked up once per reader, so one
// reader serves one run over many files.
class AclReader {
public:
    // unnamedAccount: the account text of an id that has no user or group entry.
    explicit AclReader(std::string unnamedAccount);

    // The entries of path, whose lstat facts the caller already has. Without an extended or
    // default list they come from the mode; a symlink, or a path that cannot be read, is not
    // readable. The access list comes first, in its own order, then a folder's default list, then
    // the Mode entry when setuid, setgid or sticky is set. With ModeList::Deferred a list that is
    // the mode's alone is readable and modeOnly, without entries: modeEntries(modeFacts) gives
    // them. With at, a file is asked whether it has a list by its name in the folder the caller
    // reached, where the kernel takes that, rather than through its whole path again.
    AclReading read(const std::string& path, const FileFacts& facts,
                    ModeList modeList = ModeList::Entries, const ReachedAt* at = nullptr);
    // The entries of a list that is the mode's alone, as read gives them for facts: they depend
    // on nothing but the mode, the owner and the group.
    AclReading modeEntries(const FileFacts& facts);

private:
    const std::optional<std::string>& userName(uint32_t uid);
    const std::optional<std::string>& groupName(uint32_t gid);
    void fromMode(const FileFacts& facts, ModeList modeList, AclReading& reading);
    void addEntries(void* acl, bool isDefault, const FileFacts& facts, AclReading& reading);
    void addModeEntry(const FileFacts& facts, AclReading& reading);
    AclEntry named(AclEntry::Tag tag, bool isDefault, uint32_t id, unsigned permissions);

    std::string unnamedAccount_;
    std::unordered_map<uint32_t, std::optional<std::string>> users_;
    std::unordered_map<uint32_t, std::optional<std::string>> groups_;
};

// Whether the file system that holds path keeps access-control lists: false when a read of the
// list is refused as not supported.
bool KeepsAcls(const std::string& path);

// Replaces the access list of path (and, for a folder, its default list; an empty default list
// removes it) with the given entries; the Mode entry and mask entries are left out and the mask
// is calculated again. Throws FileError.
void WriteAcl(const std::string& path, const std::vector<AclEntry>& entries, bool isDirectory);

} // namespace platform
