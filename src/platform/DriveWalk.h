#pragma once

#include "platform/MountTable.h"
#include "platform/Walker.h"

#include <string>
#include <vector>

namespace platform {

// A drive's folders, as its walk met them.
struct DriveFolders {
    std::string mountPoint;
    std::string rootPath; // the mount point ending in "/": how the root itself is named
    // Every folder met below the root, in pre-order, without a trailing "/": those entered, and
    // those listed but not entered (another file system, one already entered, or unreadable, which
    // counts as empty).
    std::vector<std::string> folders;
    // With WalkOptions::listStreams: the named streams of each of folders, in their order.
    std::vector<ListedStreams> streams;
};

// What a walk of every drive hands its caller, in this order for each drive: driveStarted, every
// entry in walk order (folder for the drive's root first, then folder or file for each entry met),
// then driveFinished.
class DriveWalkVisitor {
public:
    virtual ~DriveWalkVisitor() = default;
    // The stop point, before every entry the walk meets, folder or not: true ends the whole walk
    // there, with nothing more handed on.
    virtual bool stopRequested() { return false; }
    virtual void driveStarted(const std::string& mountPoint) = 0;
    // A folder, before anything below it: the drive's root (its path the mount point) and every
    // folder met, entered or not, as DriveFolders lists them.
    virtual void folder(const WalkEntry& entry) { static_cast<void>(entry); }
    // A file, symlink (never followed) or special file (never opened), in walk order.
    virtual void file(const WalkEntry& entry) = 0;
    virtual void driveFinished(const DriveFolders& drive) = 0;
};

// Walks every drive: the real mount points of mounts in byte order, each a WalkTree that never
// leaves the drive's file system; a folder where anything in mounts is mounted is listed where it
// stands and not entered (it is a drive of its own, or holds no stored files). A mount point that
// is not a folder reached without a symlink is passed over. options carries the run's own files
// (skipFiles) and the unreadable-folder report. Returns false when the visitor stopped the walk.
bool WalkDrives(const MountTable& mounts, const WalkOptions& options, DriveWalkVisitor& visitor);

} // namespace platform
