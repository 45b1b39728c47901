#pragma once

class KindHost;
struct KindPlugIn;

namespace filecontents {

// Registers the scheduled passes of file-contents databases in the kind table: the window pass,
// standard or continuous by the walk that runs it, and the background pass.
void RegisterScheduledPasses(KindHost& frame);

// The file-contents kind as the shell registers it: its report view, its scheduled passes and its
// complete-system component's creation over the machine's drives.
extern const KindPlugIn kPlugIn;

} // namespace filecontents
