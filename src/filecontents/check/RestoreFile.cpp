#include "filecontents/check/RestoreFile.h"

#include "crypto/BackupStore.h"
#include "crypto/FileDigest.h"
#include "crypto/StorePaths.h"
#include "filecontents/check/CheckTexts.h"
#include "platform/FileError.h"
#include "platform/MountTable.h"
#include "platform/Numbers.h"
#include "platform/PathResolver.h"
#include "platform/SafeFile.h"
#include "platform/TemporaryRecord.h"
#include "session/ConfigValues.h"
#include "store/BackupLookup.h"
#include "ui/DamagedFile.h"
#include "ui/FailureText.h"
#include "ui/StatusBar.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace filecontents {

namespace {

constexpr int kMaxChangedSuffix = 9999;
constexpr const char* kBackupModifiedText = "The backup file has also been modified!";

RestoreOutcome Failed(RestoreFailure failure, std::string reason) {
    RestoreOutcome outcome;
    outcome.failure = failure;
    outcome.reason = std::move(reason);
    return outcome;
}

// What the index said (no copy of the file, or one that does not give the recorded digest) when
// the index fits the Backup File; otherwise the index is named: it no longer places the copies
// where the file holds them.
RestoreOutcome UnlessIndexDamaged(const crypto::BackupStoreAccess& store,
                                  RestoreOutcome otherwise) {
    try {
        crypto::ProveBackupStore(store);
    } catch (const ui::DamagedFile& damaged) {
        return Failed(RestoreFailure::IndexDamaged, damaged.what());
    } catch (const platform::FileError&) {
        // The store can't be read again: what was found stands.
    }
    return otherwise;
}

RestoreOutcome CopyNotAsRecorded(const crypto::BackupStoreAccess& store) {
    return UnlessIndexDamaged(store, Failed(RestoreFailure::BackupModified, kBackupModifiedText));
}

// Removes a temporary of ours from the file's folder, once made, whatever way the restore leaves
// unless it was put in place.
class TemporaryGuard {
public:
    explicit TemporaryGuard(int folder) : folder_(folder) {}
    ~TemporaryGuard() {
        if (!name_.empty())
            ::unlinkat(folder_, name_.c_str(), 0);
    }
    void arm(std::string name) { name_ = std::move(name); }
    void release() { name_.clear(); }

private:
    int folder_;
    std::string name_;
};

std::string ReasonReport(const std::string& filePath, const platform::FileError& error) {
    return CouldNotRestoreText(filePath) + "\n" + ui::ReasonText(error.causeName());
}

// The report when nothing can be created beside the file on a drive of a kind that explains it;
// none for an ordinary drive.
std::optional<std::string> DriveReport(const std::string& filePath,
                                       const platform::FileError& error,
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
    return std::nullopt;
}

RestoreOutcome CannotWriteBeside(const std::string& filePath, const platform::FileError& error,
                                 const platform::MountTable* mounts) {
    if (std::optional<std::string> report = DriveReport(filePath, error, mounts))
        return Failed(RestoreFailure::Drive, std::move(*report));
    return Failed(RestoreFailure::Folder, ReasonReport(filePath, error));
}

// The changed file's name in the Changed Files folder, before its number. A name too long to take
// ".CHANGED9999" within the longest name a folder holds keeps its start (whole characters) and
// gains a digest of the whole name, so two long names that begin alike still differ.
std::string ChangedFileBase(const std::string& name) {
    constexpr size_t kLongestName = 255;
    constexpr std::string_view kChanged = ".CHANGED";
    constexpr size_t kNumberDigits = 4;
    constexpr size_t kTagLength = 9; // "~" and 8 hexadecimal digits
    const size_t room = kLongestName - kChanged.size() - kNumberDigits;
    if (name.size() <= room)
        return name + std::string(kChanged);
    size_t keep = room - kTagLength;
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    const std::string tag =
        crypto::DigestBuffer(crypto::DigestAlgorithm::Md5, name.data(), name.size()).substr(0, 8);
    return name.substr(0, keep) + "~" + tag + std::string(kChanged);
}

// Where a changed file was kept: the Changed Files folder as reached, and its name there.
struct KeptFile {
    platform::UniqueFd folder;
    std::string name;
    std::string path;
};

// A synced copy of the changed file in the Changed Files folder that bears no name there until it
// is whole, so that a run cut short never leaves part of a file under a kept file's name: an
// unnamed file where the folder's file system makes one, else a temporary of ours. Whatever is not
// named goes with it.
class CopyAside {
public:
    // Throws FileError naming the file it was about: the changed file, or the copy by path.
    CopyAside(const platform::ResolvedPath& file, const std::string& filePath, int folder,
              const std::string& path, const std::function<void()>& breathe)
        : folder_(folder) {
        out_ = platform::CreateUnnamedIn(folder);
        if (!out_) {
            const int err = errno;
            if (err != EOPNOTSUPP && err != EISDIR)
                platform::ThrowFileError(err, path);
            temporaryName_ = platform::TemporaryName();
            out_ = platform::CreateExclusiveIn(folder, temporaryName_, path);
        }
        try {
            platform::OpenedFile source =
                platform::OpenRegularForReadIn(file.folder.get(), file.name, filePath);
            ::fchmod(out_.get(), source.facts.mode & 07777);
            std::vector<char> buffer(platform::kIoBlockSize);
            for (;;) {
                const size_t got =
                    platform::ReadFull(source.fd.get(), buffer.data(), buffer.size(), filePath);
                platform::WriteAll(out_.get(), buffer.data(), got, path);
                breathe();
                if (got < buffer.size())
                    break;
            }
            platform::SyncFile(out_.get(), path);
        } catch (const platform::FileError&) {
            drop();
            throw;
        }
    }
    CopyAside(const CopyAside&) = delete;
    CopyAside& operator=(const CopyAside&) = delete;
    ~CopyAside() { drop(); }

