/*
 * Gathers the paths of files that shouldn't outlive a session, then deletes or wipes them one by
 * one. The list builders leave out names whose folder is empty, and a FileError on one path
 * doesn't keep the rest from being handled. ShutdownCleanup::run does this on closing;
 * WipeStaleWorkingCopies works without an open database and covers more files.
 */
#include "app/ShutdownCleanup.h"

#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/SafeFile.h"

namespace app {

namespace {

constexpr const char* kReportNames[] = {"DirChk", "FileChk", "PermsChk", "RegChk", "ServsChk"};

// Overwrites and removes a plain copy if it is there; a copy that can't be wiped is passed over
// without a message, as closing must go on.
void WipeIfPresent(const std::string& path) {
    const auto facts = platform::TryStat(path);
    // Anything but a regular file, such as a folder of that name, is left alone.
    if (!facts || !facts->isRegular())
        return;
    try {
        platform::WipeFile(path);
    } catch (const platform::FileError&) {
    }
}

void RemoveQuietly(const std::string& path) {
    try {
        platform::RemoveIfExists(path);
    } catch (const platform::FileError&) {
    }
}

// The working copies of the checking schedule and the scheduled-checking log.
void AddScheduleCopies(const std::string& folder, std::vector<std::string>& files) {
    if (folder.empty())
        return;
    const std::string sessionLogCopy =
        crypto::PlainTwinName(crypto::InFolder(folder, crypto::kSessionLogName));
    files.push_back(sessionLogCopy);
    files.push_back(sessionLogCopy + "m"); // the mail body
    files.push_back(crypto::PlainTwinName(crypto::InFolder(folder, crypto::kCheckingScheduleName)));
}

} // namespace

std::vector<std::string> CurrentReportFiles(const std::string& installDirectory) {
    std::vector<std::string> files;
    if (installDirectory.empty())
        return files; // never look for these names in whatever the current folder is
    // run() deletes these twin names without overwriting them; the bare report names are in
    // PlainWorkingCopies and get wiped.
    for (const char* name : kReportNames)
        files.push_back(crypto::PlainTwinName(crypto::InFolder(installDirectory, name)));
    return files;
}

std::vector<std::string> PlainWorkingCopies(const CleanupFolders& folders,
                                            const std::string& openDatabasePath) {
    std::vector<std::string> files;
    if (!folders.installFolder.empty())
        for (const char* name : kReportNames)
            files.push_back(crypto::InFolder(folders.installFolder, name));
    // An empty path means that no database is open, so no working copy name is derived from it.
    if (!openDatabasePath.empty())
        files.push_back(crypto::DatabaseWorkingCopyName(openDatabasePath));
    AddScheduleCopies(folders.checkingScheduleFolder, files);
    return files;
}

void WipeStaleWorkingCopies(const CleanupFolders& folders) {
    // Beyond the list that run() wipes, this adds the twins of the checking log, the Database
    // Index and the program permissions, each only when its folder is known.
    std::vector<std::string> files = PlainWorkingCopies(folders, {});
    if (!folders.checkingScheduleFolder.empty())
        files.push_back(crypto::PlainTwinName(crypto::CheckingLogPath(folders)));
    if (!folders.backupFolder.empty())
        files.push_back(crypto::PlainTwinName(crypto::DatabaseIndexPath(folders)));
    if (!folders.installFolder.empty())
        files.push_back(crypto::PlainTwinName(crypto::ProgramPermissionsPath(folders)));
    for (const std::string& path : files)
        WipeIfPresent(path);
}

// Returns true for the one call that did the work and false for later ones. A hook that isn't set
// is skipped.
bool ShutdownCleanup::run() {
    if (done_)
        return false;
    // Set before the steps, so a call made from inside one of them returns at once instead of
    // starting over.
    done_ = true;
    if (steps_.saveRecentList)
        steps_.saveRecentList();
    const CleanupFolders folders = steps_.readFolders ? steps_.readFolders() : CleanupFolders{};
    for (const std::string& path : CurrentReportFiles(folders.installFolder))
        RemoveQuietly(path);
    const std::string openDatabase = steps_.openDatabasePath ? steps_.openDatabasePath() : "";
    for (const std::string& path : PlainWorkingCopies(folders, openDatabase))
        WipeIfPresent(path);
    // Comes last, so the files above are still handled with the privilege held.
    if (steps_.dropBackupPrivilege)
        steps_.dropBackupPrivilege();
    return true;
}

} // namespace app
