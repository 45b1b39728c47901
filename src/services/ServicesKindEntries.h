#pragma once

#include "platform/ServiceSource.h"

#include <functional>
#include <memory>

namespace frames {
struct KindPlugIn;
}

namespace services {

// Gives each run the service source it lists: the machine's, or a test's.
using ServiceSourceMaker = std::function<std::unique_ptr<platform::ServiceSource>()>;

// The services kind as the shell registers it: its report view, its creation, checks and passes
// over the source makeSource gives, by default the machine's own (the manager on the system bus
// when systemd runs, else the unit folders).
frames::KindPlugIn PlugIn(ServiceSourceMaker makeSource = {});

} // namespace services
