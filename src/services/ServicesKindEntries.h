#pragma once

#include "platform/ServiceSource.h"

#include <functional>
#include <memory>

class KindHost;
struct KindPlugIn;

namespace services {

// Gives each run the service source it lists: the machine's, or a test's.
using ServiceSourceMaker = std::function<std::unique_ptr<platform::ServiceSource>()>;

// Fills the services kind's slots in the frame's kind table. makeSource defaults to the machine's
// own source (the manager on the system bus when systemd runs, else the unit folders).
void RegisterServicesKind(KindHost& frame, ServiceSourceMaker makeSource = {});

// The services kind as the shell registers it: its report view, its creation, checks and passes
// over the machine's own source.
extern const KindPlugIn kPlugIn;

} // namespace services
