/*
 * Lists the checking schedule, both logs and the program permissions record, each paired with a
 * test of whether a given key opens it. Each test reads the file under the key and judges the
 * result, and Keyed() wraps it so that an earlier build's format also passes and a read error
 * counts as a failure.
 */
#include "schedule/StoredFilesInUse.h"

#include "crypto/EncryptedFile.h"
#include "platform/FileError.h"
#include "schedule/EarlierBuildTexts.h"
#include "schedule/LogLayout.h"
#include "session/FolderPermissions.h"
#include "store/CheckingSchedule.h"
#include "ui/DamagedFile.h"

namespace schedule {

namespace {

const crypto::StoreCall kMissingIsEmpty{crypto::MissingInput::Silent, {}, nullptr, nullptr};

// The schedule is read only to see whether DamagedFile is thrown; a FileError passes through to
// the wrapper in Keyed().
bool ScheduleOpens(const std::string& path, const crypto::FileKey& key) {
    try {
        store::CheckingSchedule(path, key, crypto::ScheduleIv(), kMissingIsEmpty).read();
        return true;
    } catch (const ui::DamagedFile&) {
        return false;
    }
}

bool LogOpens(const std::string& path, const crypto::FileKey& key) {
    return LogReadsAsWritten(
        crypto::DecryptToMemory(path, key, crypto::LogIv(), kMissingIsEmpty).text);
}

// Getting a text is not enough: it must also be accepted by RowsOfRecord.
bool PermissionsRecordOpens(const std::string& path, const crypto::FileKey& key) {
    const std::optional<std::string> text =
        session::ReadPermissionsRecordText(path, key, crypto::LogIv());
    return text && session::RowsOfRecord(*text);
}

// A file that can't be read opens under no key. One an earlier build wrote opens as start-up
// converts it once the password is in.
session::KeyedFile Keyed(const crypto::InstallationPaths& folders, std::string path,
                         bool (*opens)(const std::string&, const crypto::FileKey&)) {
    // The folders and the path are captured by value, since the test may be called after the
    // arguments are gone.
    return {path,
            [folders, path, opens](const crypto::FileKey& key) {
                try {
                    // The conversion test runs only when the plain one returns false; a FileError
                    // from either ends in false.
                    return opens(path, key) || OpensOnceConverted(folders, path, key);
                } catch (const platform::FileError&) {
                    return false;
                }
            }};
}

} // namespace

std::vector<session::KeyedFile> StoredFilesInUse(const crypto::InstallationPaths& folders) {
    return {Keyed(folders, crypto::CheckingSchedulePath(folders), ScheduleOpens),
            Keyed(folders, crypto::CheckingLogPath(folders), LogOpens),
            Keyed(folders, crypto::SessionLogPath(folders), LogOpens),
            Keyed(folders, crypto::ProgramPermissionsPath(folders), PermissionsRecordOpens)};
}

} // namespace schedule
