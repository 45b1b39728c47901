#pragma once

class CMainFrame;

namespace dirstructure {

// Fills the directory-structure kind's create step: the creation runs in a CDirscreate window
// owned by the main window, on the machine's drives and the invoking user's trash. Changes only
// that step of the kind's row.
void RegisterDirectoryCreation(CMainFrame& frame);

} // namespace dirstructure
