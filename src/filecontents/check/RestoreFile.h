#pragma once

#include "crypto/DigestAlgorithm.h"
#include "crypto/FileKey.h"
#include "filecontents/check/CheckDialogs.h"
#include "session/StoreContext.h"
#include "ui/Prompter.h"

#include <cstdint>
#include <functional>
#include <string>

namespace ui {
class StatusBar;
} // namespace ui

namespace platform {
class MountTable;
}

// Putting a changed file back from its database's backup store. The copy is written to a private
// temporary beside the file, verified against the entry's digest, given the replaced file's owner
// and mode, and renamed over the path, so the path never stands empty and a symlink planted there
// is replaced rather than written through. Every step works in the file's folder as it was reached
// without following a symlink: a folder swapped for one is refused, and nothing is written. A
// changed file that is kept goes to the Changed Files folder under a name no other file has; when
// it cannot go there, nothing is restored.
namespace filecontents {

// What the user can do so that files get backup copies.
inline constexpr const char* kNoBackupCopyAdvice =
    "change your settings with the 'Configuration' menu.";

// Where the restore runs: the automatic restore of the logging passes tells its outcome as text,
// the check of all files and the standard-mode pass in message boxes.
enum class RestorePlace { Automatic, CheckAllFiles, StandardPass };

struct RestoreRequest {
    std::string databasePath;
    std::string filePath;
    uint8_t attributeCode = 8;
    ChangedFileAction action = ChangedFileAction::MoveToChangedFiles;
    std::string expectedDigest;
    crypto::DigestAlgorithm algorithm = crypto::DigestAlgorithm::Md5;
};

// Makes a second name for a file without replacing anything: 0 on success, else an errno value
// (EEXIST when the name is taken, EXDEV across file systems). Tests inject failures here.
using LinkFunction = std::function<int(const std::string& existing, const std::string& newName)>;

struct RestoreEnvironment {
    // Its prompter shows registry errors and the messages of the stored files; the outcome too in
    // the interactive places.
    session::StoreContext store;
    ui::StatusBar* status = nullptr;
    // Classifies the file's drive when a temporary cannot be made; the live table when null.
    const platform::MountTable* mounts = nullptr;
    LinkFunction link; // a hard link between the folders reached when empty
    // Lets the window breathe during the long steps (called often; paced here by time).
    std::function<void()> pump;
};

enum class RestoreFailure {
    None,
    Registry,          // a folder could not be read from the settings
    NoRecord,          // the database has no Database Index record
    MissingBackupFile, // Backup File N was missing (an empty one was made)
    NotBackedUp,       // the file has no line in the Backup Index
    IndexDamaged,      // the Database Index or the Backup Index does not read whole: no copy is
                       // taken from what it gives
    BackupModified,    // the copy does not give the recorded digest
    Drive,             // no temporary could be made on the file's drive, of a kind that says why
    Folder,            // the file's folder could not be reached (a symlinked folder) or written
    Placement,         // the changed file could not be moved aside, or the copy put in place
};

struct RestoreOutcome {
    bool restored = false;
    RestoreFailure failure = RestoreFailure::None;
    // Empty after a restore; otherwise the reason, as the automatic restore returns it.
    std::string reason;
    // Where the kept changed file went (empty when it was deleted or nothing was restored).
    std::string keptAs;
};

// Restores one file and returns the outcome; shows nothing but the messages of the stored files
// and registry errors.
RestoreOutcome RestoreFileFromBackup(const RestoreRequest& request, const RestoreEnvironment& env);

// The restore of the check of all files and of the standard-mode pass: the outcome in a message
// box with its icon.
RestoreOutcome RestoreWithMessages(const RestoreRequest& request, const RestoreEnvironment& env,
                                   RestorePlace place);

// "Couldn't restore " + path + " at this time."
std::string CouldNotRestoreText(const std::string& path);

} // namespace filecontents
