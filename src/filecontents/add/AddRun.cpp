#include "filecontents/add/AddRun.h"

#include "crypto/BackupStore.h"
#include "crypto/FileDigest.h"
#include "crypto/StorePaths.h"
#include "database/AddFileStep.h"
#include "database/AddFiles.h"
#include "database/FileContentsEntry.h"
#include "filecontents/add/AddLocation.h"
#include "filecontents/add/AddPrescan.h"
#include "platform/FileError.h"
#include "platform/Numbers.h"
#include "platform/SafeFile.h"
#include "ui/FailureText.h"
#include "ui/ProgressMeter.h"

#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace filecontents {

namespace {

// A stored file failed while a file was being added: the run stops.
struct RunStopped {
    platform::FileError error;
    std::string filePath;
};

enum class FileOutcome { Added, Listed, NotAddable, Cancelled };

std::string ReasonText(const platform::FileError& error) {
    return ui::ReasonText(error.causeName(), error.path());
}

class AddRunner {
public:
    AddRunner(const AddRequest& request, const AddCommand& command, const AddSettings& settings,
              database::DatabaseStore& storage, const platform::MountTable& mounts,
              ui::Prompter& prompter)
        : request_(request), command_(command), settings_(settings), storage_(storage),
          mounts_(mounts), prompter_(prompter) {}

    AddOutcome run(const AddWindowFactory& openWindow);

private:
    // Opens the database when it still matches its seal; false when the run ends there.
    bool open();
    bool prepare(const std::string& backupNumber, const AddWindowFactory& openWindow);
    // Walks the location; true when it ended without Cancel.
    bool walk();
    FileOutcome addFile(const platform::WalkEntry& entry);
    void notAddable(const std::string& path, int cause);

    // Stores the working copy, re-sealed, with the index of the run's backup copies and, when
    // copies says so, its backup database copy renewed, as one commit. When any of them cannot be
    // stored, all are left as they were before the run and false is returned with the reason in
    // failure.
    bool store(std::optional<platform::FileError>& failure,
               const database::BackupCopySettings& copies = {});
    // Cuts the backup store back to where the run found it. A store that stays longer holds copies
    // no entry lists, which a later add would restore from, so the failure is kept to be told.
    void rollBackBackup();
    // How a run that stored nothing leaves the stored files.
    std::string asBeforeText() const;
    AddOutcome cancel();
    AddOutcome stopped(const RunStopped& stop);
    AddOutcome finish();
    void abandon(const platform::FileError& error);
    void closeWindow() {
        if (window_)
            window_->finish();
    }

    const AddRequest& request_;
    const AddCommand& command_;
    const AddSettings& settings_;
    database::DatabaseStore& storage_;
    const platform::MountTable& mounts_;
    ui::Prompter& prompter_;

