#pragma once

#include "platform/AclEntries.h"
#include "platform/FileFacts.h"
#include "platform/PathResolver.h"

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// One line of a permissions database: a path and the entries of its access-control list, built
// the same way by the creation and by every check, so an unchanged path gives the same text.
namespace permissions {

// The account of an id that has no user or group entry; the domain names the id.
inline constexpr std::string_view kUnnamedAccount = "Unnamed account";

// The generic rights mapped to the file rights they stand for, and synchronize cleared.
uint32_t NormaliseAccessMask(uint32_t mask);

class PermissionsRecordReader;

// The entries field of path's line: "account,domain,mask" and 0x7F for each entry, the names
// escaped and the masks normalised; the no-list text "0,0,0" and 0x7F when the list can't be read
// (a symlink, which is never followed, among them). facts are path's lstat facts; folder is the
// descriptor of the folder a walk listed path in (WalkEntry::folder), or -1, and name path's last
// component, so that a file is asked for its list from its folder as a check asks.
std::string BuildPermissionsRecord(PermissionsRecordReader& reader, const std::string& path,
                                   const platform::FileFacts& facts, int folder,
                                   std::string_view name);

// The entries field of path as it is now, from a fresh lstat reached without a symlink in any
// folder on the way (the folder is the reader's kept one when the path before was in it too):
// nothing when the path is gone (ENOENT); the no-list text when it can't be reached for any other
// cause.
std::optional<std::string> CurrentPermissionsRecord(PermissionsRecordReader& reader,
                                                    const std::string& path);

// What one run over many paths, a creation's or a check's, keeps from path to path: the names of
// users and groups, looked up once; the entries field of a list that is the mode's alone, made
// once for each mode, owner and group (most paths have no list of their own); and the folder of
// the last path looked up, which the next paths of a walk's order share.
class PermissionsRecordReader {
public:
    PermissionsRecordReader();
    ~PermissionsRecordReader();

private:
    friend std::string BuildPermissionsRecord(PermissionsRecordReader& reader,
                                              const std::string& path,
                                              const platform::FileFacts& facts, int folder,
                                              std::string_view name);
    friend std::optional<std::string> CurrentPermissionsRecord(PermissionsRecordReader& reader,
                                                               const std::string& path);

    // The entries field of path; at: where the path was reached, if the caller knows.
    std::string fieldOf(const std::string& path, const platform::FileFacts& facts,
                        const platform::ReachedAt* at);

    struct ModeKey {
        uint32_t mode; // the permission bits with setuid, setgid and sticky
        uint32_t uid;
        uint32_t gid;
        auto operator<=>(const ModeKey&) const = default;
    };

    platform::AclReader acl_;
    std::map<ModeKey, std::string> modeFields_;
    platform::KeptFolder folder_;
    std::string reachedName_; // the name a walk reached the last path by, kept for its buffer
};

// The whole line: path escaped, 0x7F, the entries field, CR LF.
std::string PermissionsRecordLine(std::string_view path, std::string_view entries);

// A stored line taken apart.
struct PermissionsRecord {
    std::string_view path;    // escaped, as stored
    std::string_view entries; // each entry followed by 0x7F; empty when there are none
};

// Splits a stored line, with or without its line end. A line without 0x7F is a path with no
// entries.
PermissionsRecord SplitPermissionsRecord(std::string_view line);

// Whether the stored lines of one file (each without its line end) have a shape the creation
// writes: an escaped absolute path, then, after 0x7F, nothing or entries "account,domain,mask"
// each followed by 0x7F, with both names escaped and the mask a number. A line of any other shape
// is damage, never a path and its entries. A few entries fields recur on most lines of a file, so
// a field found sound is kept (up to a bound) and not taken apart again.
class PermissionsShapeCheck {
public:
    bool hasShape(std::string_view line);

private:
    struct Hash : std::hash<std::string_view> {
        using is_transparent = void;
    };
    std::unordered_set<std::string, Hash, std::equal_to<>> soundFields_;
};

// The entries of an entries field, each without its 0x7F.
std::vector<std::string_view> PermissionsEntries(std::string_view entries);

} // namespace permissions
