#pragma once

class KindHost;

namespace completesystem {

// The complete system's check from its command: the database chosen and proved, the components
// chosen, each checked in its section of CCompcheck, then the chain of their reports.
void RunCompleteSystemCheck(KindHost& host);

} // namespace completesystem
