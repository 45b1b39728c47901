#pragma once

class CMainFrame;

namespace completesystem {

// Fills the complete system's create slot in the frame's kind table once every component can be
// created: the choices and the pre-scan, then the creation in its window.
void RegisterCompleteSystemCreation(CMainFrame& frame);

} // namespace completesystem
