#pragma once

// The file-contents component check of a complete system, in a translation unit of its own: its
// setup shares its name with the file-contents component creation's, so the two headers cannot be
// included together.

#include "frames/CheckFrame.h"
#include "session/KindEntryPoints.h"
#include "session/StoreContext.h"

#include <cstddef>

namespace platform {
class MountTable;
}
namespace session {
class Settings;
}

namespace treebench {

frames::ComponentOutcome CheckFilesComponent(const session::ComponentContext& run,
                                             const session::StoreContext& store,
                                             session::Settings& settings,
                                             const platform::MountTable& drives,
                                             std::size_t workers);

} // namespace treebench