    // Gives the copy the name in the folder, never replacing a file there: 0, else an errno value
    // (EEXIST when the name is taken).
    int nameAs(const std::string& name) {
        if (temporaryName_.empty())
            return platform::NameUnnamedIn(out_.get(), folder_, name);
        const int err = platform::NameTemporaryIn(folder_, temporaryName_, name);
        if (err == 0)
            temporaryName_.clear();
        return err;
    }

private:
    void drop() {
        out_.reset();
        if (!temporaryName_.empty())
            ::unlinkat(folder_, temporaryName_.c_str(), 0);
        temporaryName_.clear();
    }

    int folder_;
    platform::UniqueFd out_;
    std::string temporaryName_; // empty for an unnamed file, and once the copy is named
};

// A copy of a symlink, made as a new link with the same target.
int CopySymlinkToNewName(const platform::ResolvedPath& file, int folder, const std::string& name) {
    std::string target(4096, '\0');
    const ssize_t n =
        ::readlinkat(file.folder.get(), file.name.c_str(), target.data(), target.size());
    if (n < 0)
        return errno;
    target.resize(static_cast<size_t>(n));
    return ::symlinkat(target.c_str(), folder, name.c_str()) == 0 ? 0 : errno;
}

// Why a changed file could not be kept: the cause, and the file or folder it was about.
std::string KeepFailureReason(const platform::FileError& error) {
    std::string reason = ui::ReasonText(error.causeName(), error.path());
    if (error.cause() == platform::kCauseInvalidFile)
        reason += "\n\n" +
                  ui::UnsafeFolderText("someone else could choose where the changed file goes") +
                  " Darirudizi does not use it.";
    return reason;
}

// Gives the changed file a second name in the Changed Files folder, never replacing a file there:
// a hard link where the folder is on the same file system, a synced copy where it is not. The
// changed file's own name goes when the restored copy is renamed over it. Empty, with the reason
// in why, when the folder cannot be reached, every name up to ".CHANGED9999" is taken or the file
// cannot be copied.
std::optional<KeptFile> KeepChangedFile(const platform::ResolvedPath& file,
                                        const std::string& filePath,
                                        const platform::FileFacts& facts,
                                        const std::string& changedFolder, const LinkFunction& link,
                                        const std::function<void()>& breathe, std::string& why) {
    KeptFile kept;
    try {
        kept.folder = platform::OpenFolderNoSymlinks(changedFolder);
    } catch (const platform::FileError& error) {
        why = KeepFailureReason(error);
        return std::nullopt;
    }
    const int folder = kept.folder.get();
    const std::string base = ChangedFileBase(file.name);
    std::optional<CopyAside> copy; // made once, at the first name the file cannot be linked to
    for (int suffix = 0; suffix <= kMaxChangedSuffix; ++suffix) {
        kept.name = suffix == 0 ? base : base + platform::FormatInteger(suffix);
        kept.path = crypto::InFolder(changedFolder, kept.name);
        int err = 0;
        if (copy)
            err = copy->nameAs(kept.name);
        else if (link)
            err = link(filePath, kept.path);
        else if (::linkat(file.folder.get(), file.name.c_str(), folder, kept.name.c_str(), 0) != 0)
            err = errno;
        if (!copy && (err == EXDEV || err == EPERM || err == EMLINK || err == EOPNOTSUPP)) {
            if (facts.isSymlink()) {
                err = CopySymlinkToNewName(file, folder, kept.name);
            } else {
                try {
                    copy.emplace(file, filePath, folder, kept.path, breathe);
                } catch (const platform::FileError& error) {
                    why = KeepFailureReason(error);
                    return std::nullopt;
                }
                err = copy->nameAs(kept.name);
            }
        }
        if (err == 0) {
            platform::SyncFolder(folder);
            return kept;
        }
        if (err != EEXIST) {
            why = KeepFailureReason(platform::FileError::FromErrno(err, kept.path));
            return std::nullopt;
        }
    }
    why = "Every name from " + base + " to " + base + platform::FormatInteger(kMaxChangedSuffix) +
          " is taken in " + changedFolder + ".";
    return std::nullopt;
}

// The mode and owner the restored file takes: those of the file it replaces, with read-only as
// the entry recorded it (the one attribute that has a meaning here).
void PrepareRestoredCopy(int fd, const std::string& copyPath,
                         const std::optional<platform::FileFacts>& old, uint8_t attributeCode) {
    uint32_t mode = old && old->isRegular() ? old->mode & 07777 : 0644;
    if (CodeIsReadOnly(attributeCode))
        mode &= ~static_cast<uint32_t>(0222);
    else if ((mode & 0222) == 0)
        mode |= 0200;
    if (old && old->isRegular() && ::fchown(fd, old->uid, old->gid) != 0)
        platform::ThrowFileError(errno, copyPath);
    if (::fchmod(fd, mode) != 0)
        platform::ThrowFileError(errno, copyPath);
    platform::SyncFile(fd, copyPath);
}

} // namespace

