#include "frames/FilledCreation.h"

#include "crypto/EncryptedFile.h"
#include "database/DeleteDatabase.h"
#include "frames/CheckFrame.h"
#include "frames/ComponentFile.h"
#include "frames/NameTaken.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/SafeFile.h"
#include "session/StoreContext.h"
#include "store/ListingFailed.h"
#include "store/StoredDatabase.h"
#include "ui/FailureText.h"
#include "ui/Progress.h"
#include "ui/Prompter.h"

#include <cerrno>
#include <optional>
#include <unistd.h>

namespace frames {

namespace {

// The names that follow the path: a database's companions, or a component's file and then its
// companions.
std::vector<std::string> TargetSuffixes(const CreationTarget& target) {
    if (target.component())
        return session::ComponentSuffixes(session::ComponentOf(target.kind));
    return session::DatabaseSuffixes(target.kind);
}

// An empty file at path, made in place (O_EXCL, no symlink followed) so that a run cut short
// leaves it as the mark of an unfinished creation. One already there is taken only when it is an
// empty regular file: what the create command or the complete system's driver made before. The
// commit's replace keeps the mode of the file it replaces, so one that is not ours already is made
// anew. Any other file is not this database's, and the creation stops on it.
void MakeEmptyFile(const std::string& path) {
    try {
        platform::CreateExclusive(path);
        return;
    } catch (const platform::FileError& error) {
        if (error.osError() != EEXIST)
            throw;
    }
    const std::optional<platform::FileFacts> facts = platform::TryStat(path);
    if (!facts || !facts->isRegular() || facts->size != 0)
        throw NameTaken(path);
    if ((facts->mode & 07777) == 0600 && facts->uid == ::geteuid() && facts->gid == ::getegid())
        return;
    try {
        platform::CreateExclusive(path, /*removeStale=*/true);
    } catch (const platform::FileError& error) {
        if (error.osError() == EEXIST) // something else took the name meanwhile
            throw NameTaken(path);
        throw;
    }
}

// Each of files followed by its backup copy's name, where copies are kept.
std::vector<std::string> WithBackupCopies(const std::vector<std::string>& files,
                                          const store::BackupCopySettings& copies) {
    std::vector<std::string> named;
    for (const std::string& file : files) {
        named.push_back(file);
        if (copies.keepCopies)
            if (std::optional<std::string> copy = store::BackupCopyName(file, copies))
                named.push_back(std::move(*copy));
    }
    return named;
}

// The file the creation of target fills, its companions and the seal its commit writes for them.
std::vector<std::string> TargetFiles(const CreationTarget& target) {
    std::vector<std::string> files{target.file()};
    for (std::string& list : target.companions())
        files.push_back(std::move(list));
    if (std::optional<std::string> seal = session::CompanionSealPath(target.kind, target.file()))
        files.push_back(std::move(*seal));
    return files;
}

// Every file the creation will write exists before its fill, empty, so that a walk lists each as
// the file a later check finds, with the mode its commit keeps.
void MakeTargetFiles(const CreationTarget& target, const store::BackupCopySettings& copies) {
    MakeEmptyTargetFiles(TargetFiles(target), copies);
}

// Whether a file found at one of the names of the database of target is one its creation made.
database::MadeFile MadeByCreation(const CreationTarget& target) {
    static const std::set<platform::FileId> none;
    return database::MadeByCreation(target.components ? target.components->stored : none);
}

} // namespace

void MakeEmptyTargetFiles(const std::vector<std::string>& files,
                          const store::BackupCopySettings& copies) {
    for (const std::string& file : WithBackupCopies(files, copies))
        MakeEmptyFile(file);
}

namespace {

// The fill of a creation whose stored files the run holds (in database and companions, so that
// they go before a clean-up): made, opened, filled, and committed with their copies.
CreationResult FillAndCommit(const CreationTarget& target, const CreationCommitPlace& place,
                             const session::StoreContext& store, ui::Progress& progress,
                             const FilledCreation& creation,
                             std::optional<store::StoredDatabase>& database,
                             std::vector<store::StoredDatabase>& companions) {
    MakeTargetFiles(target, place.copies);
    const crypto::StoreCall call = crypto::CallFor(crypto::kComponentDecryptFile, &store.prompter);
    database.emplace(target.file(), store.key, call);
    // A creation only appends until its commit: no plain copy need hold the lines.
    database->encryptAsAppendedAlone(place.copies);
    for (const std::string& list : target.companions())
        companions.emplace_back(list, store.indexIv, store.key, call);
    CreationFiles files{*database, companions};
    if (!creation.fill(files))
        return CreationResult::Cancelled;
    // A component of a complete system commits at its place in the order, once no walk goes on
    // beside it, or not at all.
    if (target.component() && !session::TakeTurn(*target.run))
        return CreationResult::Cancelled;
    if (creation.end.statusId != 0)
        progress.setText(creation.end.statusId, std::string(kCreationCompletingText));
    progress.pump();
    std::vector<store::StoredDatabase*> beside;
    for (store::StoredDatabase& list : companions)
        beside.push_back(&list);
    if (target.component()) {
        FinishComponentFile(*database, session::ComponentOf(target.kind), place.index, place.copies,
                            beside);
    } else {
        store::StoredDatabase::CommitExtras extras;
        extras.companions = beside;
        database->commit(place.index, place.copies, extras);
    }
    return CreationResult::Created;
}

} // namespace

CreationTarget CreationTarget::Database(std::string path, session::Kind kind) {
    return {.path = std::move(path), .kind = kind};
}

CreationTarget CreationTarget::Component(const session::ComponentContext& run, session::Kind kind) {
    return {.path = run.completeSystemPath, .kind = kind, .run = &run.cancel};
}

CreationTarget CreationTarget::CompleteSystem(std::string path,
                                              const session::ComponentCancelState& components) {
    return {
        .path = std::move(path), .kind = session::Kind::CompleteSystem, .components = &components};
}

std::string CreationTarget::file() const {
    return path + TargetSuffixes(*this).front();
}

std::vector<std::string> CreationTarget::companions() const {
    std::vector<std::string> lists;
    const std::vector<std::string> suffixes = TargetSuffixes(*this);
    for (auto suffix = suffixes.begin() + 1; suffix != suffixes.end(); ++suffix)
        lists.push_back(path + *suffix);
    return lists;
}

CreationResult RunFilledCreation(const CreationTarget& target, const session::StoreContext& store,
                                 session::Settings& settings, ui::Progress& progress,
                                 const FilledCreation& creation) {
    std::optional<store::StoredDatabase> database;
    std::vector<store::StoredDatabase> companions;
    // Whatever way the creation ends short, the plain copies go first, then every file made.
    const auto endShort = [&](CreationResult result) {
        database.reset();
        companions.clear();
        EndCreationShort(target, store, settings);
        if (!target.component())
            progress.finish();
        return result;
    };
    const std::optional<CreationCommitPlace> place = CreationCommitPlaceOf(store, settings);
    if (!place)
        return endShort(CreationResult::Failed);
    progress.enableProceed(false);
    try {
        const CreationResult filled =
            creation.storeItself
                ? creation.storeItself(*place)
                : FillAndCommit(target, *place, store, progress, creation, database, companions);
        if (filled != CreationResult::Created)
            return endShort(filled);
        if (target.component())
            NoteComponentFiles(*target.run, WithBackupCopies(TargetFiles(target), place->copies));
    } catch (const platform::FileError& error) {
        store.prompter.error(error.what());
        return endShort(CreationResult::Failed);
    } catch (const store::ListingFailed& error) {
        store.prompter.error(ui::CouldntText("create", target.path, error.what()));
        return endShort(CreationResult::Failed);
    }
    const CreationEnd& end = creation.end;
    if (end.barId != 0)
        progress.setBarPosition(end.barId, ui::kProgressUpper);
    if (!end.completeFields.empty())
        ShowCreationComplete(progress, end.completeFields, end.statusId, end.markId);
    if (!target.component())
        AwaitCreationOk(progress);
    return CreationResult::Created;
}

bool ReadCreationMachine(const CreationTarget& target, const session::StoreContext& store,
                         session::Settings& settings, const std::function<void()>& read) {
    if (ReadCheckMachine(store, read))
        return true;
    // Without what it records there is nothing to fill.
    EndCreationShort(target, store, settings);
    return false;
}

void EndCreationShort(const CreationTarget& target, const session::StoreContext& store,
                      session::Settings& settings) {
    if (target.component())
        target.run->creationCancelled = true;
    else
        database::CleanUpCreation(target.path, target.kind, store, settings,
                                  MadeByCreation(target));
}

void NoteComponentFiles(session::ComponentCancelState& run, const std::vector<std::string>& files) {
    for (const std::string& file : files)
        if (const std::optional<platform::FileFacts> facts = platform::TryStat(file))
            run.stored.insert({facts->device, facts->inode});
}

} // namespace frames
