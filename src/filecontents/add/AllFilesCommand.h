#pragma once

#include "filecontents/add/AddPrescan.h"
#include "filecontents/add/AddRun.h"
#include "filecontents/select/AddCriteria.h"

#include <cstdint>

// "All Files": every file of every file system into an empty database, with a backup choice of
// its own for the run.
namespace filecontents {

inline constexpr const char* kAllFilesAdvice =
    "Constructing a database of all your files can take a considerable lenghth of time.\n\nTo "
    "make this process as fast as possible you should start with an empty database.\n\nEither "
    "remove all the files in this database or create a new empty database.";

// The tail both questions share.
inline constexpr const char* kAddWithoutCopiesText =
    "\n\nDo you want to add the files to the database without backing up the files ?\n\n"
    "Darirudizi will still be able to detect any modification of your files.\n\nNOTE: This only "
    "applies to this database - File restoration will be available\nfor any other database that "
    "you create [provided you have enough free disk space].";
inline constexpr const char* kNoRoomForCopiesLead =
    "You do not have enough free disk space to backup all your files.";
inline constexpr const char* kNoLargeFilesLead =
    "Your file system does not support files larger than 4GB.";

// Whether the backup copies of bytes can be made in the backup folder: on a FAT file system no
// more than the limit allows behind what the Backup File holds (CopiesPassFatLimit), and less
// than the free space. When they cannot, asks whether to add without them: Yes sets mode to
// NoBackup and the run may proceed; No leaves it unable to. A run without copies never looks at
// the free space.
bool AllFilesMayProceed(uint64_t bytes, BackupMode& mode, const PrescanContext& context,
                        store::DatabaseStore& storage, ui::Prompter& prompter);

// The run's own backup choice in place of the configured one: copies or none, encrypted ("N")
// or plain ("P").
void ApplyBackupMode(AddSettings& settings, BackupMode mode);

// The front end: the dialog once (no copies preset), the advice and nothing walked when the
// stored database is not empty, else every file counted without decrypting the database, then the
// backup questions and the wait for Proceed. Throws FileError when the stored database cannot be
// looked at.
AddRequest PrescanAddAllFiles(const CriteriaDialogFunction& dialog, const PrescanContext& context,
                              store::DatabaseStore& storage, ui::Prompter& prompter,
                              const SearchWindowFactory& openSearchWindow);

// The add: every file, its summary and the unit words of the location command (" Bytes.").
AddCommand AllFilesCommand();

} // namespace filecontents
