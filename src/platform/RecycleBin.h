#pragma once

#include "platform/FileFacts.h"
#include "platform/MountTable.h"
#include "platform/UserFolders.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The Recycle Bin is the trash of the desktop user who started the program: the home trash and a
// trash folder at the top of every drive. Whoever may write where a trash folder lies could make
// one, and whoever may write a trash folder could plant items in it, so a trash folder counts only
// when it and its files and info folders are real folders of that user, and an item only when both
// of its files belong to that user.
namespace platform {

// The name of an item's info file: the item's name in the files folder and this.
inline constexpr std::string_view kTrashInfoSuffix = ".trashinfo";

struct TrashFolder {
    std::string path;
    // The drive's mount point for a trash at the top of a drive, whose items name their paths
    // relative to it; empty for the home trash, whose items name absolute paths.
    std::string topdir;
};

struct RecycleBinItem {
    std::string path; // where it was before it was deleted (RecycleBinItemPath)
    bool isFolder = false;
    std::string trashFolder; // the trash folder that holds it (TrashFolder::path)
    std::string name;        // in the files folder; its info file is this and ".trashinfo"
};

class RecycleBin {
public:
    RecycleBin() = default; // no user: no trash folders
    // The trash of user: home/.local/share/Trash and <mount point>/.Trash-<uid> on each drive.
    RecycleBin(const UserAccount& user, const std::vector<std::string>& mountPoints);
    // The invoking user's trash on every real mount; empty when the user has no account.
    static RecycleBin OfInvokingUser(const MountTable& mounts,
                                     const AccountLookup& lookUp = LookUpAccount);

    // Sorted bytewise by path, each once.
    const std::vector<TrashFolder>& folders() const { return folders_; }

    // Whether a folder that has a trash folder's path, or that of its files or info folder, is one
    // by these facts (never followed): a real folder, not a symlink, of the user's.
    bool owns(const FileFacts& facts) const { return facts.isDirectory() && facts.uid == uid_; }

    // The items of every trash folder, in the order of the folders and, within one, of the names
    // of their .trashinfo files. An item counts when its .trashinfo (a regular file, reached
    // without a symlink) and its entry in files/ are the user's and its path is good; whatever
    // cannot be read is no item, and a trash folder that cannot be reached, or that is no trash
    // folder by owns(), holds none.
    std::vector<RecycleBinItem> items() const;

private:
    uint32_t uid_ = 0;
    std::vector<TrashFolder> folders_;
};

// The path a .trashinfo text says its item had: the value of Path= in its [Trash Info] group,
// percent-decoded. With topdir empty (the home trash) it must be absolute; otherwise it must be
// relative and is taken below topdir. Nothing for a missing or repeated Path=, a bad escape, or a
// path not in plain form (an empty, "." or ".." component, a NUL).
std::optional<std::string> RecycleBinItemPath(std::string_view trashInfo, std::string_view topdir);

} // namespace platform
