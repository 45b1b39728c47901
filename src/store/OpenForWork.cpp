#include "store/OpenForWork.h"

#include "crypto/BroughtUp.h"
#include "crypto/KeyedSeal.h"
#include "crypto/PreparedCommit.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/OrderedPipeline.h"
#include "platform/SafeFile.h"
#include "session/PasswordCheck.h"
#include "store/BackupCopy.h"
#include "store/DatabaseAccess.h"
#include "ui/DamagedFile.h"
#include "ui/FailureText.h"
#include "ui/Prompter.h"

#include <chrono>
#include <ctime>
#include <exception>

namespace store {

namespace {

// Whether the decryption of the copy says nothing of its own: a missing file is then an error, as
// it is to the seal test, and nothing is told before the seal has been tested.
bool DecryptsQuietly(const OpenNeeds& needs) {
    const crypto::MissingInput missing = needs.copyEntryPoint.inputMissing;
    return missing == crypto::MissingInput::Throw || missing == crypto::MissingInput::WipeFlagThrow;
}

// The seal test and the plain copy at once: the seal is digested on a worker while the copy is
// decrypted and, where nothing else comes first, taken up by the caller, rather than one after
// the other. The outcome is the seal test's first, as if it had run alone: its error, or a broken
// seal (the copy dropped), before any error of the copy or of the caller's work.
std::optional<OpenStop> SealTestedCopy(OpenedDatabase& opened, const session::StoreContext& store,
                                       const OpenNeeds& needs) {
    platform::OrderedPipeline<std::string, std::string> sealer(
        [](std::string& path, const platform::StopFlag&) { return crypto::SealOfFile(path); },
        {.workers = 1, .maxInFlight = 1});
    sealer.feed(opened.path);
    sealer.close();
    std::exception_ptr copyError;
    try {
        opened.stored.emplace(opened.path, store.key,
                              crypto::CallFor(needs.copyEntryPoint, &store.prompter));
        if (needs.alongsideSeal && needs.companions.lists.empty()) {
            opened.alongsideSealRan = true;
            needs.alongsideSeal(opened);
        }
    } catch (const platform::FileError&) {
        copyError = std::current_exception();
    }
    std::optional<std::string> seal;
    while (!seal && !sealer.done())
        seal = sealer.take(std::chrono::milliseconds(100)); // rethrows the seal's error
    if (!seal) // the pool gave nothing back: tested here instead
        seal = crypto::SealOfFile(opened.path);
    if (*seal != opened.record->seal) {
        opened.stored.reset();
        return OpenStop::SealBroken;
    }
    if (copyError)
        std::rethrow_exception(copyError);
    return std::nullopt;
}

// The steps after the backup folder, in their order: why the open stops, or nothing with the
// database opened as needs asks. Throws platform::FileError.
std::optional<OpenStop> OpenSteps(OpenedDatabase& opened, const session::StoreContext& store,
                                  const OpenNeeds& needs) {
    // What a commit left pending leaves is what the seal test and the work must meet.
    crypto::CompletePendingCommit(opened.backupFolder);
    opened.record = crypto::FindDatabaseIndexRecord(opened.index, opened.path);
    if (!opened.record) {
        if (needs.record || needs.backupNumber)
            return OpenStop::NoRecord;
    } else {
        opened.backupNumber = opened.record->backupNumber();
        if (needs.backupNumber && !opened.backupNumber)
            return OpenStop::NoBackupNumber;
        if (needs.sealTest) {
            if (needs.copy != OpenNeeds::Copy::None && DecryptsQuietly(needs))
                return SealTestedCopy(opened, store, needs);
            if (crypto::SealOfFile(opened.path) != opened.record->seal)
                return OpenStop::SealBroken;
        }
    }
    if (needs.copy != OpenNeeds::Copy::None)
        opened.stored.emplace(opened.path, store.key,
                              crypto::CallFor(needs.copyEntryPoint, &store.prompter));
    return std::nullopt;
}

// A missing list is named by the open step, with its path, rather than by the decryption.
constexpr crypto::StoreCall kMissingListNamedHere{crypto::MissingInput::Silent, "", nullptr,
                                                  nullptr};

// The list at path (the companion, or its copy) decrypted and taken up: nothing, or the sentence
// that names why it could not be. The plain text lives only while the list takes it up.
std::optional<std::string> TakeCompanion(const session::StoreContext& store,
                                         const CompanionList& list, const std::string& path) {
    try {
        const crypto::DecryptedText text =
            crypto::DecryptToMemory(path, store.key, list.iv, kMissingListNamedHere);
        if (text.missing)
            return crypto::MissingFileMessage(crypto::kComponentDecryptFile.referenceCode, path);
        list.take(text.text, path);
        return std::nullopt;
    } catch (const ui::DamagedFile& error) {
        return error.what();
    } catch (const platform::FileError& error) {
        return ui::CouldntText("read", path, error.causeName());
    }
}

// The copy that may stand in for the list, read only once the list has failed.
std::optional<std::string> ProvedCopyOf(const OpenedDatabase& opened, const CompanionList& list,
                                        session::Settings* settings) {
    if (!settings)
        return std::nullopt;
    try {
        return ProvedCompanionCopy(crypto::ReadDatabaseIndex(opened.index), opened.path, list.path,
                                   ReadBackupCopySettings(*settings));
    } catch (const platform::FileError&) {
        return std::nullopt;
    }
}

// The list's proved copy when the list's bytes are not the copy's. The commit that wrote the list
// wrote its copy with it, byte for byte, so a list that differs from a proved copy (cut short, or
// replaced since) is not what was committed, even where it reads as a list. Nothing when they
// agree, when there is no proved copy, or when either can't be read: the list is then taken, or
// named, as it reads. The copy is proved (the database's copy read whole) only once they differ.
std::optional<std::string> ProvedCopyUnlike(const OpenedDatabase& opened, const CompanionList& list,
                                            session::Settings* settings) {
    if (!settings)
        return std::nullopt;
    try {
        const std::string indexText = crypto::ReadDatabaseIndex(opened.index);
        const BackupCopySettings copies = ReadBackupCopySettings(*settings);
        const std::optional<std::string> copy = CompanionCopyName(indexText, list.path, copies);
        if (!copy || platform::SameBytes(list.path, *copy))
            return std::nullopt;
        return ProvedCompanionCopy(indexText, opened.path, list.path, copies);
    } catch (const platform::FileError&) {
        return std::nullopt;
    }
}

// The warning that names a list and says its copy is compared in its place.
std::string ComparedInItsPlaceText(const std::string& failure, const std::string& copy) {
    return failure + "\n\nIts backup copy " + copy + " is compared in its place.";
}

// An empty list would report every item it holds as new, so a list that can't be taken as it is,
// or is not what its commit wrote, stands for nothing: its proved copy is taken in its place, or
// nothing is. The list and its copy are each proved on their own: where they differ and the copy
// does not read, the copy is the damaged one, and the list is taken as it reads.
void OpenCompanion(const OpenedDatabase& opened, const session::StoreContext& store,
                   const CompanionList& list, session::Settings* settings) {
    if (const std::optional<std::string> unlike = ProvedCopyUnlike(opened, list, settings)) {
        const std::optional<std::string> copyFailure = TakeCompanion(store, list, *unlike);
        if (!copyFailure) {
            store.prompter.warn(ComparedInItsPlaceText(ui::DamagedFileText(list.path), *unlike));
            return;
        }
        const std::optional<std::string> listFailure = TakeCompanion(store, list, list.path);
        store.prompter.warn(listFailure ? *listFailure : *copyFailure);
        if (listFailure)
            list.leftOut();
        return;
    }
    const std::optional<std::string> failure = TakeCompanion(store, list, list.path);
    if (!failure)
        return;
    if (const std::optional<std::string> copy = ProvedCopyOf(opened, list, settings);
        copy && !TakeCompanion(store, list, *copy)) {
        store.prompter.warn(ComparedInItsPlaceText(*failure, *copy));
        return;
    }
    store.prompter.warn(*failure);
    list.leftOut();
}

// The name of the backup copy of the file at path kept beside the database, whether or not one is
// there; nothing where no copy stands in.
std::optional<std::string> CopyNameOf(const OpenedDatabase& opened, const std::string& path,
                                      session::Settings* settings) {
    if (!settings)
        return std::nullopt;
    try {
        return CompanionCopyName(crypto::ReadDatabaseIndex(opened.index), path,
                                 ReadBackupCopySettings(*settings));
    } catch (const platform::FileError&) {
        return std::nullopt;
    }
}

// Why the stored file at path is not the one the seal names: nothing when it is; else the sentence
// that names it (missing, unreadable, or other bytes: damaged).
std::optional<std::string> SealFailure(const std::string& path, std::string_view seal) {
    try {
        if (crypto::SealOfFile(path) == seal)
            return std::nullopt;
        return ui::DamagedFileText(path);
    } catch (const platform::FileError& error) {
        if (error.cause() == platform::kCauseFileNotFound)
            return crypto::MissingFileMessage(crypto::kComponentDecryptFile.referenceCode, path);
        return ui::CouldntText("read", path, error.causeName());
    }
}

// What the seal beside the database ties its lists to.
struct ListsSeal {
    bool kept = false; // a seal was written for them: neither the seal file nor its copy is missing
    // The seal of each list's stored file, in the lists' order, where the seal file or its copy
    // holds for the database's commit; none where neither does.
    std::optional<std::vector<std::string>> seals;
};

// Whether the lists of a database may still be an earlier build's, written before lists were
// sealed: only until this build has brought the installation's files up. After that a lists' seal
// that is missing is damage; where that can't be told, too.
bool ListsMayBeUnsealed(const OpenedDatabase& opened, const session::StoreContext& store) {
    const std::optional<std::string> install = store.installFolder();
    const std::optional<std::string> schedule = store.scheduleFolder();
    return install && schedule &&
           crypto::BroughtUp({opened.backupFolder, *schedule, *install}).state ==
               crypto::BringUpState::NotYet;
}

// The seal file beside the database, or where it does not hold, its backup copy, each proved on
// its own: the one that fails is named, and so is a copy kept beside a seal file that holds when
// it does not hold itself. Neither there: until the bring-up, the lists were written before they
// were sealed, and are proved as they were then; after it, the seal file is named as missing and no
// list is taken.
ListsSeal ReadListsSeal(const OpenedDatabase& opened, const session::StoreContext& store,
                        const Companions& companions) {
    const std::string path = CompanionSealPath(opened.path);
    ListsSeal found;
    std::optional<std::string> failure; // the seal file's
    const auto holds = [&](const std::string& file) {
        try {
            const std::optional<crypto::SealFile> sealFile = crypto::ReadSealFile(file);
            if (!sealFile) {
                if (file == path)
                    failure = crypto::MissingFileMessage(
                        crypto::kComponentDecryptFile.referenceCode, path);
                return false;
            }
            found.kept = true;
            if (opened.record)
                found.seals = crypto::SealedListSeals(*sealFile, store.key, opened.record->seal,
                                                      companions.lists.size());
        } catch (const platform::FileError& error) {
            found.kept = true;
            if (file == path)
                failure = ui::CouldntText("read", path, error.causeName());
            return false;
        }
        if (!found.seals && file == path)
            failure = ui::DamagedFileText(path);
        return found.seals.has_value();
    };
    const std::optional<std::string> copy = CopyNameOf(opened, path, companions.copies);
    if (holds(path)) {
        if (copy && companions.copies && ReadBackupCopySettings(*companions.copies).keepCopies &&
            platform::TryStat(*copy)) {
            const ListsSeal sealed = found;
            if (!holds(*copy))
                store.prompter.warn(ui::DamagedFileText(*copy));
            found = sealed;
        }
        return found;
    }
    if (copy && holds(*copy)) {
        store.prompter.warn(ComparedInItsPlaceText(*failure, *copy));
        return found;
    }
    if (!found.kept && !ListsMayBeUnsealed(opened, store))
        found.kept = true;
    if (found.kept)
        store.prompter.warn(*failure);
    return found;
}

// The list at path (the companion, or its copy) taken only where its stored bytes are those the
// seal ties to the database: nothing, or the sentence that names why it was not.
std::optional<std::string> TakeSealedCompanion(const session::StoreContext& store,
                                               const CompanionList& list, const std::string& path,
                                               std::string_view seal) {
    if (std::optional<std::string> failure = SealFailure(path, seal))
        return failure;
    return TakeCompanion(store, list, path);
}

// A sealed list is taken as the seal names it, or its copy where that is what the seal names: one
// put back from an earlier commit, whatever it reads as, is not this database's, and is named as
// damaged with its copy. Where the list is taken, a copy kept with it that is not its bytes is
// named too.
void OpenSealedCompanion(const OpenedDatabase& opened, const session::StoreContext& store,
                         const CompanionList& list, session::Settings* settings,
                         std::string_view seal) {
    const std::optional<std::string> failure = TakeSealedCompanion(store, list, list.path, seal);
    if (!failure) {
        if (!settings || !ReadBackupCopySettings(*settings).keepCopies)
            return;
        const std::optional<std::string> copy = CopyNameOf(opened, list.path, settings);
        if (copy && platform::TryStat(*copy))
            if (std::optional<std::string> copyFailure = SealFailure(*copy, seal))
                store.prompter.warn(*copyFailure);
        return;
    }
    const std::optional<std::string> copy = CopyNameOf(opened, list.path, settings);
    if (copy && !TakeSealedCompanion(store, list, *copy, seal)) {
        store.prompter.warn(ComparedInItsPlaceText(*failure, *copy));
        return;
    }
    store.prompter.warn(*failure);
    list.leftOut();
}

void OpenCompanions(const OpenedDatabase& opened, const session::StoreContext& store,
                    const Companions& companions) {
    if (companions.lists.empty())
        return;
    const ListsSeal seal = ReadListsSeal(opened, store, companions);
    for (size_t i = 0; i < companions.lists.size(); ++i) {
        const CompanionList& list = companions.lists[i];
        if (!seal.kept)
            OpenCompanion(opened, store, list, companions.copies);
        else if (seal.seals)
            OpenSealedCompanion(opened, store, list, companions.copies, (*seal.seals)[i]);
        else
            list.leftOut();
    }
}

} // namespace

std::optional<OpenedDatabase> OpenForWork(const session::StoreContext& store,
                                          const std::string& path, const OpenNeeds& needs,
                                          const OpenStopTeller& tell) {
    const std::optional<std::string> folder =
        needs.backupFolder ? needs.backupFolder : store.backupFolder();
    if (!folder)
        return std::nullopt;
    std::optional<OpenedDatabase> opened(
        std::in_place,
        OpenedDatabase{path, *folder, IndexAccess(*folder, store, needs.indexEntryPoint),
                       std::nullopt, std::nullopt, std::nullopt});
    std::optional<OpenStop> stop;
    try {
        stop = OpenSteps(*opened, store, needs);
    } catch (const platform::FileError& error) {
        opened.reset(); // a plain copy made so far is wiped
        if (tell)
            tell(OpenStop::FileError, &error);
        return std::nullopt;
    } catch (const ui::DamagedFile& damaged) {
        // The journal of a commit still pending is the caller's to name, as any damaged file;
        // otherwise only the record lookup throws it, before anything is opened.
        if (damaged.path() != opened->index.indexPath)
            throw;
        if (needs.offerIndexRepair)
            session::OfferDatabaseIndexRepair(damaged.path(), store.key, store.indexIv,
                                              store.prompter, std::time(nullptr));
        stop = OpenStop::IndexDamaged;
    }
    if (stop) {
        opened.reset();
        if (tell)
            tell(*stop, nullptr);
        return std::nullopt;
    }
    OpenCompanions(*opened, store, needs.companions);
    return opened;
}

} // namespace store