    // The plain working copy of the database during a run: it wipes itself however the run ends.
    std::optional<database::StoredDatabase> database_;
    std::unique_ptr<crypto::BackupAppender> backup_;
    std::unique_ptr<ui::Progress> window_;
    std::optional<ui::ProgressMeter> meter_;
    database::ListedPaths listed_;
    AddOutcome outcome_;
    std::optional<platform::FileError> backupCutBackFailure_;
};

AddOutcome AddRunner::run(const AddWindowFactory& openWindow) {
    const std::optional<std::string> number = storage_.backupNumber(settings_.databasePath);
    if (!number) {
        prompter_.error("The database " + settings_.databasePath +
                        " has no record in the Database Index.\n\nNo files were added.");
        outcome_.end = AddEnd::NoRecord;
        return outcome_;
    }
    if (!open())
        return outcome_;
    if (!prepare(*number, openWindow))
        return outcome_;
    try {
        try {
            if (!walk())
                return cancel();
        } catch (const RunStopped& stop) {
            return stopped(stop);
        }
        return finish();
    } catch (const platform::FileError& error) {
        // A cut-back that failed: nothing of the run was stored, so drop it whole.
        abandon(error);
        return outcome_;
    }
}

void AddRunner::abandon(const platform::FileError& error) {
    rollBackBackup();
    closeWindow();
    std::string text =
        "No files were added to " + settings_.databasePath + ".\n" + ReasonText(error);
    if (backupCutBackFailure_)
        text +=
            "\n\n" + crypto::BackupNotCutBackText(settings_.databasePath, *backupCutBackFailure_);
    prompter_.error(text);
    outcome_.end = AddEnd::Failed;
    outcome_.filesAdded = 0;
    outcome_.databaseChanged = false;
}

bool AddRunner::open() {
    try {
        if (std::optional<database::StoredDatabase> opened =
                storage_.openSealed(settings_.databasePath)) {
            database_.emplace(std::move(*opened));
            return true;
        }
        prompter_.warn(database::ChangedDatabaseAddMessage(settings_.databasePath));
    } catch (const platform::FileError& error) {
        prompter_.error("No files were added to " + settings_.databasePath + ".\n" +
                        ReasonText(error));
    }
    outcome_.end = AddEnd::Failed;
    return false;
}

bool AddRunner::prepare(const std::string& backupNumber, const AddWindowFactory& openWindow) {
    try {
        if (settings_.backupFiles)
            backup_ = storage_.openBackupStore(backupNumber, settings_.storageText);
        if (request_.filesToAdd != 0)
            window_ = openWindow("Adding files to: " + settings_.databasePath);
        meter_.emplace(window_.get(), ui::AddScale(request_.bytesToAdd), request_.bytesToAdd,
                       request_.filesToAdd, ui::MeterTexts{.dataUnit = command_.unitWord});
        listed_ = database::ListedPaths::Load(database_->plainCopy());
    } catch (const platform::FileError& error) {
        closeWindow();
        prompter_.error("No files were added to " + settings_.databasePath + ".\n" +
                        ReasonText(error));
        outcome_.end = AddEnd::Failed;
        return false;
    }
    if (request_.filesToAdd == 0)
        outcome_.filesListed = request_.filesListed;
    return true;
}

bool AddRunner::walk() {
    if (request_.filesToAdd <= 0)
        return true;
    platform::WalkOptions options = AddWalkOptions(settings_.databasePath, storage_);
    bool copyOnDiskLeftOut = false;
    return WalkAddCandidates(
        request_.location, mounts_, options, [&](const platform::WalkEntry& entry) {
            if (window_->checkCancel())
                return platform::WalkStep::Stop;
            if (!command_.criterion(entry))
                return platform::WalkStep::Continue;
            const FileOutcome outcome = addFile(entry);
            // A working copy that outgrew memory is a file on disk from now on, which the rest
            // of the walk must not meet.
            if (!copyOnDiskLeftOut && database_->plainCopy().onDisk()) {
                options.skipPath(database_->plainCopy().name());
                copyOnDiskLeftOut = true;
            }
            return outcome == FileOutcome::Cancelled ? platform::WalkStep::Stop
                                                     : platform::WalkStep::Continue;
        });
}

void AddRunner::notAddable(const std::string& path, int cause) {
    meter_->giveBack();
    if (request_.notifyNotAddable)
        prompter_.warn(ui::CouldntText("add", path, platform::FileCauseName(cause)));
}

FileOutcome AddRunner::addFile(const platform::WalkEntry& entry) {
    const std::string& path = entry.path;
    meter_->takeUp(path);
    if (listed_.contains(path)) {
        ++outcome_.filesListed;
        meter_->giveBack();
        if (request_.notifyListed)
            prompter_.inform(path + " previously listed.");
        return FileOutcome::Listed;
    }
    if (!entry.facts.isRegular()) {
        notAddable(path, platform::kCauseInvalidFile);
        return FileOutcome::NotAddable;
    }

    uint64_t shown = 0;
    std::optional<database::AddedFile> added;
    try {
        added = database::AddFileStep(
            entry.folder, std::string(entry.name), path, settings_.algorithm,
            [&](uint64_t digested) {
                meter_->advance(digested - shown);
                shown = digested;
                return !window_->checkCancel();
            },
            backup_.get());
    } catch (const platform::FileError& error) {
        if (error.path() != path)
            throw RunStopped{error, path};
        notAddable(path, error.cause());
        return FileOutcome::NotAddable;
    }
    if (!added)
        return FileOutcome::Cancelled;
    try {
        database_->append(added->line + std::string(database::kEntryLineEnd));
    } catch (const platform::FileError& error) {
        if (added->mark)
            backup_->rollbackTo(*added->mark);
        throw RunStopped{error, path};
    }
    ++outcome_.filesAdded;
    listed_.insert(path);
    return FileOutcome::Added;
}

bool AddRunner::store(std::optional<platform::FileError>& failure,
                      const database::BackupCopySettings& copies) {
    try {
        if (storage_.commit(*database_, copies, backup_.get()) ==
            database::CommitState::PendingAtNextStart)
            prompter_.warn(ui::CompletedAtNextStartText("The change to " + settings_.databasePath));
        return true;
    } catch (const platform::FileError& error) {
        failure = error;
    }
    rollBackBackup();
    return false;
}

void AddRunner::rollBackBackup() {
    try {
        if (backup_)
            backup_->rollback();
    } catch (const platform::FileError& error) {
        backupCutBackFailure_ = error;
    }
}

std::string AddRunner::asBeforeText() const {
    if (backupCutBackFailure_)
        return "The database is as it was before the add.\n" +
               crypto::BackupNotCutBackText(settings_.databasePath, *backupCutBackFailure_);
    return "The database and its backup files are as they were before the add.";
}

AddOutcome AddRunner::cancel() {
    const ui::Answer answer =
        prompter_.ask({kKeepQuestion, {}, ui::Icon::Warning, ui::Buttons::YesNo, ui::Answer::Yes});
    if (answer == ui::Answer::No) {
        // The stored database was never changed by the run: it stays as it is, and the plain
        // copy of what was added is wiped.
        database_.reset();
        rollBackBackup();
        closeWindow();
        if (backupCutBackFailure_)
            prompter_.error(
                crypto::BackupNotCutBackText(settings_.databasePath, *backupCutBackFailure_));
        outcome_.end = AddEnd::CancelledDropped;
        outcome_.filesAdded = 0;
        return outcome_;
    }
    std::optional<platform::FileError> failure;
    const bool stored = store(failure);
    closeWindow();
    if (!stored) {
        prompter_.error("The files added before you pressed Cancel could not be kept.\n" +
                        ReasonText(*failure) + "\n\n" + asBeforeText());
        outcome_.end = AddEnd::Failed;
        outcome_.filesAdded = 0;
        return outcome_;
    }
    outcome_.end = AddEnd::CancelledKept;
    outcome_.databaseChanged = true;
    return outcome_;
}

AddOutcome AddRunner::stopped(const RunStopped& stop) {
    std::optional<platform::FileError> failure;
    const bool stored = store(failure);
    closeWindow();
    std::string text = ui::CouldntText("add", stop.filePath) + "\n" + ReasonText(stop.error) +
                       "\n\nThe add was stopped. ";
    if (stored)
        text += "The files added before it are kept.";
    else
        text += asBeforeText();
    prompter_.error(text);
    outcome_.end = AddEnd::Failed;
    outcome_.databaseChanged = stored;
    if (!stored)
        outcome_.filesAdded = 0;
    return outcome_;
}

AddOutcome AddRunner::finish() {
    std::optional<platform::FileError> failure;
    if (!store(failure, settings_.backupCopy)) {
        closeWindow();
        prompter_.error("The files could not be added to " + settings_.databasePath + ".\n" +
                        ReasonText(*failure) + "\n\n" + asBeforeText());
        outcome_.end = AddEnd::Failed;
        outcome_.filesAdded = 0;
        return outcome_;
    }
    meter_->finish();
    outcome_.end = AddEnd::Finished;
    outcome_.databaseChanged = true;
    if (outcome_.filesAdded > 0) {
        closeWindow();
        command_.summary(request_, outcome_, prompter_);
    } else {
        command_.summary(request_, outcome_, prompter_);
        closeWindow();
    }
    return outcome_;
}

std::string Plural(int64_t count) {
    return platform::FormatInteger(count) + (count > 1 ? " Files" : " File");
}

} // namespace

void ShowLocationSummary(const AddRequest& request, const AddOutcome& outcome,
                         ui::Prompter& prompter) {
    const bool everywhere = request.location == kAllLocations;
    if (outcome.filesAdded >= 1) {
        std::string text = Plural(outcome.filesAdded);
        if (!everywhere)
            text += " located in " + request.location;
        text += " successfully added to the database.";
        if (outcome.filesListed >= 1)
            text += "\n\n" + Plural(outcome.filesListed) + " listed previously.";
        prompter.inform(text);
    } else if (outcome.filesListed == 0) {
        prompter.warn(request.location + " contains only empty folders.");
    } else {
        std::string text = "All files ";
        if (!everywhere)
            text += " located in " + request.location;
        prompter.inform(text + " were previously listed.");
    }
}

AddOutcome RunAdd(const AddRequest& request, const AddCommand& command, const AddSettings& settings,
                  database::DatabaseStore& storage, const platform::MountTable& mounts,
                  ui::Prompter& prompter, const AddWindowFactory& openWindow) {
    AddRunner runner(request, command, settings, storage, mounts, prompter);
    return runner.run(openWindow);
}

} // namespace filecontents
