#pragma once

#include "database/CreationSteps.h"
#include "session/DatabaseKind.h"
#include "store/BackupCopy.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace session {
class Settings;
struct StoreContext;
} // namespace session
namespace ui {
class Progress;
}
namespace store {
class StoredDatabase;
}

// What the kinds that fill their new database by walking the machine share around their walk.
namespace database {


// How a kind fills the empty database at path, whose record the create command has written.
struct FilledCreation {
    // Walks, stores and commits to target: false when the user cancelled. Throws
    // platform::FileError when something can't be stored, store::ListingFailed when the walk fails.
    std::function<bool(const CreationCommitPlace& target)> fill;
    // Lets the kind's plain copies go, before the files of a creation that ends short are removed.
    std::function<void()> dropPlainCopies;
    // The window's fields that say "Complete." once the commit is done.
    std::vector<int> completeFields;
    // The mark that shows the tick, in a window with one per section; none: the window's own.
    std::optional<int> completeMark = std::nullopt;
    // A creation in its own window waits for OK; a complete system's component leaves the wait,
    // and the window, to its driver.
    bool awaitOk = true;
};

// Opens the empty database at path in slot, its lines to be encrypted as they are appended (and
// written into the backup copy that copies ask for, beside it), with the window's Proceed held off
// until the fill is done.
store::StoredDatabase& OpenFilledDatabase(std::optional<store::StoredDatabase>& slot,
                                          const std::string& path,
                                          const session::StoreContext& store,
                                          ui::Progress& progress,
                                          const store::BackupCopySettings& copies = {});

// Runs the fill. One that completes ends with the tick, "Complete." in each field and, with
// awaitOk, Cancel greyed out and the wait for OK; one that is cancelled, fails (the cause told), or finds no backup
// folder leaves nothing of the database: its files and its record go through CleanUpCreation.
// The window is finished either way.
CreationResult RunFilledCreation(const std::string& path, session::Kind kind,
                                 const session::StoreContext& store, session::Settings& settings,
                                 ui::Progress& progress, const FilledCreation& creation);

} // namespace database
