#pragma once

#include "filecontents/add/PrescanRecord.h"
#include "filecontents/list/FileContentsEntry.h"
#include "filecontents/select/AddCriteria.h"
#include "filecontents/select/Criterion.h"
#include "session/LocationCheck.h"

#include <cstdint>
#include <memory>
#include <string>

// What a front end of the Add commands hands to the add: the location, the two notify choices and
// the counts of its pre-scan, which the progress window then counts down.
namespace filecontents {

using session::kAllLocations;

struct AddRequest {
    bool cancelled = true;
    // "*" or an absolute folder ending in "/".
    std::string location;
    bool notifyListed = false;     // "Notify if files have been listed previously."
    bool notifyNotAddable = false; // "Notify if files cannot be added."
    int64_t filesToAdd = 0;        // matching files the database does not list yet
    uint64_t bytesToAdd = 0;       // their total size
    int64_t filesListed = 0;       // matching files the database lists already
    // The paths the database lists, as the pre-scan read them: the add goes on from this set
    // rather than reading every entry again. Empty: the add reads them itself.
    std::shared_ptr<filecontents::ListedPaths> listed;
    // The files the pre-scan counted, which the add goes through instead of walking again.
    // Empty: the add walks the location.
    std::shared_ptr<const PrescanRecord> record;
    // "All Files": the backup choice that replaces the configured one for this run.
    BackupMode backupMode = BackupMode::None;
};

} // namespace filecontents