std::string CouldNotRestoreText(const std::string& path) {
    return ui::CouldntText("restore", path) + " at this time.";
}

namespace {

RestoreOutcome Restore(const RestoreRequest& request, const RestoreEnvironment& env) {
    ui::NoStatusBar noStatus;
    ui::StatusBar& status = env.status ? *env.status : noStatus;
    const std::string& filePath = request.filePath;

    store::BackupCopyOfFile found;
    try {
        // A copy that gives the digest its database records is proved by it: it is restored even
        // where the store's seal, index or Backup File is damaged elsewhere.
        found = store::FindBackupCopyOf(env.store, request.databasePath, filePath,
                                        {.copyProvedByDigest = true});
    } catch (const ui::DamagedFile& damaged) {
        return Failed(RestoreFailure::IndexDamaged, damaged.what());
    }
    if (found.stop == store::BackupCopyOfFile::Stop::NoBackupFolder)
        return Failed(RestoreFailure::Registry, std::string(session::kRegistryErrorText));
    if (found.stop == store::BackupCopyOfFile::Stop::NoBackupNumber)
        return Failed(RestoreFailure::NoRecord,
                      request.databasePath +
                          " has no record in the Database Index, so its backup copies cannot be "
                          "found.");
    const std::optional<crypto::BackupCopyLocation>& copy = found.copy;
    // The copies went with the Backup File, and the store made again lists none.
    if (found.backupFileMissing)
        return Failed(RestoreFailure::MissingBackupFile, crypto::kMissingBackupFileMessage);
    const crypto::BackupStoreAccess store{found.store, env.store.key, &env.store.prompter};
    if (!copy && found.storeDamage)
        return Failed(RestoreFailure::IndexDamaged, *found.storeDamage);
    if (!copy)
        return UnlessIndexDamaged(
            store, Failed(RestoreFailure::NotBackedUp, filePath + " was not backed up."));

    // The file's folder, reached once without following a symlink: every step below works in
    // it, so a folder swapped for a symlink since the check cannot lead a write elsewhere.
    platform::ResolvedPath target;
    try {
        target = platform::ResolveNoSymlinks(filePath);
    } catch (const platform::FileError& error) {
        return Failed(RestoreFailure::Folder, ReasonReport(filePath, error));
    }
    const int folder = target.folder.get();

    // The restored copy: a private file beside the target, so the final rename never crosses a
    // file system and never follows whatever stands at the path.
    const std::string temporaryName = platform::TemporaryName();
    const std::string temporaryPath = platform::PathBeside(filePath, temporaryName);
    // Recorded before it is made: a start after a run cut short finds it by the record alone.
    std::optional<platform::TemporaryRecord> record;
    try {
        record.emplace(crypto::RestoreRecordPath(platform::DirName(found.store.indexPath)),
                       temporaryPath);
    } catch (const platform::FileError& error) {
        return Failed(RestoreFailure::Placement,
                      CouldNotRestoreText(filePath) + "\n" +
                          ui::ReasonText(error.causeName(), error.path()));
    }
    TemporaryGuard temporary(folder);
    platform::UniqueFd restored;
    ui::PumpPacer pacer;
    const std::function<void()> breathe = [&] { pacer.pumpIfDue(env.pump); };
    ui::ByteCopyProgress extracting(status, "Initiating File Restoration...",
                                    copy->entry.storedLength, env.pump, pacer);
    try {
        restored = platform::CreateExclusiveIn(folder, temporaryName, temporaryPath);
        temporary.arm(temporaryName);
        record->made(restored.get());
        crypto::ExtractBackupCopyInto(store, *copy, restored.get(), temporaryPath,
                                      [&](uint64_t bytes) { extracting(bytes); });
    } catch (const platform::FileError& error) {
        extracting.end("Ready");
        if (error.path() == temporaryPath)
            return CannotWriteBeside(filePath, error, env.mounts);
        if (error.cause() != platform::kCauseEndOfFile)
            return Failed(RestoreFailure::Placement, ReasonReport(filePath, error));
        // A copy the backup file does not hold whole cannot give the recorded digest.
        return CopyNotAsRecorded(store);
    }
    extracting.end("Processing...");

    // The restored copy is read back whole and must give the recorded digest.
    const std::optional<platform::FileFacts> old = platform::TryStatAt(folder, target.name);
    std::optional<ui::ByteCopyProgress> verifying;
    try {
        const platform::OpenedFile restoredCopy =
            platform::OpenRegularForReadIn(folder, temporaryName, temporaryPath);
        verifying.emplace(status, "Restoring File...", restoredCopy.facts.size, env.pump, pacer);
        uint64_t verified = 0;
        const crypto::FileDigest digest = crypto::DigestOpenedFile(
            restoredCopy, temporaryPath, request.algorithm, [&](uint64_t digested) {
                (*verifying)(digested - verified);
                verified = digested;
                return true;
            });
        if (digest.hex != request.expectedDigest)
            return CopyNotAsRecorded(store);
        PrepareRestoredCopy(restored.get(), temporaryPath, old, request.attributeCode);
    } catch (const platform::FileError& error) {
        return Failed(RestoreFailure::Placement, ReasonReport(filePath, error));
    }
    verifying->end("Ready");
    restored.reset();

    RestoreOutcome outcome;
    std::optional<KeptFile> kept;
    if (request.action == ChangedFileAction::MoveToChangedFiles && old) {
        const std::optional<std::string> changedFolder = env.store.changedFilesFolder();
        if (!changedFolder)
            return Failed(RestoreFailure::Registry, std::string(session::kRegistryErrorText));
        std::string why;
        kept = KeepChangedFile(target, filePath, *old, *changedFolder, env.link, breathe, why);
        if (!kept)
            return Failed(RestoreFailure::Placement, CouldNotRestoreText(filePath) + "\n" + why);
        outcome.keptAs = kept->path;
    }

    if (::renameat(folder, temporaryName.c_str(), folder, target.name.c_str()) != 0) {
        const platform::FileError error = platform::FileError::FromErrno(errno, filePath);
        if (kept)
            ::unlinkat(kept->folder.get(), kept->name.c_str(), 0);
        return Failed(RestoreFailure::Placement, ReasonReport(filePath, error));
    }
    temporary.release();
    platform::SyncFolder(folder);
    outcome.restored = true;
    return outcome;
}

} // namespace

