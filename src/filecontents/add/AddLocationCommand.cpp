/*
 * Takes an Add command from the list view to its finished add. A handler builds its dialog, wraps
 * it as a function and hands a front end to RunAddCommand, which reads the backup folder, loads
 * the mount table, creates the store and lets the front end pre-scan. A request that was not
 * cancelled goes on to RunAdd, with the command the front end left. The dialogs live on the
 * handlers' stack and are captured by reference, so all of this has to finish before the handler
 * returns. The outcome's databaseChanged decides whether the list is rebuilt.
 */
#include "filecontents/add/AddLocationCommand.h"

#include "database/CAddprogress.h"
#include "database/CSearchsummary.h"
#include "filecontents/add/AddFileCommands.h"
#include "filecontents/add/AddPrescan.h"
#include "filecontents/add/AllFilesCommand.h"
#include "filecontents/list/CListview.h"
#include "filecontents/select/CAddabilities.h"
#include "filecontents/select/CAddall.h"
#include "filecontents/select/CAddattributes.h"
#include "filecontents/select/CAddcombo.h"
#include "filecontents/select/CAddcontents.h"
#include "filecontents/select/CAddlocation.h"
#include "filecontents/select/CAddsize.h"
#include "filecontents/select/CAddtime.h"
#include "filecontents/select/CAddtype.h"
#include "platform/FileError.h"
#include "session/ConfigValues.h"
#include "session/InfoBarTexts.h"
#include "session/MainFrameState.h"
#include "session/Settings.h"
#include "session/ShellCommands.h"
#include "store/DatabaseAccess.h"
#include "store/EncryptedDatabaseStore.h"
#include "ui/FailureText.h"
#include "ui/Prompter.h"
#include "windows/CHelpWindow.h"
#include "windows/ShellHost.h"

#include <QString>

