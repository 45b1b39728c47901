#pragma once

#include "filecontents/check/CheckTexts.h"

#include <string>

// What the dialogs of a check with prompts show, and the choices that come back, as plain data.
// The Qt dialogs implement CheckDialogs in the program; tests put a scripted double behind it.
namespace filecontents {

// The choices of the changed-file details, in the order of the radio buttons.
enum class ChangeAction : int {
    Ignore = 0,
    UpdateAndRenewBackup = 1,
    UpdateKeepBackup = 2,
    Restore = 3,
};

// The changed file's fate when its backup copy is put back.
enum class ChangedFileAction : int {
    Delete = 0,
    MoveToChangedFiles = 1,
};

struct ChangedFileDetails {
    std::string path; // for the file's icon and the file analysis
    NameLines name;
    std::string lastChecked;
    std::string fileType; // the type text followed by "."
    std::string digestAdded, digestNow;
    std::string sizeAdded, sizeNow;
    std::string attributesAdded, attributesNow;
    std::string modifiedAdded, modifiedNow;
    std::string createdAdded, createdNow;
    // The changed file is the backup folder's Database Index: only Ignore may be chosen.
    bool databaseIndexChanged = false;
    // SHA-512 digests do not fit their fields: the dialog says "[Truncated]".
    bool digestTruncated = false;
    ChangeAction preset = ChangeAction::Ignore;
};

struct RestoreChoice {
    std::string path;
    NameLines name;
    ChangedFileAction preset = ChangedFileAction::MoveToChangedFiles;
};

struct CheckSummary {
    NameLines name; // the database
    std::string checkedTime;
    std::string filesChecked, filesChanged, filesIdentical, filesUnchecked;
    std::string filesListed, totalListed;
};

class CheckDialogs {
public:
    virtual ~CheckDialogs() = default;
    // Shows the details modally and gives the choice in force when it closed: the preset unless
    // the user confirmed another with OK.
    virtual ChangeAction showChangedFile(const ChangedFileDetails& details) = 0;
    // Asks what becomes of the changed file; Cancel leaves the preset.
    virtual ChangedFileAction chooseRestoreAction(const RestoreChoice& choice) = 0;
    virtual void showSummary(const CheckSummary& summary) = 0;
};

} // namespace filecontents
