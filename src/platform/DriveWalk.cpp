#include "platform/DriveWalk.h"

#include "platform/FileFacts.h"

#include <optional>
#include <set>

namespace platform {

bool WalkDrives(const MountTable& mounts, const WalkOptions& options, DriveWalkVisitor& visitor) {
    // A folder where something is mounted may lie on the drive's own file system (a bind mount),
    // so the device number alone does not keep the walk out of it.
    std::set<std::string, std::less<>> mountPoints;
    for (const MountEntry& entry : mounts.entries())
        mountPoints.insert(entry.mountPoint);

    for (const std::string& root : mounts.realMountPoints()) {
        const std::optional<FileFacts> rootFacts = TryStat(root);
        if (!rootFacts || !rootFacts->isDirectory())
            continue;
        if (visitor.stopRequested())
            return false;
        visitor.driveStarted(root);
        DriveFolders drive{root, InFolder(root, ""), {}, {}};
        visitor.folder({root, BaseName(root), *rootFacts, true, -1});
        const bool whole = WalkTree(root, options, [&](const WalkEntry& entry) {
            if (visitor.stopRequested())
                return WalkStep::Stop;
            if (!entry.facts.isDirectory()) {
                visitor.file(entry);
                return WalkStep::Continue;
            }
            visitor.folder(entry);
            drive.folders.push_back(entry.path);
            if (entry.streams)
                drive.streams.push_back(*entry.streams);
            return mountPoints.count(entry.path) ? WalkStep::SkipFolder : WalkStep::Continue;
        });
        if (!whole)
            return false;
        visitor.driveFinished(drive);
    }
    return true;
}

} // namespace platform