RestoreOutcome RestoreFileFromBackup(const RestoreRequest& request, const RestoreEnvironment& env) {
    return Restore(request, env);
}

RestoreOutcome RestoreWithMessages(const RestoreRequest& request, const RestoreEnvironment& env,
                                   RestorePlace place) {
    const RestoreOutcome outcome = Restore(request, env);
    if (place == RestorePlace::Automatic)
        return outcome;
    const std::string& path = request.filePath;
    switch (outcome.failure) {
    case RestoreFailure::None:
        env.store.prompter.inform(path + " successfully restored.");
        break;
    case RestoreFailure::Registry:
        break; // the settings read has said so already
    case RestoreFailure::MissingBackupFile:
        env.store.prompter.error(outcome.reason);
        break;
    case RestoreFailure::NotBackedUp:
        env.store.prompter.warn(path + " was not backed up. To enable restoration in future, " +
                                kNoBackupCopyAdvice);
        break;
    case RestoreFailure::BackupModified:
        env.store.prompter.warn(std::string(kBackupModifiedText) + "\n\nBackup file not restored.");
        break;
    case RestoreFailure::Drive:
        env.store.prompter.inform(outcome.reason);
        break;
    case RestoreFailure::Folder:
        env.store.prompter.warn(outcome.reason);
        break;
    case RestoreFailure::NoRecord:
    case RestoreFailure::IndexDamaged:
        env.store.prompter.warn(outcome.reason);
        break;
    case RestoreFailure::Placement: {
        std::string text = outcome.reason;
        // The pass asks the user to try again after its sentence; the reason still follows.
        const std::string sentence = CouldNotRestoreText(path);
        if (place == RestorePlace::StandardPass && text.starts_with(sentence))
            text.insert(sentence.size(), " Close the application and try again.");
        env.store.prompter.warn(text);
        break;
    }
    }
    return outcome;
}

} // namespace filecontents
