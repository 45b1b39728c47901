#pragma once

#include "crypto/BackupStore.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/FileDigest.h"
#include "crypto/PlainCopy.h"
#include "crypto/PreparedCommit.h"
#include "filecontents/list/FileContentsEntry.h"
#include "platform/SafeFile.h"
#include "ui/StatusBar.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Prompter;
}

// Bringing a changed file's entry up to date, and renewing its copy in the backup store.
namespace filecontents {

// The database with every line of the entry's path left out and the new entry appended (so it
// stands last), each line ended CR LF, in a plain copy of its own; and where the check goes on:
// the number of lines before the current one that were kept, and the offset in the new copy at
// which the first line after them starts, so no entry is skipped or met twice whatever happened
// to earlier changes. The entries are read from their copy in order, never held whole.
struct RewrittenEntries {
    crypto::PlainCopy copy;
    size_t resumeIndex = 0;
    uint64_t resumeOffset = 0;
};
RewrittenEntries RewriteWithUpdatedEntry(const crypto::PlainCopy& entries, size_t currentIndex,
                                         const filecontents::FileContentsEntry& entry);

// The file as the check digested it, still open: a renewed copy is made from this descriptor, and
// only while the file is the version that was digested.
struct DigestedFile {
    const platform::OpenedFile& file;
    const crypto::FileDigest& digest;
};

// Writes the backup store with the file's copy replaced by a fresh one with the given storage
// letter ("N" encrypted, anything else plain), in the old copy's place, or at the end for a file
// that had none: the backup file and its index, both whole, as prepared new versions in the
// commit, which puts them in place. A missing backup file or index is said and made empty first.
// When the file can't be read this says "Couldn't check ..." and returns false with nothing
// prepared; a store that can't be read or written throws platform::FileError. Meanwhile the status
// bar shows the bytes copied and the window is pumped (paced by time). With digested, the copy is
// read from that descriptor, and a file written to since it was digested is not copied
// (SharingViolation), as an add refuses it; without, the file at filePath is read. The store is
// sealed with databaseSeal, the seal of the database as the commit leaves it.
bool PrepareRenewedBackupCopy(const crypto::BackupStoreAccess& access, const std::string& filePath,
                              char letter, ui::Prompter& prompter, crypto::PreparedCommit& commit,
                              ui::StatusBar& status, const std::function<void()>& pump,
                              std::string_view databaseSeal,
                              const std::optional<DigestedFile>& digested = std::nullopt);

// An update of one entry (choices 1 and 2 of a change): the database with the entry rewritten,
// and for choice 1 the file's renewed backup copy.
struct EntryUpdate {
    std::string databasePath;
    const crypto::PlainCopy& database; // the plain database, every line ended CR LF
    std::string filePath;
    struct Renewal {
        crypto::BackupStore store;
        char letter = crypto::kCopyEncrypted;
        std::optional<DigestedFile> digested; // what the fresh copy is made from
    };
    std::optional<Renewal> renewal;
};

enum class UpdateOutcome {
    Committed, // the database, its seal and the backup pair are the new ones
    KeptOld,   // nothing changed; the user was told why
    Pending,   // the new files could not all be put in place; the next start finishes them
};

// Makes the update as one unit: the new backup pair and the new database are written beside the
// old files, the new seal goes into a new Database Index, and all of them are put in place through
// one prepared commit, the index last. On a failure every old file stays and the user is told why.
// While the backup store is rebuilt the status bar shows its progress.
UpdateOutcome CommitEntryUpdate(const EntryUpdate& update, const crypto::DatabaseIndexAccess& index,
                                ui::Prompter& prompter, ui::StatusBar& status,
                                const std::function<void()>& pump);

// The status-bar text while a backup copy is renewed.
inline constexpr const char* kRenewingBackupText = "Renewing Backup Copy...";

} // namespace filecontents
