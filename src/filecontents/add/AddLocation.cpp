/*
 * Turns a location into the roots to walk and offers what lies under them, folders left out, to a
 * visitor, one root after another.
 */
#include "filecontents/add/AddLocation.h"

#include "filecontents/add/AddRequest.h"
#include "platform/FileFacts.h"

namespace filecontents {

std::vector<std::string> WalkRoots(const std::string& location,
                                   const platform::MountTable& mounts) {
    if (location == kAllLocations)
        return mounts.realMountPoints();
    return {location};
}

bool WalkAddCandidates(const std::string& location, const platform::MountTable& mounts,
                       const platform::WalkOptions& options,
                       const std::function<platform::WalkStep(const platform::WalkEntry&)>& visit) {
    for (const std::string& root : WalkRoots(location, mounts)) {
        const bool finished =
            platform::WalkTree(root, options, [&](const platform::WalkEntry& entry) {
                // A folder is passed over, not stopped at, so the walk goes on and visit never has
                // to deal with one.
                if (entry.facts.isDirectory())
                    return platform::WalkStep::Continue;
                return visit(entry);
            });
        // A stop in one root ends the whole walk; the remaining file systems are not started.
        if (!finished)
            return false;
    }
    return true;
}

} // namespace filecontents
