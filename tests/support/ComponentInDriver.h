#pragma once

#include "frames/CreationSteps.h"
#include "session/DatabaseKind.h"
#include "session/KindEntryPoints.h"
#include "support/Installation.h"

#include <cstdint>
#include <string>

namespace ui {
class Progress;
}

namespace testsupport {

// What the complete-system driver made of a creation in which one component was real.
struct DriverRun {
    frames::CreationResult result = frames::CreationResult::Failed; // the driver's
    // The component ended the creation (set its run's creation cancelled).
    bool componentStopped = false;
};

// Creates the complete system at sys, whose record and empty file are written as the create
// command leaves them, through the driver in window: the component of kind by component, every
// other component standing in and doing nothing. The choices are those of a pre-scan that counted
// preScanFiles.
DriverRun CreateThroughDriver(Installation& inst, const std::string& sys, session::Kind kind,
                              const session::KindEntryPoints::ComponentStep& component,
                              ui::Progress& window, int64_t preScanFiles = 0);

} // namespace testsupport
