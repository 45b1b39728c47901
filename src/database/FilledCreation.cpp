/*
 * Runs the creation of a database that is filled by a walk, from the choice of the commit place to
 * the final tick or the removal of what was made. The kind supplies its walk and its window
 * details in a FilledCreation, and its fill can open the database through OpenFilledDatabase.
 * Every result other than Created leaves through one lambda, which keeps the order of the closing
 * steps the same.
 */
#include "database/FilledCreation.h"

#include "crypto/EncryptedFile.h"
#include "database/DeleteDatabase.h"
#include "platform/FileError.h"
#include "session/StoreContext.h"
#include "store/ListingFailed.h"
#include "store/StoredDatabase.h"
#include "ui/FailureText.h"
#include "ui/Progress.h"
#include "ui/Prompter.h"

#include <optional>

namespace database {

// The returned reference points into the caller's slot, so it holds until the slot is reset or
// filled again; emplace destroys any database the slot held before.
store::StoredDatabase& OpenFilledDatabase(std::optional<store::StoredDatabase>& slot,
                                          const std::string& path,
                                          const session::StoreContext& store,
                                          ui::Progress& progress,
                                          const store::BackupCopySettings& copies) {
    slot.emplace(path, store.key, crypto::CallFor(crypto::kComponentDecryptFile, &store.prompter));
    // A creation only appends until its commit: no plain copy need hold the lines.
    slot->encryptAsAppendedAlone(copies);
    progress.enableProceed(false);
    return *slot;
}

CreationResult RunFilledCreation(const std::string& path, session::Kind kind,
                                 const session::StoreContext& store, session::Settings& settings,
                                 ui::Progress& progress, const FilledCreation& creation) {
    // Whatever way the creation ends short, the plain copies go first, then every file made.
    const auto endShort = [&](CreationResult result) {
        // A kind without plain copies leaves this function empty, and calling an empty
        // std::function throws.
        if (creation.dropPlainCopies)
            creation.dropPlainCopies();
        CleanUpCreation(path, kind, store, settings);
        progress.finish();
        return result;
    };
    // The commit place is settled before the walk, so a missing one ends the creation before any
    // time is spent filling.
    const std::optional<CreationCommitPlace> target = CreationCommitPlaceOf(store, settings);
    if (!target)
        return endShort(CreationResult::Failed);
    try {
        if (!creation.fill(*target))
            return endShort(CreationResult::Cancelled);
    } catch (const platform::FileError& error) {
        store.prompter.error(error.what());
        return endShort(CreationResult::Failed);
    } catch (const store::ListingFailed& error) {
        // A ListingFailed text is only the cause, so the action and path are put around it; a
        // FileError text is shown as it stands.
        store.prompter.error(ui::CouldntText("create", path, error.what()));
        return endShort(CreationResult::Failed);
    }
    ShowCreationComplete(progress, creation.completeFields, 0, creation.completeMark.value_or(0));
    if (creation.awaitOk)
        AwaitCreationOk(progress);
    return CreationResult::Created;
}

} // namespace database
