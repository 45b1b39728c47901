#pragma once

#include "crypto/DatabaseIndex.h"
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

// What the kinds that fill their new database by walking the machine share around their walk.
namespace database {

inline constexpr std::string_view kCreationCompleteText = "Complete.";

enum class CreationResult {
    Created,   // stored, sealed, and OK pressed
    Cancelled, // Cancel during the walk: the database's files and its record are gone
    Failed,    // told to the prompter; nothing of the database is left
};

// Where the filled database is committed: the Database Index and the backup-copy settings.
struct CreationCommitTarget {
    crypto::DatabaseIndexAccess index;
    store::BackupCopySettings copies;
};
// None when the backup folder's setting can't be read (the store has said so).
std::optional<CreationCommitTarget> CreationCommitTargetOf(const session::StoreContext& store,
                                                           session::Settings& settings);

// How a kind fills the empty database at path, whose record the create command has written.
struct FilledCreation {
    // Walks, stores and commits to target: false when the user cancelled. Throws
    // platform::FileError when something can't be stored.
    std::function<bool(const CreationCommitTarget& target)> fill;
    // Lets the kind's plain copies go, before the files of a creation that ends short are removed.
    std::function<void()> dropPlainCopies;
    // The window's fields that say "Complete." once the commit is done.
    std::vector<int> completeFields;
    // The mark that shows the tick, in a window with one per section; none: the window's own.
    std::optional<int> completeMark = std::nullopt;
};

// Runs the fill. One that completes ends with the tick, "Complete." in each field, Cancel greyed
// out and the wait for OK; one that is cancelled, fails (the cause told), or finds no backup
// folder leaves nothing of the database: its files and its record go through CleanUpCreation.
// The window is finished either way.
CreationResult RunFilledCreation(const std::string& path, session::Kind kind,
                                 const session::StoreContext& store, session::Settings& settings,
                                 ui::Progress& progress, const FilledCreation& creation);

} // namespace database
