#pragma once

#include "platform/MountTable.h"
#include "platform/Walker.h"
#include "ui/Prompter.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Where an add takes its files from: the checks of a typed location and the walk over it. The
// pre-scan and the add both walk through here, so they meet the same files in the same order.
namespace filecontents {

// Tells whether a folder can be listed: 0 when it can, else the errno of the failure (ENOTDIR for
// something that is not a folder). Tests inject failures such as ENOMEDIUM.
using FolderProbe = std::function<int(const std::string& folder)>;

// Opens the folder itself (never through a symlink) and closes it again.
int ProbeFolder(const std::string& folder);

// "*" as typed; an existing folder in its canonical form (see platform::CanonicalFolder), so every
// spelling of it is walked and compared as one; any other text as typed. A final "/" is added when
// it lacks one.
std::string NormaliseLocation(std::string_view typed);

struct LocationVerdict {
    bool usable = false;
    std::string location;              // normalised: canonical when usable
    std::vector<ui::Message> messages; // to show, in order, when it is not usable
};

// "*" is usable. Any other location must be an absolute folder that can be listed and that lies on
// a real file system (not a pseudo or volatile one). An unusable location gets the messages of the
// class of file system it lies on; an empty one gets none.
LocationVerdict CheckLocation(std::string_view typed, const platform::MountTable& mounts,
                              const FolderProbe& probe = ProbeFolder);

// The folders a location is walked from: each real mounted file system for "*", else the folder.
std::vector<std::string> WalkRoots(const std::string& location, const platform::MountTable& mounts);

// Walks every root of the location and offers each entry that is not a folder (regular files,
// symlinks, FIFOs, sockets, devices) to visit. Returns false when visit stopped the walk.
bool WalkAddCandidates(const std::string& location, const platform::MountTable& mounts,
                       const platform::WalkOptions& options,
                       const std::function<platform::WalkStep(const platform::WalkEntry&)>& visit);

} // namespace filecontents
