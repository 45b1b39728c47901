#include "crypto/StorePaths.h"

#include "platform/Numbers.h"

namespace crypto {

std::string DatabaseIndexPath(const InstallationPaths& paths) {
    return InFolder(paths.backupFolder, kDatabaseIndexName);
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

std::string ProgramPermissionsPath(const InstallationPaths& paths) {
    return InFolder(paths.installFolder, kProgramPermissionsName);
}

std::string BackupIndexPath(std::string_view backupFolder, int64_t number) {
    return InFolder(backupFolder, "Backup Index " + platform::FormatInteger(number));
}

std::string BackupFilePath(std::string_view backupFolder, int64_t number) {
    return InFolder(backupFolder, "Backup File " + platform::FormatInteger(number));
}

} // namespace crypto
