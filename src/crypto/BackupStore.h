#pragma once

#include "crypto/EncryptedFile.h"
#include "crypto/FileKey.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class FileError;
}
namespace ui {
class Prompter;
}

// The backup store of a file-contents or complete-system database: "Backup Index N" (encrypted,
// one line per copy: path, letter, stored length "%.2lf", size) and "Backup File N" (the copies
// end to end). An "N" copy is the file encrypted under the vector of the index's path, chained
// afresh for each copy; a "P" copy is the file's bytes.
namespace crypto {

inline constexpr char kCopyEncrypted = 'N';
inline constexpr char kCopyPlain = 'P';

struct BackupIndexEntry {
    std::string path; // as the database lists it (unescaped)
    char letter = kCopyEncrypted;
    uint64_t storedLength = 0; // bytes the copy occupies in the backup file
    uint64_t size = 0;         // the file's size when copied
};

// A line of the index, with or without its line end. Field 2 is the text between the first two
// separators, field 3 the text between the last two, field 4 the text behind the last. A line
// without three separators gives an entry of stored length 0 and letter '\0'.
BackupIndexEntry ParseBackupIndexEntry(std::string_view line);
// The line as appended: fields separated by 0x7F, none after the last, ending CR LF.
std::string FormatBackupIndexEntry(const BackupIndexEntry& entry);
std::vector<BackupIndexEntry> ParseBackupIndex(std::string_view text);

struct BackupStore {
    std::string indexPath;
    std::string filePath;
    Iv iv; // the vector of indexPath
};
BackupStore BackupStoreOf(std::string_view backupFolder, int64_t number);

// How a store is reached: the store, the key and the prompter for its messages.
struct BackupStoreAccess {
    BackupStore store;
    const FileKey& key;
    ui::Prompter* prompter = nullptr;
};

// Creates an empty store for the first number from firstNumber on whose two files do not exist
// yet (an existing store is never truncated) and returns that number.
int64_t CreateBackupStore(std::string_view backupFolder, int64_t firstNumber);

// The index as text and entries; a missing index shows the "LVDN" message and reads as empty.
std::string ReadBackupIndexText(const BackupStoreAccess& access);
std::vector<BackupIndexEntry> ReadBackupIndex(const BackupStoreAccess& access);

struct BackupCopyLocation {
    BackupIndexEntry entry;
    uint64_t offset = 0; // the sum of the stored lengths of the lines before it
};
// The copy of the first line whose path is exactly `path`.
std::optional<BackupCopyLocation> FindBackupCopy(std::span<const BackupIndexEntry> entries,
                                                 std::string_view path);
std::optional<BackupCopyLocation> FindBackupCopy(const BackupStoreAccess& access,
                                                 std::string_view path);

// "The backup file associated with this database does not exist!\n\nDarirudizi will try to repair
// the problem." and what the repair costs.
extern const char* const kMissingBackupFileMessage;

// Appends a copy of the file and its index line as one unit: the copy is written at the end the
// index gives, synced, and the index replaced; if anything fails the backup file is cut back and
// the index stays as it was. A missing backup file is recreated empty, with its index emptied, and
// the user told. Returns the new line's entry.
BackupIndexEntry AppendBackupCopy(const BackupStoreAccess& access, const std::string& sourcePath,
                                  char letter);

// Told the bytes each block of a long copy moved, so that it can show its progress and let the
// window breathe.
using ByteProgress = std::function<void(uint64_t bytes)>;

// Writes the file held by the copy to destinationPath (a new private working copy). A copy that
// reaches beyond the end of the backup file is refused with a FileError.
void ExtractBackupCopy(const BackupStoreAccess& access, const BackupCopyLocation& location,
                       const std::string& destinationPath);
// The same into a file the caller has created (in a folder it has reached); destinationPath only
// names it in errors. The progress is told every block read.
void ExtractBackupCopyInto(const BackupStoreAccess& access, const BackupCopyLocation& location,
                           int destination, const std::string& destinationPath,
                           const ByteProgress& progress = {});

// The lengths of a store before a run that appends to it, and the cut back to them.
struct BackupStoreMark {
    uint64_t fileLength = 0;
    uint64_t indexTextLength = 0;
};
BackupStoreMark MarkBackupStore(const BackupStoreAccess& access);
void RollbackBackupStore(const BackupStoreAccess& access, const BackupStoreMark& mark);
// What the user is told when a store could not be cut back after an add whose entries the
// database did not take: the store may hold copies that no entry lists.
std::string BackupNotCutBackText(std::string_view databasePath, const platform::FileError& error);

// Writes the copy of the file at sourcePath to the sink as the store keeps it: encrypted under iv
// for an "N" copy, the bytes as they are otherwise. Returns the file's bytes read.
uint64_t WriteBackupCopyData(const FileKey& key, const Iv& iv, const std::string& sourcePath,
                             char letter, const ByteSink& sink);

// True when at least one entry is an "N" copy.
bool HasEncryptedCopies(std::span<const BackupIndexEntry> entries);

// Writes to outputPath (new, synced, with the backup file's mode) the backup file with every "N"
// copy re-encrypted from oldKey to newKey and every other copy as it is; stored lengths do not
// change, so the index stays valid. Throws FileError when the backup file is shorter than its
// index says.
void RekeyBackupFile(const BackupStore& store, std::span<const BackupIndexEntry> entries,
                     const FileKey& oldKey, const FileKey& newKey, const std::string& outputPath);

} // namespace crypto
