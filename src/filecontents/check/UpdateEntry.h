#pragma once

#include "crypto/BackupStore.h"
#include "database/FileContentsEntry.h"

#include <cstddef>
#include <string>
#include <vector>

namespace ui {
class Prompter;
}

// Bringing a changed file's entry up to date, and renewing its copy in the backup store.
namespace filecontents {

// The database lines with every line of the entry's path left out and the new entry appended
// (so it stands last), and where the walk goes on: the number of lines before the current one
// that were kept, so no entry is skipped or met twice whatever happened to earlier changes.
struct RewrittenEntries {
    std::vector<std::string> lines;
    size_t resumeIndex = 0;
};
RewrittenEntries RewriteWithUpdatedEntry(const std::vector<std::string>& lines, size_t currentIndex,
                                         const database::FileContentsEntry& entry);

// The database text of lines, each ended CR LF.
std::string JoinEntryLines(const std::vector<std::string>& lines);

enum class RenewResult { Renewed, SourceUnreadable, StoreUnreadable };

// Replaces the file's copy in the backup store by a fresh one with the given storage letter ("N"
// encrypted, anything else plain), in the old copy's place, or at the end for a file that had
// none. The backup file and its index are both rebuilt whole beside the old ones and only then
// renamed over them; when the file or the old store cannot be read the old store stays as it was
// (the file's failure shown as "Couldn't check ..."). A missing backup file or index is said and
// made empty first.
RenewResult RenewBackupCopy(const crypto::BackupStoreAccess& access, const std::string& filePath,
                            char letter, ui::Prompter& prompter);

} // namespace filecontents
