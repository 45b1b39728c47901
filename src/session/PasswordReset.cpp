#include "session/PasswordReset.h"

#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/SafeFile.h"

#include <cerrno>
#include <cstdio>

namespace session {

namespace {

std::string ResetSuffix(std::time_t now) {
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, ".reset-%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// A name beside path that is not taken yet.
std::string FreeNameAside(const std::string& path, const std::string& suffix) {
    std::string candidate = path + suffix;
    for (int n = 2; platform::TryStat(candidate); ++n)
        candidate = path + suffix + "-" + std::to_string(n);
    return candidate;
}

// Moves a file that holds anything out of the way; an absent or empty file has nothing to keep.
void SetAside(const std::string& path, const std::string& suffix,
              std::vector<std::string>& keptAs) {
    int err = 0;
    const auto facts = platform::TryStat(path, &err);
    if (!facts) {
        if (err == ENOENT)
            return;
        platform::ThrowFileError(err, path);
    }
    if (facts->isRegular() && facts->size == 0)
        return;
    const std::string aside = FreeNameAside(path, suffix);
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

std::vector<std::string> ResetForgottenPassword(const crypto::InstallationPaths& folders,
                                                std::time_t now) {
    const std::string suffix = ResetSuffix(now);
    const std::string emptied[] = {
        crypto::DatabaseIndexPath(folders),
        crypto::DatabaseIndexCopyPath(crypto::DatabaseIndexPath(folders)),
        crypto::CheckingLogPath(folders),
        crypto::SessionLogPath(folders),
        crypto::CheckingSchedulePath(folders),
    };
    std::vector<std::string> keptAs;
    for (const std::string& path : emptied) {
        SetAside(path, suffix, keptAs);
        CreateEmpty(path);
        platform::SyncDirectoryOf(path);
    }
    // The folder-permissions record is keyed by the password too; it is recorded again later.
    try {
        const std::string permissions = crypto::ProgramPermissionsPath(folders);
        SetAside(permissions, suffix, keptAs);
        platform::RemoveIfExists(permissions);
    } catch (const platform::FileError&) {
        // As before: a record that can't be moved is left where it is.
    }
    return keptAs;
}

} // namespace session
