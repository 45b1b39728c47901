#include "database/FilledCreation.h"

#include "database/DeleteDatabase.h"
#include "platform/FileError.h"
#include "session/StoreContext.h"
#include "ui/Progress.h"
#include "ui/Prompter.h"

#include <optional>

namespace database {

CreationResult RunFilledCreation(const std::string& path, session::Kind kind,
                                 const session::StoreContext& store, session::Settings& settings,
                                 ui::Progress& progress, const FilledCreation& creation) {
    // Whatever way the creation ends short, the plain copies go first, then every file made.
    const auto endShort = [&](CreationResult result) {
        if (creation.dropPlainCopies)
            creation.dropPlainCopies();
        CleanUpCreation(path, kind, store, settings);
        progress.finish();
        return result;
    };
    const std::optional<CreationCommitPlace> target = CreationCommitPlaceOf(store, settings);
    if (!target)
        return endShort(CreationResult::Failed);
    try {
        if (!creation.fill(*target))
            return endShort(CreationResult::Cancelled);
    } catch (const platform::FileError& error) {
        store.prompter.error(error.what());
        return endShort(CreationResult::Failed);
    }
    ShowCreationComplete(progress, creation.completeFields, 0);
    AwaitCreationOk(progress);
    return CreationResult::Created;
}

} // namespace database
