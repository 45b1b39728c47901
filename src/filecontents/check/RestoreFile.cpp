#include "filecontents/check/RestoreFile.h"

#include "app/ConfigValues.h"
#include "crypto/BackupStore.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/FileDigest.h"
#include "crypto/StorePaths.h"
#include "filecontents/check/CheckTexts.h"
#include "filecontents/check/StatusBar.h"
#include "platform/FileError.h"
#include "platform/MountTable.h"
#include "platform/Numbers.h"
#include "platform/SafeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace filecontents {

namespace {

constexpr int kMaxChangedSuffix = 9999;
constexpr const char* kBackupModifiedText = "The backup file has also been modified!";
constexpr const char* kMissingBackupFileText =
    "The backup file associated with this database does not exist!\n\nDarirudizi will try to "
    "repair the problem.";

RestoreOutcome Failed(RestoreFailure failure, std::string reason) {
    RestoreOutcome outcome;
    outcome.failure = failure;
    outcome.reason = std::move(reason);
    return outcome;
}

// Removes a temporary of ours when it is still there, whatever way the restore leaves.
class TemporaryGuard {
public:
    explicit TemporaryGuard(std::string path) : path_(std::move(path)) {}
    ~TemporaryGuard() {
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    void release() { path_.clear(); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The report when nothing can be created beside the file, by the kind of its file system.
std::string DriveReport(const std::string& filePath, const platform::FileError& error,
                        const platform::MountTable* given) {
    std::optional<platform::MountTable> loaded;
    if (!given) {
        try {
            loaded = platform::MountTable::Load();
            given = &*loaded;
        } catch (const std::exception&) {
            given = nullptr;
        }
    }
    if (given) {
        if (const platform::MountEntry* mount = given->find(filePath)) {
            switch (given->classify(*mount)) {
            case platform::MountClass::Removable:
                if (error.cause() == platform::kCauseNoMedia)
                    return "There is no media in " + mount->mountPoint;
                break;
            case platform::MountClass::Optical:
                return "Darirudizi cannot restore a file to an optical drive.";
            case platform::MountClass::Remote:
                return filePath + " is on an unaccessable network drive.";
            default:
                break;
            }
        }
    }
    return CouldNotRestoreText(filePath) + "\nReason: " + error.causeName();
}

// Copies a regular file to a new name that must not exist yet, synced; the new file is removed
// again when the copy fails. errno-style result as LinkFunction.
int CopyToNewName(const std::string& from, const std::string& to) {
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    platform::UniqueFd out(fd);
    try {
        platform::OpenedFile source = platform::OpenRegularForRead(from);
        ::fchmod(out.get(), source.facts.mode & 07777);
        std::vector<char> buffer(platform::kIoBlockSize);
        for (;;) {
            const size_t got =
                platform::ReadFull(source.fd.get(), buffer.data(), buffer.size(), from);
            platform::WriteAll(out.get(), buffer.data(), got, to);
            if (got < buffer.size())
                break;
        }
        platform::SyncFile(out.get(), to);
        return 0;
    } catch (const platform::FileError& error) {
        out.reset();
        ::unlink(to.c_str());
        return error.osError() != 0 ? error.osError() : EIO;
    }
}

// A copy of a symlink, made as a new link with the same target.
int CopySymlinkToNewName(const std::string& from, const std::string& to) {
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(from.c_str(), target.data(), target.size());
    if (n < 0)
        return errno;
    target.resize(static_cast<size_t>(n));
    return ::symlink(target.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Gives the changed file a second name in the Changed Files folder, never replacing a file there:
// a hard link where the folder is on the same file system, a synced copy where it is not. The
// changed file's own name goes when the restored copy is renamed over it. Empty when every name
// up to ".CHANGED9999" is taken or the file cannot be copied.
std::optional<std::string> KeepChangedFile(const std::string& filePath,
                                           const platform::FileFacts& facts,
                                           const std::string& changedFolder,
                                           const LinkFunction& link) {
    const std::string base =
        crypto::InFolder(changedFolder, platform::BaseName(filePath)) + ".CHANGED";
    for (int suffix = 0; suffix <= kMaxChangedSuffix; ++suffix) {
        const std::string name = suffix == 0 ? base : base + platform::FormatInteger(suffix);
        int err =
            link ? link(filePath, name) : (::link(filePath.c_str(), name.c_str()) == 0 ? 0 : errno);
        if (err == EXDEV || err == EPERM || err == EMLINK || err == EOPNOTSUPP)
            err = facts.isSymlink() ? CopySymlinkToNewName(filePath, name)
                                    : CopyToNewName(filePath, name);
        if (err == 0) {
            platform::SyncDirectoryOf(name);
            return name;
        }
        if (err != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

// The mode and owner the restored file takes: those of the file it replaces, with read-only as
// the entry recorded it (the one attribute that has a meaning here).
void PrepareRestoredCopy(const std::string& copyPath, const std::optional<platform::FileFacts>& old,
                         uint8_t attributeCode) {
    platform::UniqueFd fd = platform::OpenRegularForUpdate(copyPath);
    uint32_t mode = old && old->isRegular() ? old->mode & 07777 : 0644;
    if (CodeIsReadOnly(attributeCode))
        mode &= ~static_cast<uint32_t>(0222);
    else if ((mode & 0222) == 0)
        mode |= 0200;
    if (old && old->isRegular() && ::fchown(fd.get(), old->uid, old->gid) != 0)
        platform::ThrowFileError(errno, copyPath);
    if (::fchmod(fd.get(), mode) != 0)
        platform::ThrowFileError(errno, copyPath);
    platform::SyncFile(fd.get(), copyPath);
}

} // namespace

std::string CouldNotRestoreText(const std::string& path) {
    return "Couldn't restore " + path + " at this time.";
}

namespace {

RestoreOutcome Restore(const RestoreRequest& request, const RestoreEnvironment& env,
                       RestorePlace place) {
    NoStatusBar noStatus;
    StatusBar& status = env.status ? *env.status : noStatus;
    const std::string& filePath = request.filePath;

    const std::optional<std::string> backupFolder =
        app::ReadFolderValue(app::Folder::BackupFiles, env.prompter);
    if (!backupFolder)
        return Failed(RestoreFailure::Registry, std::string(app::kRegistryErrorText));

    const crypto::DatabaseIndexAccess indexAccess{
        crypto::InFolder(*backupFolder, crypto::kDatabaseIndexName), env.key, env.indexIv,
        crypto::CallFor("CListview::DecryptFile", &env.prompter)};
    const std::optional<crypto::DatabaseIndexRecord> record =
        crypto::FindDatabaseIndexRecord(indexAccess, request.databasePath);
    const std::optional<int64_t> number = record ? record->backupNumber() : std::nullopt;
    if (!number)
        return Failed(RestoreFailure::NoRecord,
                      request.databasePath +
                          " has no record in the Database Index, so its backup copies cannot be "
                          "found.");

    const crypto::BackupStoreAccess store{crypto::BackupStoreOf(*backupFolder, *number), env.key,
                                          &env.prompter};
    bool backupFileMissing = false;
    if (int err = 0; !platform::TryStat(store.store.filePath, &err) && err == ENOENT) {
        backupFileMissing = true;
        platform::CreateExclusive(store.store.filePath);
    }

    const std::optional<crypto::BackupCopyLocation> copy = crypto::FindBackupCopy(store, filePath);
    if (backupFileMissing) {
        // The automatic restore stops here; the interactive ones say so and go on, and a copy the
        // index still lists then fails its verification.
        if (place == RestorePlace::Automatic || !copy)
            return Failed(RestoreFailure::MissingBackupFile, kMissingBackupFileText);
        env.prompter.error(kMissingBackupFileText);
    }
    if (!copy)
        return Failed(RestoreFailure::NotBackedUp, filePath + " was not backed up.");

    // The restored copy: a private file beside the target, so the final rename never crosses a
    // file system and never follows whatever stands at the path.
    TemporaryGuard temporary(platform::TemporaryNameBeside(filePath));
    const ByteCopySteps steps = StepsForByteCopy(copy->entry.storedLength);
    status.beginProgress("Restoring File...", steps.steps);
    try {
        crypto::ExtractBackupCopy(store, *copy, temporary.path());
    } catch (const platform::FileError& error) {
        status.endProgress("Ready");
        if (error.path() == temporary.path())
            return Failed(RestoreFailure::Drive, DriveReport(filePath, error, env.mounts));
        if (error.cause() != platform::kCauseEndOfFile)
            return Failed(RestoreFailure::Placement,
                          CouldNotRestoreText(filePath) + "\nReason: " + error.causeName());
        // A copy the backup file does not hold whole cannot give the recorded digest.
        return Failed(RestoreFailure::BackupModified, kBackupModifiedText);
    }
    status.stepProgress(steps.steps);
    status.endProgress("Ready");

    const std::optional<platform::FileFacts> old = platform::TryStat(filePath);
    try {
        const crypto::FileDigest digest = crypto::DigestFile(temporary.path(), request.algorithm);
        if (digest.hex != request.expectedDigest)
            return Failed(RestoreFailure::BackupModified, kBackupModifiedText);
        PrepareRestoredCopy(temporary.path(), old, request.attributeCode);
    } catch (const platform::FileError&) {
        return Failed(RestoreFailure::Placement, CouldNotRestoreText(filePath));
    }

    RestoreOutcome outcome;
    if (request.action == ChangedFileAction::MoveToChangedFiles && old) {
        const std::optional<std::string> changedFolder =
            app::ReadFolderValue(app::Folder::ChangedFiles, env.prompter);
        if (!changedFolder)
            return Failed(RestoreFailure::Registry, std::string(app::kRegistryErrorText));
        const std::optional<std::string> kept =
            KeepChangedFile(filePath, *old, *changedFolder, env.link);
        if (!kept)
            return Failed(RestoreFailure::Placement, CouldNotRestoreText(filePath));
        outcome.keptAs = *kept;
    }

    if (::rename(temporary.path().c_str(), filePath.c_str()) != 0) {
        if (!outcome.keptAs.empty())
            ::unlink(outcome.keptAs.c_str());
        return Failed(RestoreFailure::Placement, CouldNotRestoreText(filePath));
    }
    temporary.release();
    platform::SyncDirectoryOf(filePath);
    outcome.restored = true;
    return outcome;
}

} // namespace

RestoreOutcome RestoreFileFromBackup(const RestoreRequest& request, const RestoreEnvironment& env) {
    return Restore(request, env, RestorePlace::Automatic);
}

RestoreOutcome RestoreWithMessages(const RestoreRequest& request, const RestoreEnvironment& env,
                                   RestorePlace place) {
    const RestoreOutcome outcome = Restore(request, env, place);
    if (place == RestorePlace::Automatic)
        return outcome;
    const std::string& path = request.filePath;
    switch (outcome.failure) {
    case RestoreFailure::None:
        env.prompter.inform(path + " successfully restored.");
        break;
    case RestoreFailure::Registry:
        break; // the settings read has said so already
    case RestoreFailure::MissingBackupFile:
        env.prompter.error(outcome.reason);
        break;
    case RestoreFailure::NotBackedUp:
        env.prompter.warn(path + " was not backed up. To enable restoration in future, change your "
                                 "settings with the 'Configuration' menu.");
        break;
    case RestoreFailure::BackupModified:
        env.prompter.warn(std::string(kBackupModifiedText) + "\n\nBackup file not restored.");
        break;
    case RestoreFailure::Drive:
        env.prompter.inform(outcome.reason);
        break;
    case RestoreFailure::NoRecord:
        env.prompter.warn(outcome.reason);
        break;
    case RestoreFailure::Placement:
        env.prompter.warn(place == RestorePlace::StandardPass
                              ? CouldNotRestoreText(path) + " Close the application and try again."
                              : outcome.reason);
        break;
    }
    return outcome;
}

} // namespace filecontents