namespace filecontents {

namespace {

// Builds a progress window and shows it before handing it over, so the caller receives one that is
// already up. Window must convert to ui::Progress and offer setWindowTitle and showProgress. An
// empty title keeps whatever title the class gave itself. The caller owns the result, and
// destroying it takes the window away.
template <typename Window>
std::unique_ptr<ui::Progress> ShowWindow(QWidget* owner, bool themedBars,
                                         const std::string& title) {
    auto window = std::make_unique<Window>(owner, themedBars);
    if (!title.empty())
        window->setWindowTitle(QString::fromStdString(title));
    window->showProgress();
    return window;
}

} // namespace

PrescanContext MachinePrescanContext(const std::string& databasePath,
                                     const std::string& backupFolder, session::Settings& configured,
                                     const platform::MountTable& mounts) {
    // Fields not set below, such as the probe, the held files and the record limit, keep the
    // defaults of PrescanContext.
    PrescanContext context;
    context.databasePath = databasePath;
    context.backupFolder = backupFolder;
    context.backupFiles = configured.isOn(session::Setting::BackupListedFiles);
    // Kept as a pointer, not a copy: the mount table has to outlive the context.
    context.mounts = &mounts;
    // Asked when the gate runs, not now, so the figure is the one that holds after the search. A
    // failed query gives no value, which the gate counts as no free space at all.
    context.freeSpace = [](const std::string& folder) -> std::optional<uint64_t> {
        const auto space = infobar::QueryDiskSpace(folder);
        if (!space)
            return std::nullopt;
        // The space this user may fill, which can be less than the file system has free when
        // blocks are reserved or a quota applies.
        return space->freeToCallerBytes;
    };
    return context;
}

SearchWindowFactory SearchWindowIn(QWidget* owner, bool themedBars) {
    // Captures by value, so the factory may be kept after this call returns; owner must still
    // exist when the factory is called. No window opens until then, which lets the front end
    // settle the location first.
    return [owner, themedBars] {
        return ShowWindow<CSearchsummary>(owner, themedBars, "Searching...");
    };
}

namespace {

// A front end: leaves the request of its pre-scan and, when it takes files by a criterion, the
// command that adds them.
using FrontEnd =
    std::function<AddRequest(const PrescanContext& context, store::DatabaseStore& storage,
                             const SearchWindowFactory& openSearchWindow, AddCommand& command)>;

// What every Add command shares: the backup folder, the store, the front end in its windows, and
// the add of what it accepted.
AddOutcome RunAddCommand(QWidget* owner, MainFrameState& frame, const std::string& databasePath,
                         ui::Prompter& prompter, session::Settings& configured,
                         const FrontEnd& frontEnd) {
    AddOutcome outcome;
    // Set before anything can return early, so that giving up the backup folder or the pre-scan
    // both report a cancelled add without further work.
    outcome.end = AddEnd::CancelledDropped;
    try {
        // Read before the mounts and the store, since both the pre-scan context and the store need
        // the folder. Without a value the command ends here and no dialog of the front end has
        // been shown.
        const std::optional<std::string> backupFolder =
            session::ReadFolderValue(session::Folder::BackupFiles, prompter);
        if (!backupFolder)
            return outcome;
        const bool themedBars = frame.m_xpStyleProgressBars != 0;
        // Loaded once per command and used by the location check, the pre-scan and the add alike,
        // so that "*" means the same file systems in all of them. It stands before the context,
        // which points to it.
        const platform::MountTable mounts = platform::MountTable::Load();
        store::EncryptedDatabaseStore storage(StoreContextOf(frame, prompter), *backupFolder);

        const PrescanContext context =
            MachinePrescanContext(databasePath, *backupFolder, configured, mounts);
        // Starts out as the default command. A front end that selects by a criterion replaces it;
        // the one for a location leaves it as it is.
        AddCommand command;
        const AddRequest request =
            frontEnd(context, storage, SearchWindowIn(owner, themedBars), command);
        // Covers a cancelled dialog, a stopped search and a declined or refused proceed, which all
        // come back as a cancelled request. Nothing has been passed to RunAdd by then.
        if (request.cancelled)
            return outcome;

        // Filled after the front end has returned, so the digest and the backup options are those
        // in force when the add starts.
        AddSettings settings;
        settings.databasePath = databasePath;
        // Only the first character counts. An empty string is read as '0', and a character that
        // names no algorithm falls back to MD5, so the add has an algorithm in either case.
        settings.algorithm = crypto::DigestAlgorithmFromDigit(
                                 frame.m_digestType.empty() ? '0' : frame.m_digestType[0])
                                 .value_or(crypto::DigestAlgorithm::Md5);
        // Taken from the context instead of asking the configuration again: the space and FAT
        // gates were applied or skipped by this very value, and the add has to agree with them.
        settings.backupFiles = context.backupFiles;
        const bool encryptCopies = configured.isOn(session::Setting::EncryptBackupFiles);
        settings.storageText = std::string(1, encryptCopies ? 'N' : 'P');
        settings.backupCopy = store::ReadBackupCopySettings(configured);
        // Follows the configured values, so that what the request's own backup mode changes is not
        // overwritten by them.
        ApplyBackupMode(settings, request.backupMode);
        // The add window is passed as a factory, so RunAdd decides when it opens and under which
        // title. The search window is gone by now, because the pre-scan destroys its own before
        // returning.
        return RunAdd(request, command, settings, storage, mounts, prompter,
                      [&](const std::string& title) {
                          return ShowWindow<CAddprogress>(owner, themedBars, title);
                      });
    } catch (const platform::FileError& error) {
        // The handler for file errors stands before the general one, so that the cause and the
        // path are reported and not just what().
        prompter.error("No files were added to " + databasePath + ".\n" +
                       ui::ReasonText(error.causeName(), error.path()));
    } catch (const std::exception& error) {
        prompter.error("No files were added to " + databasePath + ".\n" + error.what());
    }
    // Reached from the two handlers alone, as the try block returns on each of its own paths. The
    // error has been shown already, so the caller needs to show nothing more.
    outcome.end = AddEnd::Failed;
    return outcome;
}

// Where the dialog's own messages and its help go.
void Prepare(CriteriaDialog& dialog, QWidget* owner, ui::Prompter& prompter) {
    // Both the dialog and the help callback keep using the prompter after this returns, so it has
    // to outlive the dialog.
    dialog.setPrompter(prompter);
    dialog.setHelpOpener(
        [owner, &prompter](const std::string& topic) { OpenHelpTopic(owner, topic, prompter); });
}

} // namespace

CriteriaDialogFunction ShowingDialog(CriteriaDialog& dialog, QWidget* owner, ui::Prompter& prompter,
                                     const CriteriaDialogFactory& factory) {
    // Done even when a factory supplies the answers, so the dialog object is in the same state
    // either way.
    Prepare(dialog, owner, prompter);
    if (factory)
        return factory(owner);
    // Holds the dialog by reference, so the dialog must outlive the returned function. The choices
    // are written in before each showing: after an unusable location the pre-scan calls again with
    // the rejected answer, and the user can correct it instead of starting over.
    return [&dialog](const AddCriteria& shown) -> std::optional<AddCriteria> {
        dialog.setCriteria(shown);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.criteria();
    };
}

AddOutcome OnAddLocation(QWidget* owner, MainFrameState& frame, const std::string& databasePath,
                         ui::Prompter& prompter, session::Settings& configured,
                         const LocationDialogFactory& dialog) {
    // One dialog for the whole front end, so that it comes back holding what was typed.
    CAddlocation locationDialog(owner);
    Prepare(locationDialog, owner, prompter);
    // A supplied factory replaces the whole exchange. Otherwise the choice handed in is ignored,
    // because the widgets of locationDialog still hold the last answer when it is shown again.
    const LocationDialog showDialog =
        dialog ? dialog(owner) : [&](const LocationChoice&) -> std::optional<LocationChoice> {
        if (locationDialog.exec() != QDialog::Accepted)
            return std::nullopt;
        const AddCriteria criteria = locationDialog.criteria();
        // Just these three fields travel on; the rest of the dialog's criteria play no part in an
        // add by location.
        return LocationChoice{criteria.location, criteria.notifyListed, criteria.notifyNotAddable};
    };
    // The command parameter stays unnamed and untouched, so RunAdd receives the default one. The
    // lambda may capture by reference because RunAddCommand calls it before returning.
    return RunAddCommand(owner, frame, databasePath, prompter, configured,
                         [&](const PrescanContext& context, store::DatabaseStore& storage,
                             const SearchWindowFactory& openSearchWindow, AddCommand&) {
                             return PrescanAddLocation(showDialog, context, storage, prompter,
                                                       openSearchWindow);
                         });
}

AddOutcome OnAddByCriteria(QWidget* owner, MainFrameState& frame, const std::string& databasePath,
                           ui::Prompter& prompter, session::Settings& configured,
                           const CriteriaCommand& command, CriteriaDialog& dialog,
                           const CriteriaDialogFactory& factory) {
    const CriteriaDialogFunction showDialog = ShowingDialog(dialog, owner, prompter, factory);
    return RunAddCommand(owner, frame, databasePath, prompter, configured,
                         [&](const PrescanContext& context, store::DatabaseStore& storage,
                             const SearchWindowFactory& openSearchWindow, AddCommand& add) {
                             // Filled by the pre-scan once a usable location was accepted. It
                             // stays at its defaults when the dialog is cancelled, so it must not
                             // be read in that case.
                             AddCriteria accepted;
                             AddRequest request =
                                 command.prescan(showDialog, context, storage, prompter,
                                                 openSearchWindow, accepted);
                             // The add's command is made from the same criteria the pre-scan
                             // searched with. If the two differed, the add would take other files
                             // than the ones counted and confirmed.
                             if (!request.cancelled)
                                 add = command.commandFor(accepted);
                             return request;
                         });
}

namespace {

// A command's own dialog, one object for its whole front end.
template <class Dialog>
AddOutcome AddWith(QWidget* owner, MainFrameState& frame, const std::string& databasePath,
                   ui::Prompter& prompter, session::Settings& configured,
                   const CriteriaCommand& command, const CriteriaDialogFactory& factory) {
    // Lives through the whole call, so one object serves each return to the dialog after a bad
    // location. OnAddByCriteria keeps a reference to it.
    Dialog dialog(owner);
    return OnAddByCriteria(owner, frame, databasePath, prompter, configured, command, dialog,
                           factory);
}

} // namespace

// The pattern of the criterion handlers: a dialog class and a CriteriaCommand are paired here and
// AddWith does the rest. The pair has to match, since the command reads the criteria that this
// dialog fills in.
AddOutcome OnAddSize(QWidget* owner, MainFrameState& frame, const std::string& databasePath,
                     ui::Prompter& prompter, session::Settings& configured,
                     const CriteriaDialogFactory& dialog) {
    return AddWith<CAddsize>(owner, frame, databasePath, prompter, configured, SizeCommand(),
                             dialog);
}

// The current time is read once, before the dialog is built. However long the dialog stays open or
// the search runs, the command works from that one moment.
AddOutcome OnAddTime(QWidget* owner, MainFrameState& frame, const std::string& databasePath,
                     ui::Prompter& prompter, session::Settings& configured,
                     const CriteriaDialogFactory& dialog) {
    return AddWith<CAddtime>(owner, frame, databasePath, prompter, configured,
                             TimeCommand(LocalNow()), dialog);
}

AddOutcome OnAddType(QWidget* owner, MainFrameState& frame, const std::string& databasePath,
                     ui::Prompter& prompter, session::Settings& configured,
                     const CriteriaDialogFactory& dialog) {
    return AddWith<CAddtype>(owner, frame, databasePath, prompter, configured, TypeCommand(),
                             dialog);
}

AddOutcome OnAddContents(QWidget* owner, MainFrameState& frame, const std::string& databasePath,
                         ui::Prompter& prompter, session::Settings& configured,
                         const CriteriaDialogFactory& dialog) {
    return AddWith<CAddcontents>(owner, frame, databasePath, prompter, configured,
                                 ContentsCommand(), dialog);
}

AddOutcome OnAddAbilities(QWidget* owner, MainFrameState& frame, const std::string& databasePath,
                          ui::Prompter& prompter, session::Settings& configured,
                          const CriteriaDialogFactory& dialog) {
    return AddWith<CAddabilities>(owner, frame, databasePath, prompter, configured,
                                  AbilitiesCommand(), dialog);
}

AddOutcome OnAddAttributes(QWidget* owner, MainFrameState& frame, const std::string& databasePath,
                           ui::Prompter& prompter, session::Settings& configured,
                           const CriteriaDialogFactory& dialog) {
    return AddWith<CAddattributes>(owner, frame, databasePath, prompter, configured,
                                   AttributesCommand(), dialog);
}

// Reads the time once up front, as the time command does, because a combination can include a time
// criterion.
AddOutcome OnAddCombination(QWidget* owner, MainFrameState& frame, const std::string& databasePath,
                            ui::Prompter& prompter, session::Settings& configured,
                            const CriteriaDialogFactory& dialog) {
    return AddWith<CAddcombo>(owner, frame, databasePath, prompter, configured,
                              CombinationCommand(LocalNow()), dialog);
}

// Does not go through OnAddByCriteria: its pre-scan hands back no accepted criteria, and its
// command is made without any.
AddOutcome OnAddAllFiles(QWidget* owner, MainFrameState& frame, const std::string& databasePath,
                         ui::Prompter& prompter, session::Settings& configured,
                         const CriteriaDialogFactory& factory) {
    CAddall dialog(owner);
    const CriteriaDialogFunction showDialog = ShowingDialog(dialog, owner, prompter, factory);
    return RunAddCommand(owner, frame, databasePath, prompter, configured,
                         [&](const PrescanContext& context, store::DatabaseStore& storage,
                             const SearchWindowFactory& openSearchWindow, AddCommand& add) {
                             AddRequest request = PrescanAddAllFiles(showDialog, context, storage,
                                                                     prompter, openSearchWindow);
                             // Set even after a cancel, which does no harm, as RunAddCommand
                             // returns on a cancelled request before it looks at the command.
                             add = AllFilesCommand();
                             return request;
                         });
}

namespace {

using AddHandler = AddOutcome (*)(QWidget*, MainFrameState&, const std::string&, ui::Prompter&,
                                  session::Settings&, const CriteriaDialogFactory&);

// An Add command from the list view: refused while the backup copy is shown, as every Add
// command is; the list is rebuilt when the database changed.
void RunFromView(CListview& view, const std::function<AddOutcome(ShellHost&)>& run) {
    if (RefusedWhileCopyShown(view, CopyShownRefusal::Add))
        return;
    // A cancelled or failed add that left the database alone skips the rebuild. The view is used
    // again after run returns, so it has to survive the command.
    if (run(view.frame()).databaseChanged)
        view.OnInitialUpdate();
}

// Adapts a handler to the table's command form. The handler is a plain function pointer copied
// into the closure, so the entry stays valid after registration. The empty braces are an empty
// dialog factory, which makes the handler show its real dialog.
ListviewCommandTable::Command FromView(AddHandler handler) {
    return {[handler](CListview& view) {
        RunFromView(view, [&view, handler](ShellHost& frame) {
            return handler(&frame.ownerWindow(), frame.state(), view.m_strDatabasePath,
                           frame.prompter(), frame.settings(), {});
        });
    }};
}

// Written out separately because OnAddLocation takes a LocationDialogFactory as its last argument
// and so does not fit AddHandler.
void AddLocation(CListview& view) {
    RunFromView(view, [&view](ShellHost& frame) {
        return OnAddLocation(&frame.ownerWindow(), frame.state(), view.m_strDatabasePath,
                             frame.prompter(), frame.settings());
    });
}

} // namespace

// A new command that takes a CriteriaDialogFactory can be added with one FromView line. The
// single-file commands are registered directly, without RunFromView, so its refusal and its list
// rebuild do not apply to them here.
void RegisterAddCommands(ListviewCommandTable& table) {
    table.registerCommand(shell::cmd::kAddLocation, {AddLocation});
    table.registerCommand(shell::cmd::kAddSize, FromView(OnAddSize));
    table.registerCommand(shell::cmd::kAddTime, FromView(OnAddTime));
    table.registerCommand(shell::cmd::kAddType, FromView(OnAddType));
    table.registerCommand(shell::cmd::kAddContents, FromView(OnAddContents));
    table.registerCommand(shell::cmd::kAddAbilities, FromView(OnAddAbilities));
    table.registerCommand(shell::cmd::kAddAttributes, FromView(OnAddAttributes));
    table.registerCommand(shell::cmd::kAddCombination, FromView(OnAddCombination));
    table.registerCommand(shell::cmd::kAddAllFiles, FromView(OnAddAllFiles));
    table.registerCommand(shell::cmd::kAddSpecificFile, {RunAddSpecificFile});
    table.registerCommand(shell::cmd::kPasteFiles, {RunPasteFiles});
    // Both paste commands run the same function, so a change to it affects the two alike.
    table.registerCommand(shell::cmd::kPaste, {RunPasteFiles});
    table.registerDrop([](CListview& view, const std::vector<std::string>& paths) {
        RunAddDroppedFiles(view, paths, false);
    });
}

} // namespace filecontents
