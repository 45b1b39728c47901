#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace crypto {

// The 32-byte AES-256 key of every stored file, derived from the password.
using FileKey = std::array<uint8_t, 32>;
// A 16-byte initialisation vector.
using Iv = std::array<uint8_t, 16>;

// Bytes 0-15: the MD5 of the password by the text feeding rule. Bytes 16-31: the same context fed
// those 16 bytes, without a new MD5Init, and finalised again. Every stored file depends on this.
FileKey DeriveFileKey(std::string_view password);
// Overwrites a key that is no longer needed with zeros.
void ForgetKey(FileKey& key);

// Raw form: the first 8 bytes of MD5OfText(text), twice.
Iv RawIv(std::string_view text);
// Hex form: the first 8 characters of MD5Hex(MD5OfText(text)), twice, as ASCII bytes.
Iv HexIv(std::string_view text);

// The texts of the fixed vectors. Every installation that shares stored files must use these same
// texts; changing one makes every file it protects unreadable.
inline constexpr std::string_view kIndexIvText = "DarirudiziIndx";        // 14 characters
inline constexpr std::string_view kScheduleIvText = "DarirudiziSchedule"; // 18 characters
inline constexpr std::string_view kLogIvText = "DrzLogIv";                // 8 characters
inline constexpr std::string_view kRecentListIvText = "DarirudiziMRU";    // 13 characters

Iv IndexIv();                                  // raw form of kIndexIvText
Iv ScheduleIv();                               // raw form of kScheduleIvText
Iv LogIv();                                    // raw form of kLogIvText
Iv RecentListValue();                          // hex form of kRecentListIvText
Iv BackupIv(std::string_view backupIndexPath); // raw form of the "Backup Index N" path
Iv DatabaseIv(std::string_view databasePath);  // hex form of the database path as stored

// Which vector protects which stored file.
enum class IvKind { Index, Schedule, Log, Backup, Database, RecentList };

enum class StoredFile {
    DatabaseIndex,      // "Database Index"
    Database,           // a database file of any kind, or a component of a complete system
    DatabaseBackupCopy, // byte copy of a database file: the database path's vector
    DatabaseCompanion,  // a file that goes with a database: its path and a suffix of its kind
    KindReport,         // current reports "...Chk084261495k" and saved copies of them
    CheckingSchedule,   // "Database Checking Schedule"
    CheckingLog,        // "Scheduled Checking Log File", its "~" twin, the mailed attachment
    ProgramPermissions, // "Permissions" in the install folder
    BackupIndex,        // "Backup Index N": the vector of its own path
    BackupCopy,         // an encrypted copy in "Backup File N": the "Backup Index N" vector
    RecentListEntry,    // an entry of the recent-database list
};

IvKind IvKindFor(StoredFile file);

} // namespace crypto
