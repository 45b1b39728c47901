#pragma once

class CMainFrame;

namespace dirstructure {

// Fills the directory-structure kind's check and scheduled-pass slots in the frame's kind table.
void RegisterDirectoryKind(CMainFrame& frame);

} // namespace dirstructure
