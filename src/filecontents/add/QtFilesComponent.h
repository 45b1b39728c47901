#pragma once

#include "platform/MountTable.h"
#include "session/KindEntryPoints.h"

#include <functional>

class KindHost;

namespace filecontents {

// The file-contents component of a complete system being created: every file of the drives that
// mounts gives into the complete system's own database.
void CreateFilesComponent(KindHost& host, const std::function<platform::MountTable()>& mounts,
                          const session::ComponentContext& run);

} // namespace filecontents
