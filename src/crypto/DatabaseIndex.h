#pragma once

#include "crypto/EncryptedFile.h"
#include "crypto/FileKey.h"
#include "platform/FileTime.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The Database Index: one record per database (and per component of a complete system), each
// field followed by 0x7F: path (+ "*" and the digest digit for file contents and complete
// systems), kind letter or backup number, created high and low, seal, and, once checked, last
// checked high and low. The seal is the MD5 of the stored, encrypted database file.
namespace crypto {

struct DatabaseIndexRecord {
    std::string path;                // the database path, without "*" and digit
    std::optional<char> digestDigit; // file-contents and complete-system main records
    std::string kind;                // "D", "P", "R", "S" or the backup number
    platform::FileTime created;
    std::string seal;
    std::optional<platform::FileTime> lastChecked;

    // The backup number of a file-contents or complete-system main record: decimal digits as the
    // record writes them (no sign, blank or leading zero), else none, for every reader alike.
    std::optional<int64_t> backupNumber() const;
};

// The kind field's first character is one of D, P, R, S or a letter added since (otherwise it
// holds a backup number).
bool IsKindLetter(std::string_view kind);
// Makes letter a kind letter: a kind added to the kind table whose records carry it. Called at
// start-up, before any index is read.
void AddKindLetter(char letter);

// True when the line is the record of the database at path: its first field is the path exactly
// (kind letters) or the path followed by "*" and one digit (backup numbers). Never by prefix.
bool LineIsRecordOf(std::string_view line, std::string_view path);

// True when the line, with or without its line end, reads as a record the way the index's writers
// write it: five or seven fields, each followed by 0x7F; an absolute path (escaped, UTF-8),
// followed by "*" and a digest digit from 0 to 3 exactly when field 2 holds a backup number; a
// kind letter or a backup number; the times as signed 32-bit numbers; a seal of 32 hexadecimal
// digits. A stored index has no authentication of its own, so a line that does not read so is
// damaged.
bool DatabaseIndexRecordReadsWhole(std::string_view line);
// True when every line of the index text reads whole, or as the record of a kind this build lacks
// (an empty text has no line to fail).
bool DatabaseIndexReadsWhole(std::string_view text);
// The paths of the records that read whole but for a kind letter no kind here has: a kind a build
// with more kinds recorded. Such a record is no damage and is kept as it stands, so that a build
// with the kind reads it again; nothing here lists, opens or parses it (ParseDatabaseIndexRecord
// gives none).
std::vector<std::string> DatabasesOfKindsNotHere(std::string_view text);

// An earlier build stored a database path's bytes that are no UTF-8 raw; this one escapes them
// and reads a path only as UTF-8, so that a spoilt block in a path is told as damage. The index
// text with such paths escaped, when each line that does not read whole reads whole once its path
// is, and that path names a file that is there (noise where a name was names none); none when a
// line is spoilt otherwise or no line needs it.
std::optional<std::string> ConvertedDatabaseIndex(std::string_view text);

// A record line, with or without its line end; empty when it does not read whole.
std::optional<DatabaseIndexRecord> ParseDatabaseIndexRecord(std::string_view line);

// The path a line that does not read whole still shows in its first field, when that field reads
// as a path; none when the damage lies in it.
std::optional<std::string> LegiblePathOf(std::string_view line);

// What can still be read of an index text with damaged lines. A flipped byte in the encrypted
// file spoils two 16-byte blocks at most, so under the right key the lines that touch them are
// spoilt and the others read whole; under a wrong key no line reads whole.
struct DatabaseIndexSalvage {
    std::string wholeRecords;             // the lines that read whole (or are of a kind not
                                          // here), each ending LF
    size_t wholeCount = 0;                // how many they are
    size_t spoiltRuns = 0;                // runs of consecutive spoilt lines
    std::vector<std::string> spoiltPaths; // the paths that spoilt lines still show legibly
    // Cipher blocks of the text that hold record bytes only (printable ASCII, field separators,
    // line ends), and whether a field separator lies in one of them.
    size_t legibleBlocks = 0;
    bool legibleSeparator = false;

