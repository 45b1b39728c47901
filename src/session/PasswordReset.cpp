#include "session/PasswordReset.h"

#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/SafeFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

namespace session {

namespace {

// Moves a file that holds anything out of the way; an absent or empty file has nothing to keep.
void SetAside(const std::string& path, std::time_t now, std::vector<std::string>& keptAs) {
    int err = 0;
    const auto facts = platform::TryStat(path, &err);
    if (!facts) {
        if (err == ENOENT)
            return;
        platform::ThrowFileError(err, path);
    }
    if (facts->isRegular() && facts->size == 0)
        return;
    const std::string aside = NameAside(path, kResetLabel, now);
    platform::RenameFile(path, aside);
    keptAs.push_back(aside);
}

void CreateEmpty(const std::string& path) {
    if (const auto facts = platform::TryStat(path); facts && facts->isRegular() && facts->size == 0)
        return;
    platform::UniqueFd fd = platform::CreateExclusive(path);
    platform::SyncFile(fd.get(), path);
}

} // namespace

std::string NameAside(const std::string& path, std::string_view label, std::time_t now) {
    std::tm utc{};
    gmtime_r(&now, &utc);
    char time[32];
    std::strftime(time, sizeof time, "-%Y%m%dT%H%M%SZ", &utc);
    const std::string name = path + "." + std::string(label) + time;
    std::string candidate = name;
    for (int n = 2; platform::TryStat(candidate); ++n)
        candidate = name + "-" + std::to_string(n);
    return candidate;
}

std::vector<std::string> ResetForgottenPassword(const crypto::InstallationPaths& folders,
                                                std::time_t now) {
    const std::string emptied[] = {
        crypto::DatabaseIndexPath(folders),
        crypto::DatabaseIndexCopyPath(crypto::DatabaseIndexPath(folders)),
        crypto::CheckingLogPath(folders),
        crypto::SessionLogPath(folders),
        crypto::CheckingSchedulePath(folders),
        // Left empty, it tells the password test that a reset gave up every earlier key.
        crypto::PasswordProofPath(crypto::DatabaseIndexPath(folders)),
    };
    std::vector<std::string> keptAs;
    for (const std::string& path : emptied) {
        SetAside(path, now, keptAs);
        CreateEmpty(path);
        platform::SyncDirectoryOf(path);
    }
    // The folder-permissions record is keyed by the password too; it is recorded again later.
    try {
        const std::string permissions = crypto::ProgramPermissionsPath(folders);
        SetAside(permissions, now, keptAs);
        platform::RemoveIfExists(permissions);
    } catch (const platform::FileError&) {
        // As before: a record that can't be moved is left where it is.
    }
    return keptAs;
}

} // namespace session
