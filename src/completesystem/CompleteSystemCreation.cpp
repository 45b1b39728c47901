#include "completesystem/CompleteSystemCreation.h"

#include "crypto/PlainCopy.h"
#include "crypto/StorePaths.h"
#include "database/DeleteDatabase.h"
#include "platform/FileError.h"
#include "platform/SafeFile.h"
#include "session/DatabaseKind.h"
#include "session/StoreContext.h"
#include "store/BackupCopy.h"
#include "store/DatabaseAccess.h"
#include "store/StoredDatabase.h"
#include "ui/Progress.h"
#include "ui/Prompter.h"

#include <stdexcept>

namespace completesystem {

namespace ids = ui::progress_ids;

namespace {

// Every component's files, and their backup copies' names where copies are kept, made empty
// before the first walk: the walks then see them as the files they will be, and leave them out
// as files the creation holds. Each is new (O_EXCL): a file already there is not this database's.
void MakeEmptyComponentFiles(const std::string& path, const store::BackupCopySettings& copies) {
    for (const std::string& file : session::ComponentPaths(path)) {
        platform::CreateExclusive(file);
        if (copies.keepCopies)
            if (const std::optional<std::string> copy = store::BackupCopyName(file, copies))
                platform::AtomicReplaceContents(*copy, "");
    }
}

// The file of the complete system's component of a kind.
std::string ComponentFile(const std::string& path, session::Kind kind) {
    for (const session::Component& part :
         session::KindRow(session::Kind::CompleteSystem).components)
        if (part.kind == kind)
            return path + std::string(part.letter);
    throw std::logic_error("the complete system has no component of the kind");
}

} // namespace

database::CreationResult CreateCompleteSystemDatabase(const std::string& path,
                                                      const CompleteCreationContext& context) {
    const session::StoreContext& store = context.store;
    const auto endShort = [&](database::CreationResult result) {
        database::CleanUpCreation(path, session::Kind::CompleteSystem, store, context.settings);
        return result;
    };
    std::optional<CreationChoices> choices;
    try {
        MakeEmptyComponentFiles(path, store::ReadBackupCopySettings(context.settings));
        choices = context.choose();
    } catch (const platform::FileError& error) {
        store.prompter.error(error.what());
        return endShort(database::CreationResult::Failed);
    }
    if (!choices)
        return endShort(database::CreationResult::Cancelled);
    context.showWindow();

    session::ComponentCancelState cancel;
    std::optional<store::StoredDatabase> registryStore;
    // One component through its kind's slot: false when it ended the creation (it has cleaned up
    // and closed the window; the driver's own clean-up then finds nothing left).
    const auto runComponent = [&](session::Kind kind) {
        const session::KindEntryPoints::ComponentStep& slot =
            context.kinds.of(kind).componentCreate;
        // The complete system's create is offered only once every component's slot is filled.
        if (!slot)
            return false;
        slot(session::ComponentContext{.completeSystemPath = path,
                                       .progress = context.progress,
                                       .cancel = cancel,
                                       .registryStore = registryStore ? &*registryStore : nullptr,
                                       .fileBackupChoice = choices->backupChoice,
                                       .preScanFiles = choices->preScanFiles,
                                       .preScanBytes = choices->preScanBytes,
                                       .preScanRecord = choices->preScanRecord});
        return !cancel.creationCancelled;
    };
    const auto fill = [&](const database::CreationCommitPlace& target) {
        using session::Kind;
        for (const Kind kind : {Kind::FileContents, Kind::DirectoryStructure, Kind::Permissions})
            if (!runComponent(kind))
                return false;
        // The registry component fills a store opened here on an empty plain copy, and finishes
        // it with its record.
        const std::string registryFile = ComponentFile(path, Kind::Registry);
        registryStore.emplace(
            registryFile,
            crypto::PlainCopy::Create(crypto::DatabaseWorkingCopyName(registryFile), 0), store.key);
        registryStore->encryptAsAppended(target.copies);
        const bool registered = runComponent(Kind::Registry);
        registryStore.reset();
        if (!registered)
            return false;
        // The services component runs to its end once it starts: Cancel can do nothing there.
        context.progress.enableCancel(false);
        return runComponent(Kind::Services);
    };
    return database::RunFilledCreation(
        path, session::Kind::CompleteSystem, store, context.settings, context.progress,
        {.fill = fill,
         .dropPlainCopies = [&] { registryStore.reset(); },
         .completeFields = {ids::kRegistryComponentKey, ids::kRegistryComponentSubkey,
                            ids::kRegistryComponentTotal},
         .completeMark = ids::kRegistryMark});
}

} // namespace completesystem
