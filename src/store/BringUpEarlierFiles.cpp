/*
 * Prepares seals for the backup stores and for the lists beside each database in one
 * PreparedCommit, which a single commit() at the end writes together with the mark.
 * BringUpEarlierFilesOnce lets that run happen only when BroughtUp reports neither damage nor
 * completion, then shows the returned sentences as warnings and the exceptions as errors. A store
 * that cannot be read or proved costs no more than its own seal, while an exception from any later
 * step leaves before commit() finishes, so the next start can begin again.
 */
#include "store/BringUpEarlierFiles.h"

#include "crypto/BackupStore.h"
#include "crypto/BroughtUp.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "crypto/KeyedSeal.h"
#include "crypto/PasswordChange.h"
#include "crypto/PasswordProof.h"
#include "crypto/PreparedCommit.h"
#include "platform/FileError.h"
#include "platform/Numbers.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"
#include "session/PasswordChangeKinds.h"
#include "session/PasswordCheck.h"
#include "ui/DamagedFile.h"
#include "ui/FailureText.h"
#include "ui/Prompter.h"

#include <optional>

namespace store {

namespace {

// The lists an earlier build kept beside each database without their seal: sealed as they stand,
// tied to the database's commit as its record seals it, so that from now on a list put back from
// another commit is named. A database whose lists are not all there is left as it is: the open
// step names the seal that is missing.
void SealEarlierLists(const crypto::InstallationPaths& folders, const crypto::FileKey& key,
                      crypto::PreparedCommit& commit) {
    crypto::PasswordChangeSetup kinds;
    session::FillPasswordChangeKinds(kinds);
    // The lines and views below point into this string, so it has to outlive the loop.
    const std::string index =
        crypto::DecryptToMemory(
            crypto::DatabaseIndexPath(folders), key, crypto::IndexIv(),
            crypto::StoreCall{crypto::MissingInput::Silent, {}, nullptr, nullptr})
            .text;
    for (const std::string_view line : platform::SplitLines(index)) {
        // A line that does not parse is passed over, so one spoilt record does not keep the other
        // databases' lists from being sealed.
        const std::optional<crypto::DatabaseIndexRecord> record =
            crypto::ParseDatabaseIndexRecord(line);
        if (!record)
            continue;
        for (const crypto::CompanionFiles& files : kinds.companions) {
            if (files.sealSuffix.empty() || !record->kind.starts_with(files.indexLetter))
                continue;
            const std::string sealPath = record->path + files.sealSuffix;
            // Only the file's presence is tested. A seal already there is kept whatever it holds:
            // writing a new one would vouch for lists that may have changed since it was made.
            if (platform::TryStat(sealPath))
                continue;
            // Gathered in the order of files.suffixes, the order in which CompanionSealFile
            // receives them.
            std::vector<std::string> listSeals;
            for (const std::string& suffix : files.suffixes) {
                const std::string list = crypto::CompanionPath(record->path, files, suffix);
                // Stopping early leaves listSeals shorter than suffixes, which the count below
                // turns into no seal at all: with three suffixes and the second list missing, one
                // seal is gathered, 1 is not 3, and nothing is prepared.
                if (!platform::TryStat(list))
                    break;
                listSeals.push_back(crypto::SealOfFile(list));
            }
            if (listSeals.size() == files.suffixes.size())
                crypto::PrepareSealFile(
                    sealPath, crypto::CompanionSealFile(key, record->seal, listSeals), commit);
        }
    }
}

} // namespace

std::vector<std::string> BringUpEarlierFiles(const crypto::InstallationPaths& folders,
                                             const crypto::FileKey& key) {
    std::vector<std::string> named;
    crypto::PreparedCommit commit(folders.backupFolder);
    for (const int64_t number : crypto::BackupStoreNumbers(folders.backupFolder)) {
        const crypto::BackupStore store = crypto::BackupStoreOf(folders.backupFolder, number);
        // The try stands inside the loop so that a fault ends the work on this store alone; its
        // sentence is kept and the next number is taken up.
        try {
            crypto::BringUpBackupStore(store, key, commit);
        } catch (const ui::DamagedFile& damaged) {
            named.push_back(std::string(damaged.what()) + "\n" + kLeftUnsealedText);
        } catch (const platform::FileError& error) {
            named.push_back(ui::CouldntText("read", error.path(), error.causeName()) + "\n" +
                            kLeftUnsealedText);
        }
    }
    // From here on no exception is caught in this function: one thrown by the lists, the proof or
    // the mark skips commit(), and the store seals prepared above are not committed either.
    SealEarlierLists(folders, key, commit);
    // KeepPasswordProof is not handed the commit. It runs before the mark is prepared, so a proof
    // that cannot be written leaves the bring-up still to run.
    session::KeepPasswordProof(crypto::DatabaseIndexPath(folders), key);
    crypto::MarkBroughtUp(folders, commit);
    commit.commit();
    return named;
}

std::string BringUpWitnessLostText(const std::string& path) {
    return "The file " + path +
           " is missing or damaged: it tells that Darirudizi has brought up the files of an "
           "earlier version here. Nothing is brought up again, and a backup seal, password proof "
           "or lists' seal that is missing stays damage.";
}

void BringUpEarlierFilesOnce(const crypto::InstallationPaths& folders, const crypto::FileKey& key,
                             ui::Prompter& prompter) {
    const crypto::BringUp state = crypto::BroughtUp(folders);
    // Has to return before any sealing: a second run would give a fresh seal to a store or list
    // whose seal was lost after the first, and that damage would no longer show.
    if (state.state == crypto::BringUpState::Damaged) {
        prompter.error(BringUpWitnessLostText(state.damagedPath));
        return;
    }
    if (state.state == crypto::BringUpState::Done)
        return;
    try {
        // The whole call, commit included, is evaluated before the first warning. If it throws,
        // the sentences gathered so far are not shown, only the error below.
        for (const std::string& text : BringUpEarlierFiles(folders, key))
            prompter.warn(text);
    } catch (const platform::FileError& error) {
        prompter.error(ui::CouldntText("write", error.path(), error.causeName()) +
                       "\nThe files of an earlier version are not brought up yet: the next start "
                       "tries again.");
    } catch (const ui::DamagedFile& damaged) {
        // Nothing is brought up until the file is put back. A spoilt installation identity (no
        // proof is written over it) the password step has named once already.
        if (damaged.path() != crypto::InstallationIdentityPath(
                                  crypto::PasswordProofPath(crypto::DatabaseIndexPath(folders))))
            prompter.error(ui::DamagedFileText(damaged.path()) +
                           "\nThe files of an earlier version are not brought up yet: the next "
                           "start tries again.");
    }
}

} // namespace store
