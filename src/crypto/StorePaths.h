#pragma once

#include "platform/FileFacts.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Where the stored files of an installation lie, and the names of their plain working copies.
namespace crypto {

// The program folders, as the settings name them. Engines take them as data so that they never
// read settings themselves.
struct InstallationPaths {
    std::string backupFolder;           // "Backup\Backup Files Directory"
    std::string checkingScheduleFolder; // "Checking Schedule Directory"
    std::string installFolder;          // "Install Directory"
};

using platform::InFolder;

// Suffixes of the plain and re-keyed twins, appended to the full path of the stored file.
inline constexpr std::string_view kDatabaseWorkingSuffix = ".094313510m";
inline constexpr std::string_view kPlainTwinSuffix = "084261495k";
inline constexpr std::string_view kRekeyedCopySuffix = "123456789n";

inline std::string DatabaseWorkingCopyName(std::string_view databasePath) {
    return std::string(databasePath) + std::string(kDatabaseWorkingSuffix);
}
inline std::string PlainTwinName(std::string_view path) {
    return std::string(path) + std::string(kPlainTwinSuffix);
}
// The new version of a stored file, written beside it before it takes the file's place (a
// prepared commit): a short name of its own, from a digest of the file's name, so that it fits
// beside a file of any name and the next start finds it again from the name alone.
std::string RekeyedCopyName(std::string_view path);

inline constexpr std::string_view kDatabaseIndexName = "Database Index";
// The last good Database Index, beside it: the same text under the same key and vector.
inline constexpr std::string_view kDatabaseIndexCopyName = "Database Index Copy";
// Beside the index: the seal that tells the key in force wherever it exists (PasswordProof.h).
inline constexpr std::string_view kPasswordProofName = "Database Index Password Proof";
inline constexpr std::string_view kCheckingScheduleName = "Database Checking Schedule";
inline constexpr std::string_view kCheckingLogName = "Scheduled Checking Log File";
inline constexpr std::string_view kSessionLogName = "Scheduled Checking Log File~";
inline constexpr std::string_view kProgramPermissionsName = "Permissions";

std::string DatabaseIndexPath(const InstallationPaths& paths);
// The copy of the index at indexPath: "Database Index Copy" in the same folder.
std::string DatabaseIndexCopyPath(std::string_view indexPath);
// The password proof beside the index at indexPath.
std::string PasswordProofPath(std::string_view indexPath);
std::string CheckingSchedulePath(const InstallationPaths& paths);
std::string CheckingLogPath(const InstallationPaths& paths);
std::string SessionLogPath(const InstallationPaths& paths);
std::string ProgramPermissionsPath(const InstallationPaths& paths);
// The record of a restored copy under way beside its file (platform::TemporaryRecord), in the
// backup folder.
std::string RestoreRecordPath(std::string_view backupFolder);

// "Backup Index N", "Backup File N" and "Backup Seal N" in the backup folder.
std::string BackupIndexPath(std::string_view backupFolder, int64_t number);
// Whether a name in the backup folder is that of a "Backup Index N".
bool IsBackupIndexName(std::string_view name);
// The numbers of the stores whose index lies in the backup folder. Throws platform::FileError
// when the folder can't be listed.
std::vector<int64_t> BackupStoreNumbers(const std::string& backupFolder);
std::string BackupFilePath(std::string_view backupFolder, int64_t number);
// The keyed seal of "Backup Index N" and "Backup File N", beside them.
std::string BackupSealPath(std::string_view backupFolder, int64_t number);
// Whether a name in the backup folder is that of a "Backup Seal N".
bool IsBackupSealName(std::string_view name);

} // namespace crypto
