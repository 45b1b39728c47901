#pragma once

#include "platform/MountTable.h"
#include "platform/Walker.h"
#include "session/LocationCheck.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Where an add takes its files from: the typed location, checked, and the walk over it. The
// pre-scan and the add both walk through here, so they meet the same files in the same order.
namespace filecontents {

// The location check is shared with the configuration; the add names it as its own.
using session::CheckLocation;
using session::FolderProbe;
using session::LocationVerdict;
using session::NormaliseLocation;
using session::ProbeFolder;

// The folders a location is walked from: each real mounted file system for "*", else the folder.
std::vector<std::string> WalkRoots(const std::string& location, const platform::MountTable& mounts);

// Threads listing folders ahead for a walk that the digest workers run beside (the add's own walk,
// when its pre-scan kept no record): fewer than a pre-scan's, which has the processors to itself.
inline constexpr unsigned kListingThreadsBesideDigests = 2;

// Walks every root of the location and offers each entry that is not a folder (regular files,
// symlinks, FIFOs, sockets, devices) to visit. Returns false when visit stopped the walk.
bool WalkAddCandidates(const std::string& location, const platform::MountTable& mounts,
                       const platform::WalkOptions& options,
                       const std::function<platform::WalkStep(const platform::WalkEntry&)>& visit);

} // namespace filecontents
