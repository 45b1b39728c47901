#pragma once

#include "platform/FileFacts.h"

#include <compare>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The named streams of an entry, listed by the walk (WalkOptions::listStreams).
struct ListedStreams {
    std::vector<std::string> names; // as ListNamedStreamsIn gives them
    int err = 0;                    // the errno with which ListNamedStreamsIn would have thrown
};

// One entry met by a walk.
struct WalkEntry {
    const std::string& path; // full path
    std::string_view name;   // its last component
    const FileFacts& facts;  // from the directory entry, never following a symlink
    // A folder the walk will enter next (same file system, not entered before). Symlinks, special
    // files, mount points of other file systems and folders already entered are never entered.
    bool willEnter;
    // For an entry that is not a folder: the descriptor of the folder it was listed in, reached
    // without a symlink and open for this visit only, so the file can be opened by name from it
    // (*at calls) instead of by path. Whatever becomes of the folder's path meanwhile, a name
    // opened from it is the entry that was listed there. -1 for a folder.
    int folder;
    // With WalkOptions::listStreams: the entry's named streams.
    const ListedStreams* streams = nullptr;
};

enum class WalkStep { Continue, SkipFolder, Stop };

// A file as the system knows it, whatever path leads to it.
struct FileId {
    uint64_t device = 0;
    uint64_t inode = 0;
    auto operator<=>(const FileId&) const = default;
};

struct WalkOptions {
    // Files the running operation holds open (its working copies, temporaries, Backup File): left
    // out as if they could not be seen. Known by device and inode, so no spelling of a path, hard
    // link or bind mount brings one back into the walk. The walk reads the set as it goes, so a
    // file the operation comes to hold during the walk is added from the visitor.
    std::set<FileId> skipFiles;
    // Adds the file at path (never followed) when it exists.
    void skipPath(const std::string& path);
    // Paths, as the walk spells them, left out whether or not a file is there as the walk
    // begins: the names of files another operation of the same run may make while it walks.
    std::set<std::string> skipNames;
    // Called for a folder whose listing cannot be read; the walk treats it as empty.
    std::function<void(const std::string& path, int err)> onUnreadableFolder;
    // Threads that list folders (their entries and the facts of each) ahead of the visits, which
    // stay on the calling thread; 0 lists each folder on the calling thread as the walk enters it.
    // The visits are the same either way.
    unsigned listingThreads = kDefaultListingThreads;
    static constexpr unsigned kDefaultListingThreads = 4;
    // The visitor reads nothing of an entry that is no folder but its kind and identity
    // (FileFacts::kind, device and inode), so on a file system whose folder entries give those
    // as the file has them they are taken from there and the file itself is not looked at (the
    // other facts stay at their defaults). Folders are read in full either way.
    bool fileIdentityOnly = false;
    // The named streams of every entry are listed with its facts, from the folder it is listed
    // in (on the listing threads, ahead of the visit), and handed to the visit in
    // WalkEntry::streams.
    bool listStreams = false;
};

using WalkVisitor = std::function<WalkStep(const WalkEntry&)>;

// Walks everything below root, depth first in pre-order with an explicit stack: in each folder its
// files (and other non-folders) first, then its folders, each followed by everything below it;
// names sorted bytewise; only "." and ".." are passed over. The root itself is not visited. The
// walk never leaves the root's file system. A folder is entered as its parent's listing showed it:
// when its path no longer leads, without a symlink, to that folder (a symlink, another folder or a
// file system put there since), it is unreadable and counts as empty. Returns false when the
// visitor stopped it.
//
// With listing threads, a folder's entries and their facts are read a little before the walk
// enters it, at most a fixed number of folders ahead; when it enters, the walk uses that listing
// only if the folder's path still leads, without a symlink, to the folder that was listed, and
// lists it again otherwise. Whether and where a folder is entered is decided on the calling
// thread in visit order, as without them.
bool WalkTree(const std::string& root, const WalkOptions& options, const WalkVisitor& visit);

// Joins a folder and a name with exactly one "/".
std::string JoinPath(std::string_view folder, std::string_view name);

} // namespace platform
