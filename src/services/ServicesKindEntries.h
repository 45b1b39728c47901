#pragma once

#include "platform/ServiceSource.h"

#include <functional>
#include <memory>

class CMainFrame;

namespace services {

// Gives each run the service source it lists: the machine's, or a test's.
using ServiceSourceMaker = std::function<std::unique_ptr<platform::ServiceSource>()>;

// Fills the services kind's slots in the frame's kind table. makeSource defaults to the machine's
// own source (the manager on the system bus when systemd runs, else the unit folders).
void RegisterServicesKind(CMainFrame& frame, ServiceSourceMaker makeSource = {});

} // namespace services
