/*
 * Builds the paths of the files an installation keeps, by joining a folder from the settings, or
 * the folder of a given index, with a fixed or numbered name. Nothing is opened or created here;
 * only BackupStoreNumbers touches the disk, to list a folder. The numbered names work both ways:
 * the path functions write them, and the name tests accept just the spelling those functions
 * produce.
 */
#include "crypto/StorePaths.h"

#include "crypto/FileDigest.h"
#include "platform/FileFacts.h"
#include "platform/Numbers.h"
#include "platform/SafeFile.h"

namespace crypto {

std::string RekeyedCopyName(std::string_view path) {
    const std::string_view name = platform::BaseName(path);
    // The digest covers the last part of the path, not the folder or the file's contents, so the
    // result stays the same when the contents change. Whatever the length of the name, at most 16
    // characters of the digest and the ten of the suffix are used.
    const std::string tag = DigestBuffer(DigestAlgorithm::Md5, name.data(), name.size());
    return platform::PathBeside(std::string(path),
                                tag.substr(0, 16) + std::string(kRekeyedCopySuffix));
}

std::string DatabaseIndexPath(const InstallationPaths& paths) {
    return InFolder(paths.backupFolder, kDatabaseIndexName);
}

namespace {
std::string BesideIndex(std::string_view indexPath, std::string_view name) {
    const size_t slash = indexPath.rfind('/');
    // The slash stays with the folder, so "/b/Database Index" gives "/b/" and the new name follows
    // directly. Without a slash the folder is empty and the bare name results.
    const std::string_view folder =
        slash == std::string_view::npos ? std::string_view() : indexPath.substr(0, slash + 1);
    return std::string(folder) + std::string(name);
}
} // namespace

std::string DatabaseIndexCopyPath(std::string_view indexPath) {
    return BesideIndex(indexPath, kDatabaseIndexCopyName);
}

std::string PasswordProofPath(std::string_view indexPath) {
    return BesideIndex(indexPath, kPasswordProofName);
}

std::string CheckingSchedulePath(const InstallationPaths& paths) {
    return InFolder(paths.checkingScheduleFolder, kCheckingScheduleName);
}

std::string CheckingLogPath(const InstallationPaths& paths) {
    return InFolder(paths.checkingScheduleFolder, kCheckingLogName);
}

std::string SessionLogPath(const InstallationPaths& paths) {
    return InFolder(paths.checkingScheduleFolder, kSessionLogName);
}

std::string RestoreRecordPath(std::string_view backupFolder) {
    return InFolder(backupFolder, "Restore Under Way");
}

std::string ProgramPermissionsPath(const InstallationPaths& paths) {
    return InFolder(paths.installFolder, kProgramPermissionsName);
}

namespace {
constexpr std::string_view kBackupIndexName = "Backup Index ";
constexpr std::string_view kBackupSealName = "Backup Seal ";

bool IsNumberedName(std::string_view name, std::string_view stem) {
    if (!name.starts_with(stem))
        return false;
    const std::string_view number = name.substr(stem.size());
    // The number is scanned, formatted again and compared with the text, which turns away trailing
    // characters: "12x" scans as 12, and "12" is not "12x". A text without a number falls back to
    // -1 and fails the same comparison.
    return !number.empty() &&
           platform::FormatInteger(platform::ScanLeadingInteger(number).value_or(-1)) == number;
}
} // namespace

std::string BackupIndexPath(std::string_view backupFolder, int64_t number) {
    return InFolder(backupFolder, std::string(kBackupIndexName) + platform::FormatInteger(number));
}

bool IsBackupIndexName(std::string_view name) {
    return IsNumberedName(name, kBackupIndexName);
}

std::vector<int64_t> BackupStoreNumbers(const std::string& backupFolder) {
    std::vector<int64_t> numbers;
    // The numbers come in the order the folder is listed, not sorted. Other names in the folder
    // are passed over.
    for (const std::string& name : platform::NamesInFolder(backupFolder))
        if (IsBackupIndexName(name))
            numbers.push_back(*platform::ScanLeadingInteger(
                std::string_view(name).substr(kBackupIndexName.size())));
    return numbers;
}

std::string BackupFilePath(std::string_view backupFolder, int64_t number) {
    return InFolder(backupFolder, "Backup File " + platform::FormatInteger(number));
}

std::string BackupSealPath(std::string_view backupFolder, int64_t number) {
    return InFolder(backupFolder, std::string(kBackupSealName) + platform::FormatInteger(number));
}

bool IsBackupSealName(std::string_view name) {
    return IsNumberedName(name, kBackupSealName);
}

} // namespace crypto
