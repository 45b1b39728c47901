#pragma once

#include "database/OpenDatabase.h"
#include "platform/FileError.h"
#include "session/StoreContext.h"
#include "store/BackupCopy.h"

#include <optional>
#include <string>
#include <string_view>

// The step that follows a failed self-check, in the list view and in every check: it offers the
// database's backup copy and, once the copy proves to be the file the database was sealed as,
// restores the database from it (or, for the list view, shows the copy in its place).
namespace frames {

struct FallBackOutcome {
    bool goesOn = false;   // false: the work ends here, the user has been told why
    std::string path;      // the file the work goes on with: the database, or the copy shown
    bool restored = false; // the database was restored from its copy
    bool declined = false; // the user answered No to the copy
    // The copy too differs from the database's seal (a complete-system check stops there).
    bool copyChanged = false;
    // The copy read as the file the database was sealed as (the integrity display may say so).
    bool copyVerified = false;
};

enum class FallBackUse {
    Restore, // a check: the copy is put back over the database and the check reads the database
    Show,    // the list view: the copy is shown in the database's place, nothing is restored
};

// Nothing is restored or shown before the copy, found by BackupCopyName and read through a
// read-only open, gives the seal of the database's own Database Index record (and, for a restore,
// decrypts under the vector of the database's own path). A database without a record is refused.
// A database reported missing that opens again is self-checked against its seal: intact, the work
// goes on with it as it is; changed, it falls back as a changed one. For the list view a result
// of Intact means the database was found intact but cannot be opened now.
FallBackOutcome FallBackToBackupDatabase(const session::StoreContext& store,
                                         const std::string& databasePath,
                                         database::SelfCheckResult result,
                                         const store::BackupCopySettings& copies, FallBackUse use);

// The words of the fall-back, for every caller alike.
inline constexpr std::string_view kFallBackQuestionLead = "Database  ";
inline constexpr std::string_view kHasBeenChangedText = " has been changed!";
inline constexpr std::string_view kOpenBackupQuestion =
    "\n\nWould you like to open the backup database? ";
inline constexpr std::string_view kRestoredFromBackupText =
    "The backup database is unchanged. Darirudizi has restored the database from backup.";
inline constexpr std::string_view kNoBackupCopyText = " has no backup database copy.";

// path + " could not be opened. " + "\n\nReason: " + the cause name.
std::string CouldNotOpenMessage(const std::string& path, const platform::FileError& error);

// copyPath + " has " + "also " (when the database has been changed too) + "been changed!"
std::string CopyChangedText(const std::string& copyPath, bool databaseChangedToo);

// Why a database without a Database Index record gets nothing from its copy.
std::string NoRecordForCopyText(const std::string& databasePath);

// "Couldn't restore PATH" and the reason, when the copy could not be put back over the database.
std::string CopyNotRestoredText(const std::string& databasePath, const platform::FileError& error);

} // namespace frames
