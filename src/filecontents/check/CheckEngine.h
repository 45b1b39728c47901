#pragma once

#include "crypto/FileKey.h"
#include "filecontents/check/CheckDialogs.h"
#include "filecontents/check/FileContentsChecker.h"
#include "filecontents/check/RestoreFile.h"
#include "session/StoreContext.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace session {
class Settings;
}

namespace ui {
class Progress;
class Prompter;
class SoundPlayer;
class StatusBar;
struct SoundRequest;
} // namespace ui

// The check of every file listed in an open file-contents database: the seal test, the walk that
// digests each file and compares it with its entry, the prompts, details and actions at each
// change, the summary, and the last-checked time.
namespace filecontents {

struct CheckEnvironment {
    session::StoreContext store;
    session::Settings& settings;
    CheckDialogs& dialogs;
    ui::SoundPlayer& sound;
    // Opens the progress window (with its caption) once the database has passed its seal test.
    std::function<std::unique_ptr<ui::Progress>(const std::string& caption)> openProgress;
    // The type text of a file, from its name.
    std::function<std::string(const std::string& path)> fileTypeText;
    ui::StatusBar* status = nullptr;
    // Seams of the restore (see RestoreEnvironment).
    const platform::MountTable* mounts = nullptr;
    LinkFunction link;
    // The threads that digest the listed files; 0 for one per online CPU.
    std::size_t digestWorkers = 0;
    // The least size of a file digested from the start of the check (CheckedDatabase).
    uint64_t largeFileBytes = uint64_t(8) << 20;
    // Where a restore is made from (its messages differ), and whether the entries an update moved
    // to the end are checked again.
    RestorePlace restorePlace = RestorePlace::CheckAllFiles;
    bool eachEntryOnce = false;
};

struct CheckResult {
    enum class End {
        NothingListed, // the database lists no file: nothing happened
        NoSettings,    // the backup folder could not be read
        NoRecord,      // no Database Index record: the digest is unknown
        IndexDamaged,  // the Database Index no longer gives its record: said, its copy offered
        SealChanged,   // the stored database does not match its seal
        Completed,     // the walk reached the end and the summary was shown
        Cancelled,
    };
    End end = End::NothingListed;
    int64_t listed = 0;
    int64_t checked = 0;
    int64_t changed = 0;
    int64_t identical = 0;
    int64_t unchecked = 0;
    double totalSize = 0;          // the sum of the recorded sizes, as counted before the walk
    bool entriesRewritten = false; // the list should be shown again
};

// What an observer of a check is made from, once the database has passed its seal test.
struct CheckStart {
    std::string databasePath;
    int64_t listed = 0;
    double recordedTotal = 0;
    std::string lastChecked; // the words for when the database was last checked
    // The observer may set this to let its window breathe while an update is written.
    std::function<void()> pump;
};
using CheckObserverMaker = std::function<std::unique_ptr<FileContentsObserver>(CheckStart&)>;

// The listed count of a check that counts the entries itself (no list shows them).
inline constexpr int64_t kCountFromDatabase = -1;

// The change sound the settings choose, if any.
std::optional<ui::SoundRequest> ReadChangeSound(session::Settings& settings);

class CheckEngine {
public:
    explicit CheckEngine(CheckEnvironment env) : env_(std::move(env)) {}

    // The check with prompts. listedCount is the number of entries the list view shows; with none
    // the check does nothing; kCountFromDatabase when no list shows them. Throws
    // platform::FileError when the database cannot be decrypted or read (its working copy is gone
    // by then).
    CheckResult run(const std::string& databasePath, int64_t listedCount);

    // The same check reported to the observer that makeObserver makes.
    CheckResult run(const std::string& databasePath, int64_t listedCount,
                    const CheckObserverMaker& makeObserver);

private:
    std::unique_ptr<FileContentsObserver>
    makeInteractiveObserver(CheckStart& start, std::optional<ui::SoundRequest> changeSound);

    CheckEnvironment env_;
};

// The caption of the progress window.
std::string CheckProgressCaption(const std::string& databasePath);

} // namespace filecontents
