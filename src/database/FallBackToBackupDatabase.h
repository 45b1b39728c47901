#pragma once

#include "database/OpenDatabase.h"
#include "session/StoreContext.h"
#include "store/BackupCopy.h"

#include <optional>
#include <string>

// The step that follows a failed self-check, in the list view and in every check: it offers the
// database's backup copy and, once the copy proves to be the file the database was sealed as,
// restores the database from it (or, for the list view, shows the copy in its place).
namespace database {

struct FallBackOutcome {
    bool goesOn = false;   // false: the work ends here, the user has been told why
    std::string path;      // the file the work goes on with: the database, or the copy shown
    bool restored = false; // the database was restored from its copy
};

enum class FallBackUse {
    Restore, // a check: the copy is put back over the database and the check reads the database
    Show,    // the list view: the copy is shown in the database's place, nothing is restored
};

FallBackOutcome FallBackToBackupDatabase(const session::StoreContext& store,
                                         const std::string& databasePath, SelfCheckResult result,
                                         const store::BackupCopySettings& copies, FallBackUse use);

} // namespace database
