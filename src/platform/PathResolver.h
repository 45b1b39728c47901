#pragma once

#include "platform/UniqueFd.h"

#include <cstdint>
#include <string>

// The program runs as root, so a path that it writes, renames, links or reads content from must
// not lead through a symlink that someone else planted in any of its folders: every such path is
// resolved here, from "/" (or the working folder for a relative path), without following a
// symlink, and the operation then works on the folder descriptor that was reached. A folder
// swapped for a symlink is a FileError with kCauseInvalidFile.
namespace platform {

// How the folders of a path are reached. Automatic asks the kernel to resolve the whole path in
// one call where it can, and walks it one component at a time where it cannot; tests name the
// walk to cover both.
enum class Resolution { Automatic, ComponentWalk };

// The folder that holds a path's final component, and that component.
struct ResolvedPath {
    UniqueFd folder;  // an O_PATH descriptor: usable as the folder of the *at calls
    std::string name; // never empty and without "/"; "." for the root itself
};

// Opens the folder at path as an O_PATH descriptor. Throws FileError.
UniqueFd OpenFolderNoSymlinks(const std::string& path,
                              Resolution resolution = Resolution::Automatic);

// As OpenFolderNoSymlinks, making each missing folder on the way with mode; a folder that exists
// keeps its own mode.
UniqueFd MakeFoldersNoSymlinks(const std::string& path, uint32_t mode);

// Opens the folder at path for reading its entries (also for flock and fsync), reached as above.
UniqueFd OpenFolderToList(const std::string& path);

// Reaches the folder that holds path (a trailing "/" is ignored). Throws FileError.
ResolvedPath ResolveNoSymlinks(const std::string& path,
                               Resolution resolution = Resolution::Automatic);

// Resolves paths taken one after another as ResolveNoSymlinks does, keeping the folder reached for
// the last one open: paths in walk order, a folder's files one after another, reach their folder
// once rather than once a path. A path in another folder lets the kept one go.
class KeptFolder {
public:
    // The folder that holds path, as an O_PATH descriptor that stays this object's until the next
    // call; name() is path's final component. Throws FileError as ResolveNoSymlinks does.
    int resolve(const std::string& path);
    // What the last resolve reached: the folder's descriptor and the path's final component.
    int folder() const { return fd_.get(); }
    const std::string& name() const { return name_; }

private:
    std::string folder_; // the folder fd_ was reached for; empty when none is kept
    UniqueFd fd_;
    std::string name_;
};

} // namespace platform
