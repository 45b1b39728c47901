#pragma once

#include "filecontents/add/AddLocation.h"
#include "filecontents/add/AddRequest.h"
#include "filecontents/add/PrescanRecord.h"
#include "filecontents/select/AddCriteria.h"
#include "platform/MountTable.h"
#include "platform/Walker.h"
#include "store/DatabaseStore.h"
#include "ui/Progress.h"
#include "ui/Prompter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The front end of the Add commands: the chosen location is checked, walked and counted, the
// counts are held against the free space, and the user proceeds or cancels.
namespace filecontents {

// What the location dialog hands over.
struct LocationChoice {
    std::string location;
    bool notifyListed = false;
    bool notifyNotAddable = false;
};

// Shows the criteria dialog holding the last choices; empty when the user cancelled it.
using LocationDialog = std::function<std::optional<LocationChoice>(const LocationChoice& last)>;
// Shows a command's criteria dialog holding the given choices; empty when the user cancelled it.
using CriteriaDialogFunction = std::function<std::optional<AddCriteria>(const AddCriteria& shown)>;
// The criterion a command makes of the choices its dialog accepted.
using CriterionMaker = std::function<Criterion(const AddCriteria& accepted)>;
// Bytes free for the user on the file system of a folder; empty when it cannot be told.
using FreeSpaceFunction = std::function<std::optional<uint64_t>(const std::string& folder)>;
// Opens the "Searching..." window.
using SearchWindowFactory = std::function<std::unique_ptr<ui::Progress>()>;

struct PrescanContext {
    std::string databasePath;
    std::string backupFolder;
    bool backupFiles = false; // Config5 is 1
    const platform::MountTable* mounts = nullptr;
    FolderProbe probe = ProbeFolder;
    FreeSpaceFunction freeSpace;
    // The most bytes the record of the counted files may take before it is dropped.
    uint64_t recordLimit = PrescanRecord::kDefaultLimit;
    // As AddSettings::heldFiles, so the pre-scan counts what the add will meet.
    std::vector<std::string> heldFiles;
};

inline constexpr uint64_t kFatAddLimit = 4096000000ULL;

inline constexpr const char* kNotEnoughSpaceText =
    "You do not have enough free disk space to add the files.\n\nIf you want to add the files to "
    "the database without backing up the files,\n\nchange your configuration from the "
    "Configuration menu.";
inline constexpr const char* kFatLimitText =
    "Your file system does not support files larger than 4GB.\n\nTry creating databases smaller "
    "than 4GB or change your backup configuration from the Configuration menu.";

// Whether the backup folder is on a FAT file system and the copies of bytesToAdd more bytes would
// take the database's Backup File past kFatAddLimit: they go behind the copies it holds, so its
// present size counts with them. Throws ui::DamagedFile as storage.backupNumber does.
bool CopiesPassFatLimit(uint64_t bytesToAdd, const PrescanContext& context,
                        store::DatabaseStore& storage);

// The walk options of every pre-scan and add of the database: the files the add holds open or
// rewrites (its working copy, the backup store and the Database Index) and the files the creation
// around it holds (heldFiles) are left out by device and inode, however the location spells the
// way to them, so both meet the same files.
platform::WalkOptions AddWalkOptions(const std::string& databasePath, store::DatabaseStore& storage,
                                     const std::vector<std::string>& heldFiles);

struct PrescanCounts {
    bool finished = false; // false: cancelled
    int64_t filesToAdd = 0;
    int64_t filesListed = 0;
    uint64_t bytesToAdd = 0;
    // The files counted, in walk order, when the walk finished and they fitted the record's limit.
    std::shared_ptr<const PrescanRecord> record;
};

// Walks the request's location with the criterion and counts in the search window; a file that
// listed holds counts as listed (listed may be null: nothing is looked up). The files counted,
// listed or not, are recorded for the add.
PrescanCounts CountCandidates(const AddRequest& request, const Criterion& criterion,
                              const filecontents::ListedPaths* listed,
                              const PrescanContext& context, store::DatabaseStore& storage,
                              ui::Prompter& prompter, ui::Progress& searchWindow);

// The common part of every front end after its dialog: walks the location with the criterion and
// counts in the search window, checks the gates and waits for Proceed or Cancel. A Cancel inside
// a test of the criterion ends it as a Cancel between files does.
AddRequest PrescanAdd(const LocationChoice& choice, const Criterion& criterion,
                      const PrescanContext& context, store::DatabaseStore& storage,
                      ui::Prompter& prompter, ui::Progress& searchWindow);

// The front end of every Add command: shows the dialog, first with presets and then with the last
// choices, until its location is usable; only then are the choices written to accepted. Then the
// pre-scan, with the criterion made of them.
AddRequest PrescanAddCriteria(const AddCriteria& presets, const CriteriaDialogFunction& dialog,
                              const CriterionMaker& makeCriterion, const PrescanContext& context,
                              store::DatabaseStore& storage, ui::Prompter& prompter,
                              const SearchWindowFactory& openSearchWindow, AddCriteria& accepted);

// The front end of "According to Location": shows the dialog until the location is usable, then
// runs the pre-scan with every file as a candidate.
AddRequest PrescanAddLocation(const LocationDialog& dialog, const PrescanContext& context,
                              store::DatabaseStore& storage, ui::Prompter& prompter,
                              const SearchWindowFactory& openSearchWindow);

} // namespace filecontents
