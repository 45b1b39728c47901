#pragma once

#include "crypto/DatabaseIndex.h"
#include "crypto/StorePaths.h"
#include "store/BackupCopy.h"

#include <functional>
#include <string>
#include <vector>

namespace database {

// The folders the clean-up looks in (empty when the value could not be read: such a folder is
// passed over, never taken for the current directory).
using CleanupFolders = crypto::InstallationPaths;

// Plain copies that must not outlive the program: the plain reports, the open database's working
// copy (when a database is open), the log's and schedule's working copies and the mail body.
std::vector<std::string> PlainWorkingCopies(const CleanupFolders& folders,
                                            const std::string& openDatabasePath);

// At start, before anything is decrypted: plain working copies left behind by a run that ended
// without its clean-up (a crash, a power cut) are wiped. The open database of that run is not
// known, so only the program's fixed working copies are looked for, and the plain copy a restore
// under way left beside its file, which its record names.
void WipeStaleWorkingCopies(const CleanupFolders& folders);

// At start, once the password has opened the Database Index: the working copies that a run which
// ended without its clean-up left of any registered database (its file, companions and components,
// and their backup database copies) are wiped. An index that cannot be read leaves them to the
// next start; nothing is reported, as the password test has just read it.
void WipeRegisteredWorkingCopies(const crypto::DatabaseIndexAccess& index,
                                 const store::BackupCopySettings& copies);

// What closing the program and the end of the session both do, once: store the recent-database
// list, delete the current reports, wipe the plain working copies and give up the backup
// privilege. Running it again does nothing, so a close that follows an end-of-session signal (or
// the other way round) stores nothing twice.
class ShutdownCleanup {
public:
    struct Steps {
        std::function<void()> saveRecentList;
        std::function<CleanupFolders()> readFolders;
        std::function<std::string()> openDatabasePath;
        std::function<void()> dropBackupPrivilege;
    };

    explicit ShutdownCleanup(Steps steps) : steps_(std::move(steps)) {}

    // True when it ran now, false when it had already run.
    bool run();
    bool done() const { return done_; }

private:
    Steps steps_;
    bool done_ = false;
};

} // namespace database
