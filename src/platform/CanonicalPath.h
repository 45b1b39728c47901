#pragma once

#include <optional>
#include <string>
#include <unordered_map>

// The one spelling of a place the user names. The same folder can be written many ways ("//x/./",
// "/x/y/..", a symlinked folder, "/lib" beside "/usr/lib"); an add walks and compares only this
// form, so one file is never listed twice under two names.
namespace platform {

// The canonical path of an existing folder: absolute, no ".", "..", "//" or final "/" (but "/"
// itself), every symlinked folder replaced by its target. Empty on failure, with errno in *err: a
// relative path is EINVAL, something that is not a folder ENOTDIR.
std::optional<std::string> CanonicalFolder(const std::string& path, int* err = nullptr);

// Folders already resolved (the canonical path, or the errno of the failure), for resolving many
// entries that share few folders.
struct ResolvedFolder {
    std::optional<std::string> canonical;
    int err = 0;
};
using CanonicalFolderCache = std::unordered_map<std::string, ResolvedFolder>;

// The canonical path of an entry: its folder in canonical form and its own name as given, so a
// symlink named there stays the entry itself and is never followed. A path that names a folder
// by "/", "." or ".." at its end is a folder and is made canonical whole. Empty on failure, with
// errno in *err.
std::optional<std::string> CanonicalEntryPath(const std::string& path, int* err = nullptr,
                                              CanonicalFolderCache* cache = nullptr);

} // namespace platform
