#pragma once

class KindHost;

namespace completesystem {

// Fills the file-contents kind's component-check slot and, once every component of a complete
// system can be checked, the complete system's check slot in the frame's kind table.
void RegisterCompleteSystemChecks(KindHost& frame);

} // namespace completesystem
