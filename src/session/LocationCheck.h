#pragma once

#include "platform/MountTable.h"
#include "ui/Prompter.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The check of a folder the user typed: the add's source location and the configuration's backup
// folder both go through it, so both accept and refuse the same places with the same messages.
namespace session {

// "Every file system" as the user types it.
inline constexpr std::string_view kAllLocations = "*";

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
// a file system that stores files (tmpfs does; proc, sysfs and the kernel's other virtual ones do
// not). An unusable location gets the messages of the class of file system it lies on, or says
// why it is not valid; an empty one gets none.
LocationVerdict CheckLocation(std::string_view typed, const platform::MountTable& mounts,
                              const FolderProbe& probe = ProbeFolder);

} // namespace session
