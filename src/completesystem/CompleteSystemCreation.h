#pragma once

#include "frames/FilledCreation.h"
#include "session/KindEntryPoints.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace session {
class Settings;
struct StoreContext;
} // namespace session

// Creating a complete-system database: each component created through its kind's slot, in the
// one window, every one after the first on a thread of its own beside it, yet told and stored in
// its turn (ComponentsBeside), and nothing of the database left when the creation does not
// complete.
namespace completesystem {

// What the user chose before the walks begin.
struct CreationChoices {
    // 0 no copies, 1 plain copies, 2 encrypted copies of every file.
    int backupChoice = 0;
    // The files the pre-scan counted.
    int64_t preScanFiles = 0;
    uint64_t preScanBytes = 0;
    // The files it counted, for the file-contents component; none when it kept no record.
    std::shared_ptr<const session::PrescanHandoff> preScanRecord = nullptr;
};

struct CompleteCreationContext {
    const session::StoreContext& store;
    session::Settings& settings;
    const session::KindEntryPointTable& kinds;
    // The creation window, shown by showWindow once the choices are made.
    ui::Progress& progress;
    // The backup choice and the pre-scan; none when the user ended the creation there.
    std::function<std::optional<CreationChoices>()> choose;
    std::function<void()> showWindow;
};

// Fills the complete system at path, whose own record and empty file the create command has
// made: the choices, then the file contents, directory structure, permissions, registry and
// services components, the completion and the wait for OK. The files of every component exist
// (empty) before the first walk, so the walks list them as a later check finds them. Ended by the
// user in the choices or in a component, or by a failure (the cause told): nothing of the
// database is left, its window closed. The driver alone removes it; a component only says it
// ended.
frames::CreationResult CreateCompleteSystemDatabase(const std::string& path,
                                                    const CompleteCreationContext& context);

} // namespace completesystem
