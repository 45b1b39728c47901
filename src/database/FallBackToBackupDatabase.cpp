/*
 * Answers each call with a default outcome: goesOn false, an empty path and restored false,
 * whatever the arguments.
 */
#include "database/FallBackToBackupDatabase.h"

namespace database {

FallBackOutcome FallBackToBackupDatabase(const session::StoreContext&, const std::string&,
                                         SelfCheckResult, const store::BackupCopySettings&,
                                         FallBackUse) {
    return {};
}

} // namespace database
