#pragma once

#include "platform/AclEntries.h"
#include "platform/FileFacts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One line of a permissions database: a path and the entries of its access-control list, built
// the same way by the creation and by every check, so an unchanged path gives the same text.
namespace permissions {

// The account of an id that has no user or group entry; the domain names the id.
inline constexpr std::string_view kUnnamedAccount = "Unnamed account";

// The generic rights mapped to the file rights they stand for, and synchronize cleared.
uint32_t NormaliseAccessMask(uint32_t mask);

// The entries field of path's line: "account,domain,mask" and 0x7F for each entry, the names
// escaped and the masks normalised; the no-list text "0,0,0" and 0x7F when the list can't be read
// (a symlink, which is never followed, among them). facts are path's lstat facts.
std::string BuildPermissionsRecord(platform::AclReader& reader, const std::string& path,
                                   const platform::FileFacts& facts);

// The entries field of path as it is now, from a fresh lstat reached without a symlink in any
// folder on the way: nothing when the path is gone (ENOENT); the no-list text when it can't be
// reached for any other cause.
std::optional<std::string> CurrentPermissionsRecord(platform::AclReader& reader,
                                                    const std::string& path);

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

// Whether a stored line (without its line end) has a shape the creation writes: an escaped
// absolute path, then, after 0x7F, nothing or entries "account,domain,mask" each followed by 0x7F,
// with both names escaped and the mask a number. A line of any other shape is damage, never a
// path and its entries.
bool HasPermissionsRecordShape(std::string_view line);

// The entries of an entries field, each without its 0x7F.
std::vector<std::string_view> PermissionsEntries(std::string_view entries);

} // namespace permissions