    // The text can only have come from the right key: records read whole, at least as many as
    // the places where the damage lies; or, where the damage has spoilt every record (an index
    // of one record), blocks of record text around it, which a wrong key's noise never gives
    // (a block of noise reads as record text about once in five million).
    bool showsTheRightKey() const {
        if (wholeCount > 0)
            return wholeCount >= spoiltRuns;
        return legibleBlocks >= 2 && legibleSeparator;
    }
};
DatabaseIndexSalvage SalvageDatabaseIndex(std::string_view text);

// The line a creation appends: fields 1 to 5 each followed by 0x7F, ending CR LF. The path is
// escaped, a byte that starts no UTF-8 sequence too; digestDigit is given for file-contents and
// complete-system main records.
std::string FormatDatabaseIndexRecord(std::string_view path, std::optional<char> digestDigit,
                                      std::string_view kind, platform::FileTime created,
                                      std::string_view seal);

// The record with field 5 replaced by the seal: fields 1 to 4 byte for byte, fields 6 and 7 kept
// when present (a sixth field without a seventh too), ending LF. A line with fewer than five
// fields comes back unchanged.
std::string ResealedRecordLine(std::string_view line, std::string_view seal);
// The record with fields 6 and 7 set to the time (added when absent), ending LF. A line with
// fewer than five fields comes back unchanged.
std::string LastCheckedRecordLine(std::string_view line, platform::FileTime when);

// The seal of a stored file: the MD5 of all its bytes, 32 lower-case hexadecimal digits.
// Throws platform::FileError when it cannot be read.
std::string SealOfFile(const std::string& path);

// Receives a line with its line end and returns what replaces it: the line itself, other lines,
// or "" to drop it.
using IndexTransform = std::function<std::string(std::string_view line)>;

// Applies the transform to every line of the index text; every line, of any length, reaches the
// transform whole. A line that begins with a blank is no record: it is what damage leaves, and it
// is kept as any other line that does not read whole, so the index goes on reading as damaged.
std::string TransformDatabaseIndexText(std::string_view text, const IndexTransform& transform);

// The first record of the database at path in the index text.
std::optional<DatabaseIndexRecord> FindDatabaseIndexRecord(std::string_view indexText,
                                                           std::string_view path);

// How the stored index is reached: its path, the key, the index vector and what a missing index
// does (the entry point's call: "LVDN" from the list view, "CCDN" from the idle view).
struct DatabaseIndexAccess {
    std::string indexPath;
    const FileKey& key;
    Iv iv;
    StoreCall call;
};

// The plain text of the index ("" when it is missing and the call allows that).
std::string ReadDatabaseIndex(const DatabaseIndexAccess& access);

// The same from the stored index. An index that holds no whole record of the database but a line
// that does not read whole throws ui::DamagedFile naming it: that line may be the record, spoilt,
// so the database is neither unregistered nor to be opened as one without a seal.
std::optional<DatabaseIndexRecord> FindDatabaseIndexRecord(const DatabaseIndexAccess& access,
                                                           std::string_view path);

enum class SealState { Match, Changed, NoRecord };
// Compares the seal of the stored database file with its record's. Throws platform::FileError
// when the database file cannot be read, and ui::DamagedFile as FindDatabaseIndexRecord does.
SealState VerifyDatabaseSeal(const DatabaseIndexAccess& access, const std::string& databasePath);

// The one writer of the index: stores the text encrypted, atomically, and then refreshes the
// copy beside it, so the copy is always the last index that was stored whole. An index made anew
// because it was missing leaves the copy as it is: the copy may hold what the lost index held; so
// does a text that does not read whole, which never goes over the last good copy.
void StoreDatabaseIndex(const DatabaseIndexAccess& access, std::string_view text,
                        bool indexWasMissing = false);

// A change of the index: the text it reads to the text it stores.
using IndexChange = std::function<std::string(std::string_view text)>;

// The copy beside the index is the last index that read whole, with every change made since. What
// it becomes when the index changes from `before` to `after` by `change`: a byte copy of the new
// index while the index reads whole before and after the change and lacks no record the copy
// holds; else, when the copy reads whole, its own text with the same change made (so that putting
// it back in place of a damaged index gives up only what the damage took); else it stays as it is.
struct CopyAfterChange {
    bool followsIndex = false;
    std::optional<std::string> text;
};
CopyAfterChange DatabaseIndexCopyAfter(const DatabaseIndexAccess& access, std::string_view before,
                                       std::string_view after, const IndexChange& change);

// Makes "Database Index Copy" a byte copy of the index at indexPath, atomically. The copy is a
// safeguard, not a stored result: when it can't be written, an older copy is removed rather than
// left to be mistaken for the last good one, and the caller's change stands.
void RefreshDatabaseIndexCopy(const std::string& indexPath);
// Puts the copy back in place of a damaged index, atomically. Throws platform::FileError.
void PutBackDatabaseIndexCopy(const std::string& indexPath);

// Decrypts the index, transforms it and stores the result atomically. If the transform throws,
// the stored index is unchanged. The copy beside it stays the last index that read whole with
// every change made since: it follows the index while the index reads whole before and after the
// change and holds every record the copy holds; otherwise it takes the same change itself, so that
// putting it back in place of a damaged index loses only what the damage took. Nothing plain
// reaches the disk. Like every change of the index outside a prepared commit (below), it first
// finishes a commit still pending (CompletePendingCommit), whose FileError leaves the index
// unchanged.
void RewriteDatabaseIndex(const DatabaseIndexAccess& access, const IndexTransform& transform);

class PreparedCommit;
// Writes the index with the database's record re-sealed as the prepared new version of the index,
// and of its copy: the commit puts them in place together. The seal is that of the new version of
// the database file when the commit has prepared one, else that of the stored file. newVersionSeal
// is the seal of that new version as it was written in full (EncryptDatabaseCopy's result), so it
// is not read back; it counts only when the commit has prepared the new version. Returns the
// plain text of the new index. newRecord, a record of the database (FormatDatabaseIndexRecord's
// line) for a file that is given one by this commit, is appended with that seal when the index
// holds none for the path, its CR LF kept as a creation appends it.
// Throws platform::FileError when either can't be read or the new index can't be written.
std::string
PrepareDatabaseIndexReseal(const DatabaseIndexAccess& access, const std::string& databasePath,
                           PreparedCommit& commit,
                           const std::optional<std::string>& newVersionSeal = std::nullopt,
                           std::string_view newRecord = {});

// Re-seals the database's record from its stored file. A path without a record leaves the records
// as they were. Throws platform::FileError, with the index unchanged, when the file can't be read.
void UpdateDatabaseIndexDigest(const DatabaseIndexAccess& access, const std::string& databasePath);
void UpdateDatabaseIndexLastChecked(const DatabaseIndexAccess& access,
                                    const std::string& databasePath,
                                    platform::FileTime when = platform::FileTimeNow());
// Appends a record line made by FormatDatabaseIndexRecord.
void AppendDatabaseIndexRecord(const DatabaseIndexAccess& access, std::string_view recordLine);
// Removes the database's record (deletion, or a cancelled creation).
void RemoveDatabaseIndexRecord(const DatabaseIndexAccess& access, const std::string& databasePath);

} // namespace crypto
