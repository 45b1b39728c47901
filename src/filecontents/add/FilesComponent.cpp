/*
 * Runs the pre-scan for a complete system and, later in its creation, adds the counted files to
 * the file-contents database beside it. Both steps build their list of held files with HeldFiles,
 * so the count and the add leave out the same files as long as they are given the same path and
 * copy settings. The add gets its request from the run context instead of a dialog, reports
 * through a FilesSection laid over the driver's window, and turns its outcome into a creation
 * result for RunFilledCreation.
 */
#include "filecontents/add/FilesComponent.h"

#include "database/DeleteDatabase.h"
#include "filecontents/add/AllFilesCommand.h"
#include "filecontents/add/PrescanRecord.h"
#include "frames/FilledCreation.h"
#include "session/DatabaseKind.h"
#include "session/StoreContext.h"
#include "ui/Progress.h"

#include <memory>

namespace filecontents {

namespace {

namespace ids = ui::progress_ids;

// The file-contents section of the driver's window as the add's own window: its bar is the
// section's, and the add's end leaves the window open for the next component.
class FilesSection : public ui::Progress {
public:
    explicit FilesSection(ui::Progress& window) : window_(window) {}

    void setText(int controlId, const std::string& text) override {
        window_.setText(controlId, text);
    }
    void setFileIcon(const std::string& path) override { window_.setFileIcon(path); }
    void setStatusIcon(StatusIcon icon) override { window_.setStatusIconAt(ids::kFilesMark, icon); }
    // The range is dropped, so callers must give positions on the scale the section's bar already
    // uses; position_ starts at that scale's lower end.
    void setRange(int64_t, int64_t) override {}
    void setStep(int64_t step) override { step_ = step; }
    // Every movement of the bar ends here, because the window is only given absolute positions.
    // The offset and step calls add to the kept position_: at 40, offsetPosition(5) sends 45, and
    // the next offset counts from 45.
    void setPosition(int64_t position) override {
        position_ = position;
        window_.setBarPosition(ids::kFilesCreationBar, position);
    }
    void offsetPosition(int64_t delta) override { setPosition(position_ + delta); }
    void stepIt() override { setPosition(position_ + step_); }
    void setSecondaryPosition(int64_t) override {}
    void offsetSecondaryPosition(int64_t) override {}
    void disableSecondaryBar() override {}
    // The section has a single bar, so the bar id is ignored and the position goes to that bar
    // whichever one was named.
    void setBarPosition(int, int64_t position) override { setPosition(position); }
    void offsetBarPosition(int, int64_t delta) override { offsetPosition(delta); }
    void pump() override { window_.pump(); }
    bool checkCancel() override { return window_.checkCancel(); }
    // Proceeding and waiting for an answer both give a fixed false, so code that asks through this
    // section goes on at once without an answer.
    bool checkProceed() override { return false; }
    void enableOk(bool) override {}
    void enableProceed(bool) override {}
    bool waitForAnswer() override { return false; }
    void finish() override {}

private:
    ui::Progress& window_;
    int64_t position_ = ui::kProgressLower;
    int64_t step_ = ui::kProgressStep;
};

// The files of the complete system, which its creation holds: made empty before the pre-scan and
// written after the walks, none is listed at a size it will not keep.
std::vector<std::string> HeldFiles(const std::string& completeSystemPath,
                                   const store::BackupCopySettings& copies) {
    return database::FamilyFilesAndCopies(session::Kind::CompleteSystem, completeSystemPath,
                                          copies);
}

} // namespace

AddRequest PrescanCompleteSystem(const CriteriaDialogFunction& dialog, PrescanContext context,
                                 const store::BackupCopySettings& copies,
                                 store::DatabaseStore& storage, ui::Prompter& prompter,
                                 const SearchWindowFactory& openSearchWindow) {
    // context was passed by value, so this replaces the held files for this pre-scan only and
    // leaves the caller's context as it was.
    context.heldFiles = HeldFiles(context.databasePath, copies);
    return PrescanAddAllFiles(dialog, context, storage, prompter, openSearchWindow);
}

frames::CreationResult CreateCompleteFilesComponent(const session::ComponentContext& run,
                                                    const FilesComponentSetup& setup) {
    AddRequest request;
    request.cancelled = false;
    request.location = std::string(kAllLocations);
    request.filesToAdd = run.preScanFiles;
    request.bytesToAdd = run.preScanBytes;
    // The handoff is held by its base type; the cast gives a null record when the run carries none
    // or one of another type.
    request.record = std::dynamic_pointer_cast<const PrescanRecord>(run.preScanRecord);
    // The choice is cast without a range check, so whoever fills fileBackupChoice must use the
    // values of BackupMode.
    request.backupMode = static_cast<BackupMode>(run.fileBackupChoice);

    AddCommand command = AllFilesCommand();
    command.summary = nullptr; // the creation ends with its own words
    command.onCancel = AddCommand::OnCancel::DropCreation;

    // The add stores the complete system's own file itself, and tells why when it fails.
    const auto add = [&](const frames::CreationCommitPlace& target) {
        AddSettings settings;
        // The path is derived from the complete system's path, while HeldFiles below takes the
        // complete system's path itself and covers the whole family of files.
        settings.databasePath =
            session::ComponentPath(run.completeSystemPath, session::Kind::FileContents);
        settings.algorithm = setup.algorithm;
        settings.backupCopy = target.copies;
        settings.heldFiles = HeldFiles(run.completeSystemPath, settings.backupCopy);
        settings.filesMade = run.cancel.filesMade;
        // The add asks through this before it stores, and the answer comes from the run's shared
        // cancel state, not from anything kept here.
        settings.mayStore = [&run] { return session::TakeTurn(run.cancel); };
        ApplyBackupMode(settings, request.backupMode);
        // The factory ignores the text it is given and wraps the driver's progress window, so the
        // add opens no window of its own. The section holds that window by reference and must not
        // outlive the run.
        const AddOutcome outcome = RunAdd(
            request, command, settings, setup.storage, setup.mounts, setup.store.prompter,
            [&run](const std::string&) { return std::make_unique<FilesSection>(run.progress); });
        // Both cancelled ends count as a cancelled creation, whether or not the add kept what it
        // had done. Failed and NoRecord leave the switch and share the failed result below.
        switch (outcome.end) {
        case AddEnd::Finished:
            return frames::CreationResult::Created;
        case AddEnd::CancelledKept:
        case AddEnd::CancelledDropped:
            return frames::CreationResult::Cancelled;
        case AddEnd::Failed:
        case AddEnd::NoRecord:
            break;
        }
        return frames::CreationResult::Failed;
    };
    // The add lambda refers to the local request and command, so it can only be used while this
    // call is running and must not be stored for later.
    return frames::RunFilledCreation(
        frames::CreationTarget::Component(run, session::Kind::FileContents), setup.store,
        setup.settings, run.progress,
        {.storeItself = add,
         .end = {.completeFields = {ids::kFile, ids::kFilesLeft, ids::kDataLeft},
                 .markId = ids::kFilesMark,
                 .barId = ids::kFilesCreationBar}});
}

} // namespace filecontents
