#pragma once

class CMainFrame;

namespace filecontents {

// Fills the file-contents kind's component creation slot: every file of the machine's drives
// into a complete system's own database.
void RegisterFilesComponent(CMainFrame& frame);

} // namespace filecontents
