#include "database/UnfinishedCreation.h"

#include "crypto/DatabaseIndex.h"
#include "database/DeleteDatabase.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"
#include "session/DatabaseKind.h"
#include "session/StoreContext.h"
#include "store/BackupCopy.h"
#include "store/DatabaseAccess.h"
#include "ui/Prompter.h"

#include <optional>
#include <set>

namespace database {

namespace {

// The file of the first component, which the create command makes empty with the record.
bool FirstComponentLiesEmpty(const std::string& path) {
    const std::string file =
        path + std::string(session::KindRow(session::Kind::CompleteSystem).components[0].letter);
    const std::optional<platform::FileFacts> facts = platform::TryStat(file);
    return facts && facts->isRegular() && facts->size == 0;
}

// The files the finished components of the complete system at path stored, by device and
// inode: those of each component whose record follows its own, as its creation noted them.
std::set<platform::FileId> StoredByFinishedComponents(std::string_view indexText,
                                                      const std::string& path,
                                                      const store::BackupCopySettings& copies) {
    std::set<platform::FileId> stored;
    const std::vector<std::string> records = FindDatabaseParts(indexText, path).records;
    for (size_t i = 1; i < records.size(); ++i) {
        const std::optional<crypto::DatabaseIndexRecord> record =
            crypto::ParseDatabaseIndexRecord(records[i]);
        const std::optional<session::Kind> kind =
            record ? session::KindOfIndexField(record->kind) : std::nullopt;
        if (!kind)
            continue;
        const std::string file = session::ComponentPath(path, *kind);
        std::vector<std::string> files;
        for (const std::string& suffix : session::ComponentSuffixes(session::ComponentOf(*kind)))
            files.push_back(path + suffix);
        if (std::optional<std::string> seal = session::CompanionSealPath(*kind, file))
            files.push_back(std::move(*seal));
        for (const std::string& named : std::vector<std::string>(files))
            if (std::optional<std::string> copy = store::BackupCopyName(named, copies))
                files.push_back(std::move(*copy));
        for (const std::string& named : files)
            if (const std::optional<platform::FileFacts> facts = platform::TryStat(named))
                stored.insert({facts->device, facts->inode});
    }
    return stored;
}

} // namespace

std::vector<std::string> UnfinishedCompleteSystems(std::string_view indexText) {
    const size_t componentCount = session::KindRow(session::Kind::CompleteSystem).components.size();
    std::vector<std::string> found;
    for (const std::string_view line : platform::SplitLines(indexText)) {
        const std::optional<crypto::DatabaseIndexRecord> record =
            crypto::ParseDatabaseIndexRecord(line);
        // Only a record with a backup number heads a complete system.
        if (!record || crypto::IsKindLetter(record->kind))
            continue;
        // Its components' records follow it: read from its own line, they are found at once.
        const std::string_view fromRecord =
            indexText.substr(static_cast<size_t>(line.data() - indexText.data()));
        const size_t components = FindDatabaseParts(fromRecord, record->path).records.size() - 1;
        if (components < componentCount &&
            (components > 0 || FirstComponentLiesEmpty(record->path)))
            found.push_back(record->path);
    }
    return found;
}

std::string UnfinishedCreationQuestion(const std::string& path) {
    return "The creation of the complete system database " + path +
           " did not finish: only some of its parts were stored, and it can't be checked.\n\n"
           "Do you want to remove it, with everything that was stored of it?";
}

void OfferToRemoveUnfinishedCreations(const crypto::DatabaseIndexAccess& index,
                                      const session::StoreContext& store,
                                      session::Settings& settings) {
    std::string indexText;
    try {
        indexText = crypto::ReadDatabaseIndex(index);
    } catch (const platform::FileError&) {
        return;
    }
    // Nothing is removed on the word of an index that does not read whole.
    if (!crypto::DatabaseIndexReadsWhole(indexText))
        return;
    if (const std::optional<std::string> backupFolder = store.backupFolder())
        RemoveCreationLeftBehind(*backupFolder, indexText);
    const store::BackupCopySettings copies = store::ReadBackupCopySettings(settings);
    for (const std::string& path : UnfinishedCompleteSystems(indexText))
        if (store.prompter.askYesNo(UnfinishedCreationQuestion(path), ui::Icon::Warning) ==
                ui::Answer::Yes &&
            // Only what the creation made goes, as its own clean-up would have it.
            CleanUpCreation(path, session::Kind::CompleteSystem, store, settings,
                            MadeByCreation(StoredByFinishedComponents(indexText, path, copies))))
            // The run that was cut short may have left the temporaries of its replaces beside the
            // database's files; nothing of ours is being written at start-up.
            platform::RemoveTemporariesIn(std::string(platform::DirName(path)));
}

} // namespace database
