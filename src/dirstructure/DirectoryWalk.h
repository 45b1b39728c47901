#pragma once

#include "platform/FileError.h"
#include "platform/MountTable.h"
#include "platform/Walker.h"

#include <string>
#include <string_view>

// The one walk that the creation of a directory-structure database and every check of one consume:
// the stored lists are in walk order, so both sides must meet the same entries in the same order.
namespace dirstructure {

// The label of the window field that shows the mount point being walked.
inline constexpr std::string_view kScanningDriveLabel = "Scanning Drive:";

// What the walk hands on, for each drive in turn: driveStarted; every file with its streams right
// after it (file, stream...); once the drive's files are done, the streams of its root, named by
// the mount point ending in "/"; then every folder in pre-order, each followed by its own streams
// (folder, stream...).
class DirectoryWalkSink {
public:
    virtual ~DirectoryWalkSink() = default;
    // Polled before every entry of a drive's walk (where a window is pumped and Cancel seen): true
    // ends the walk at once, with nothing more handed on, not even the drive's folders.
    virtual bool stopRequested() { return false; }
    virtual void driveStarted(const std::string& mountPoint) = 0;
    // Every folder as the walk meets it, the drive's root first, before anything below it; its
    // line comes with folder() once the drive's files are done.
    virtual void folderMet(const std::string& path, const platform::FileFacts& facts) {
        static_cast<void>(path);
        static_cast<void>(facts);
    }
    virtual void file(const std::string& path) = 0;
    virtual void folder(const std::string& path) = 0;
    // A stream of the file, folder or drive root at owner.
    virtual void stream(const std::string& owner, const std::string& name) = 0;
    // The streams of error.path() could not be listed for the cause error gives; the walk goes on
    // without them.
    virtual void streamsUnreadable(const platform::FileError& error) = 0;
};

// Walks every real drive of mounts (platform::WalkDrives) for sink. options names the run's own
// files (skipFiles), which are left out as if they were not there. Returns false when the sink
// stopped the walk.
bool WalkDirectoryStructure(const platform::MountTable& mounts,
                            const platform::WalkOptions& options, DirectoryWalkSink& sink);

} // namespace dirstructure
