#include "completesystem/CompleteSystemCreation.h"

#include "completesystem/ComponentsBeside.h"
#include "platform/FileError.h"
#include "session/DatabaseKind.h"
#include "session/StoreContext.h"
#include "store/BackupCopy.h"
#include "store/DatabaseAccess.h"
#include "ui/Progress.h"
#include "ui/Prompter.h"

namespace completesystem {

namespace ids = ui::progress_ids;

frames::CreationResult CreateCompleteSystemDatabase(const std::string& path,
                                                    const CompleteCreationContext& context) {
    const session::StoreContext& store = context.store;
    session::ComponentCancelState cancel;
    const frames::CreationTarget target = frames::CreationTarget::CompleteSystem(path, cancel);
    const auto endShort = [&](frames::CreationResult result) {
        frames::EndCreationShort(target, store, context.settings);
        return result;
    };
    std::optional<CreationChoices> choices;
    try {
        // Every file of the database is made before the first walk: the walks then list them as
        // the files they will be, and the file contents' add leaves them out as files whose
        // content the creation still writes. Its own file is the create command's.
        std::vector<std::string> files{path};
        for (std::string& component : session::ComponentPaths(path))
            files.push_back(std::move(component));
        frames::MakeEmptyTargetFiles(files, store::ReadBackupCopySettings(context.settings));
        choices = context.choose();
    } catch (const platform::FileError& error) {
        store.prompter.error(error.what());
        return endShort(frames::CreationResult::Failed);
    }
    if (!choices)
        return endShort(frames::CreationResult::Cancelled);
    context.showWindow();

    // One component through its kind's slot, in the window and cancel state given (a held one
    // beside the first): false when it ended the creation, which the driver then removes whole.
    const auto runComponent = [&](session::Kind kind, ui::Progress& progress,
                                  session::ComponentCancelState& run, ui::Prompter* prompter) {
        const session::KindEntryPoints::ComponentStep& slot =
            context.kinds.of(kind).componentCreate;
        // The complete system's create is offered only once every component's slot is filled.
        if (!slot)
            return false;
        slot(session::ComponentContext{.completeSystemPath = path,
                                       .progress = progress,
                                       .cancel = run,
                                       .fileBackupChoice = choices->backupChoice,
                                       .preScanFiles = choices->preScanFiles,
                                       .preScanBytes = choices->preScanBytes,
                                       .preScanRecord = choices->preScanRecord,
                                       .prompter = prompter});
        return !run.creationCancelled;
    };
    // One component in the window and cancel state given; false once it ended the creation.
    const auto runInTurn = [&](const session::Component& component, ui::Progress& progress,
                               session::ComponentCancelState& run, ui::Prompter* prompter) {
        if (component.runsToItsEnd)
            progress.enableCancel(false);
        return runComponent(component.kind, progress, run, prompter);
    };
    const auto components = [&](const frames::CreationCommitPlace&) {
        std::vector<session::Kind> besideKinds;
        for (const session::Component& component : session::kCompleteSystemComponents)
            if (component.runsBeside)
                besideKinds.push_back(component.kind);
        ComponentsBeside beside(besideKinds, [&](session::Kind kind, ui::HeldWindow& held,
                                                 session::ComponentCancelState& run) {
            runInTurn(session::ComponentOf(kind), held, run, &held);
        });
        // The first walks its drives once its backup store is made; the others walk beside it.
        cancel.filesMade = [&beside] { beside.start(); };
        cancel.turn = beside.driverTurn(context.progress);
        // Neither outlives those beside.
        const struct Unhook {
            session::ComponentCancelState& run;
            ~Unhook() {
                run.turn = {};
                run.filesMade = {};
            }
        } unhook{cancel};
        if (!runInTurn(session::kCompleteSystemComponents.front(), context.progress, cancel,
                       nullptr))
            return frames::CreationResult::Cancelled;
        beside.handOn(context.progress, store.prompter, cancel);
        return cancel.creationCancelled ? frames::CreationResult::Cancelled
                                        : frames::CreationResult::Created;
    };
    // The components store themselves; the registry section shows the end of the whole.
    return frames::RunFilledCreation(
        target, store, context.settings, context.progress,
        {.storeItself = components,
         .end = {.completeFields = {ids::kRegistryComponentKey, ids::kRegistryComponentSubkey,
                                    ids::kRegistryComponentTotal},
                 .markId = ids::kRegistryMark}});
}

} // namespace completesystem
