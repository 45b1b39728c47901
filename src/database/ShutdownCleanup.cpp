/*
 * Builds lists of plain working copies and wipes those that exist, at start and at shutdown.
 * PlainWorkingCopies gives the fixed names that WipeStaleWorkingCopies and ShutdownCleanup::run
 * share. WipeRegisteredWorkingCopies derives further names from the Database Index and so can only
 * work once that can be read. Names are worked out, not searched for on disk, so many of them may
 * have no file behind them.
 */
#include "database/ShutdownCleanup.h"

#include "database/DeleteDatabase.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"
#include "platform/TemporaryRecord.h"
#include "session/DatabaseKind.h"
#include "session/KindReport.h"

namespace database {

namespace {

// A report that cannot be deleted must not stop the clean-up steps that follow, so the error ends
// here.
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

// The names of the plain working copies that the databases of an index can have on disk.
std::vector<std::string> RegisteredWorkingCopies(std::string_view indexText,
                                                 const store::BackupCopySettings& copies) {
    std::vector<std::string> names;
    for (const std::string_view line : platform::SplitLines(indexText)) {
        const std::optional<crypto::DatabaseIndexRecord> record =
            crypto::ParseDatabaseIndexRecord(line);
        if (!record)
            continue;
        // A component is reached through its complete system and through its own index line, so a
        // name can occur twice; the second wipe then finds no file.
        for (const std::string& file : FindDatabaseParts(indexText, record->path).files) {
            names.push_back(crypto::DatabaseWorkingCopyName(file));
            // The backup copy gets its own working copy name, and only where the settings yield a
            // copy name for this file.
            if (const std::optional<std::string> copy = store::BackupCopyName(file, copies))
                names.push_back(crypto::DatabaseWorkingCopyName(*copy));
        }
    }
    return names;
}

} // namespace

std::vector<std::string> PlainWorkingCopies(const CleanupFolders& folders,
                                            const std::string& openDatabasePath) {
    std::vector<std::string> files;
    if (!folders.installFolder.empty())
        for (const std::string_view name : session::ReportNames())
            files.push_back(crypto::InFolder(folders.installFolder, name));
    // An empty path means no open database; the start-up wipe relies on this when it passes none.
    if (!openDatabasePath.empty())
        files.push_back(crypto::DatabaseWorkingCopyName(openDatabasePath));
    AddScheduleCopies(folders.checkingScheduleFolder, files);
    return files;
}

void WipeStaleWorkingCopies(const CleanupFolders& folders) {
    std::vector<std::string> files = PlainWorkingCopies(folders, {});
    // The plain twins of the checking log, the index and the program permissions are looked for
    // only at start; the shutdown list does not include them.
    if (!folders.checkingScheduleFolder.empty())
        files.push_back(crypto::PlainTwinName(crypto::CheckingLogPath(folders)));
    if (!folders.backupFolder.empty())
        files.push_back(crypto::PlainTwinName(crypto::DatabaseIndexPath(folders)));
    if (!folders.installFolder.empty())
        files.push_back(crypto::PlainTwinName(crypto::ProgramPermissionsPath(folders)));
    for (const std::string& path : files)
        platform::WipeIfPresent(path);
    // A restore cut short leaves its plain copy beside the file it was restoring.
    if (!folders.backupFolder.empty())
        platform::TemporaryRecord::WipeLeftBehind(crypto::RestoreRecordPath(folders.backupFolder));
}

void WipeRegisteredWorkingCopies(const crypto::DatabaseIndexAccess& index,
                                 const store::BackupCopySettings& copies) {
    std::string indexText;
    // Only the read is guarded: it finishes before the first wipe, so an unreadable index leaves
    // every copy untouched.
    try {
        indexText = crypto::ReadDatabaseIndex(index);
    } catch (const platform::FileError&) {
        return;
    }
    for (const std::string& path : RegisteredWorkingCopies(indexText, copies))
        platform::WipeIfPresent(path);
}

bool ShutdownCleanup::run() {
    if (done_)
        return false;
    // Set before the steps run, so a call that arrives during them, or after one of them threw,
    // does not start them again.
    done_ = true;
    if (steps_.saveRecentList)
        steps_.saveRecentList();
    // Each step may be left unset and is tested first, because calling an empty std::function
    // throws. Without readFolders all folders are empty, and PlainWorkingCopies then lists at most
    // the open database's copy.
    const CleanupFolders folders = steps_.readFolders ? steps_.readFolders() : CleanupFolders{};
    for (const std::string& path : session::CurrentReportFiles(folders.installFolder))
        RemoveQuietly(path);
    const std::string openDatabase = steps_.openDatabasePath ? steps_.openDatabasePath() : "";
    // The reports were only deleted above, with errors ignored. Their plain names are in this list
    // too, so a report file that could not be deleted gets a second attempt here.
    for (const std::string& path : PlainWorkingCopies(folders, openDatabase))
        platform::WipeIfPresent(path);
    if (steps_.dropBackupPrivilege)
        steps_.dropBackupPrivilege();
    return true;
}

} // namespace database
