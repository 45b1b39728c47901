#pragma once

#include "crypto/DatabaseIndex.h"
#include "frames/FallBackToBackupDatabase.h"
#include "database/OpenDatabase.h"
#include "filecontents/list/FileContentsEntry.h"
#include "platform/FileError.h"
#include "session/OpenDatabaseState.h"
#include "session/StoreContext.h"
#include "store/BackupCopy.h"
#include "store/StoredDatabase.h"

#include <cstdint>
#include <string>
#include <vector>

// Reading an open file-contents database for its list: the checks that it can be opened and was
// found intact, the fall-back to its backup database copy (checked against the database's seal),
// one page of entries with the counts of the whole database, and the restore of the database from
// the copy.
namespace filecontents {

// The database a list view shows: its own path, and the stored file actually read, which is the
// backup copy once the view has fallen back to it. The copy was made from the database's file, so
// it is always decrypted and encrypted under the vector of the database's own path, and it never
// gets a seal of its own.
struct ShownDatabase {
    std::string ownPath;
    std::string storedPath;

    bool isBackupCopy() const { return !storedPath.empty() && storedPath != ownPath; }
    // The file read: the copy once taken, else the database itself.
    const std::string& stored() const { return storedPath.empty() ? ownPath : storedPath; }
};

// Opens the shown database for a change (the store's list-view entry point: a file that cannot
// be read sets *unreadable and throws platform::FileError).
store::StoredDatabase OpenShownDatabase(const ShownDatabase& shown,
                                        const session::StoreContext& store,
                                        int* unreadable = nullptr);
// The shown database's plain text, for the commands that only read it (details, printing).
// Throws platform::FileError.
std::string ReadShownDatabase(const ShownDatabase& shown, const session::StoreContext& store);

// Commits the opened database back over the stored file under the database's own vector. Only
// the database itself is re-sealed and copied to its backup database copy, in the same commit; a
// shown copy is neither.
store::CommitState CommitShownDatabase(const ShownDatabase& shown, store::StoredDatabase& opened,
                                       const crypto::DatabaseIndexAccess& index,
                                       const store::BackupCopySettings& copies);

// Everything one listing run needs besides the view's own state.
struct ListingContext {
    session::OpenDatabaseState frame;
    const session::StoreContext& store;
    const crypto::DatabaseIndexAccess& index;
    store::BackupCopySettings copies;
    int64_t rowsPerPage = 5000;
};

struct Listing {
    bool listed = false;           // the database (or its copy) was read
    bool fallbackDeclined = false; // the user declined the copy, or it could not be used
    bool copyTakenNow = false;     // this run fell back to the copy
    int64_t entryCount = 0;
    double totalSize = 0;
    int64_t page = 1;
    int64_t pageCount = 1;
    std::vector<FileContentsEntry> rows; // the page's entries, in database order
    int64_t firstLine = 0;               // the line number of the first row, counted from 0
};

// One listing run. Reads the frame's open path, digest digit, page and self-check result (the
// seal state), and writes back the open path (the copy's once taken), page, page count, info-bar
// texts and gauge levels and the integrity flag. `shown` is the view's memory of what it showed
// last, so later runs on a copy keep using the database's own vector. Throws platform::FileError
// when the database cannot be decrypted.
Listing ListFileContentsDatabase(ShownDatabase& shown, const ListingContext& context);

// After a run that took the copy: asks whether to restore the database from it and, on Yes, copies
// it over the database and shows the database again. Returns true when restored.
bool OfferRestoreFromCopy(ShownDatabase& shown, const ListingContext& context);

inline constexpr std::string_view kRestoreQuestion =
    "Would you like to restore the database from this backup copy?";

} // namespace filecontents
