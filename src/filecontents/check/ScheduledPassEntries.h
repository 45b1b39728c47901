#pragma once

class CMainFrame;

namespace filecontents {

// Registers the scheduled passes of file-contents databases in the kind table: the window pass,
// standard or continuous by the walk that runs it, and the background pass.
void RegisterScheduledPasses(CMainFrame& frame);

} // namespace filecontents
