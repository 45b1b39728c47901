#include "filecontents/add/AddFiles.h"

#include "crypto/BackupStore.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/DigestAlgorithm.h"
#include "crypto/EncryptedFile.h"
#include "crypto/FileDigest.h"
#include "crypto/StorePaths.h"
#include "filecontents/add/AddFileStep.h"
#include "filecontents/list/FileContentsEntry.h"
#include "platform/CanonicalPath.h"
#include "platform/FileError.h"
#include "platform/Numbers.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"
#include "session/ConfigValues.h"
#include "session/Settings.h"
#include "session/StoreContext.h"
#include "store/DatabaseAccess.h"
#include "store/OpenForWork.h"
#include "store/StoredDatabase.h"
#include "ui/FailureText.h"
#include "ui/Progress.h"
#include "ui/ProgressMeter.h"
#include "ui/Prompter.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <unistd.h>

namespace filecontents {

namespace {

// Where the copies of the database's files go: its backup store, as its record names it.
struct BackupTarget {
    crypto::BackupStore store;
    char letter = crypto::kCopyEncrypted;
};

// One add operation on the database: its working copy is decrypted once, lines are appended to it,
// and at the end it is encrypted back (when anything was added), re-sealed and its backup copy
// refreshed from the file just sealed. The plain working copy wipes itself and never outlives the
// object, and neither does a backup copy whose entry the database did not take: a later add of the
// file would restore from it.
class AddSession {
public:
    // Takes over the database as the open step opened it for change.
    AddSession(const OpenDatabase& database, store::OpenedDatabase opened,
               const session::StoreContext& store, session::Settings& settings)
        : database_(database), store_(store), settings_(settings), prompter_(store.prompter),
          backupFolder_(std::move(opened.backupFolder)), backupNumber_(opened.backupNumber),
          stored_(std::move(opened.stored)) {
        listed_ = ListedPaths::Load(stored_->plainCopy());
    }

    ~AddSession() {
        try {
            if (!finished_)
                dropSessionCopies();
        } catch (...) {
        }
    }

    // path is canonical (see EntryPathOf).
    AddStatus add(const std::string& path, const crypto::DigestProgress& progress) {
        if (listed_.contains(path)) {
            prompter_.inform(path + " previously listed.");
            return AddStatus::AlreadyListed;
        }
        try {
            const std::optional<AddedFile> added =
                AddFileStep(path, algorithm(), progress, backupWriter());
            if (!added)
                return AddStatus::Cancelled;
            try {
                appendLine(added->line);
            } catch (const platform::FileError&) {
                if (added->mark)
                    cutBackupStoreBack(*added->mark);
                throw;
            }
        } catch (const platform::FileError& error) {
            if (error.path() == stored_->plainCopy().name())
                throw; // the database itself is in trouble: the caller ends the operation
            // A file of the store (a folder standing at its seal's name, say) is named: the file
            // to add is not at fault.
            prompter_.warn(error.path() == path
                               ? ui::CouldntText("add", path, error.causeName())
                               : ui::CouldntText("add", path) + "\n" +
                                     ui::ReasonText(error.causeName(), error.path()));
            return AddStatus::NotAdded;
        }
        listed_.insert(path);
        changed_ = true;
        return AddStatus::Added;
    }

    // Encrypts the working copy back when lines were added, re-sealed and with its backup
    // database copy refreshed and the index of the session's backup copies stored in the same
    // commit; an unchanged database is re-sealed and its copy refreshed when asked to.
    void finish(bool refreshUnchanged) {
        std::optional<crypto::DatabaseIndexAccess> index;
        if (changed_ || refreshUnchanged)
            if (const std::optional<std::string> folder = store_.backupFolder())
                index.emplace(
                    store::IndexAccess(*folder, store_, crypto::kDatabaseWorkDecryptFile));
        store::CommitState state = store::CommitState::Stored;
        if (changed_) {
            try {
                // A writer exists only where the record names a store, so an index is there too.
                if (index)
                    state = stored_->commit(*index, store::ReadBackupCopySettings(settings_),
                                            writer_.get());
                else
                    stored_->commit();
            } catch (const platform::FileError&) {
                dropSessionCopies();
                throw;
            }
        } else if (index) {
            state = store::StoredDatabase::Reseal(*index, database_.path,
                                                  store::ReadBackupCopySettings(settings_));
        }
        finished_ = true;
        stored_.reset();
        if (state == store::CommitState::PendingAtNextStart)
            prompter_.warn(ui::CompletedAtNextStartText("The change to " + database_.path));
    }

private:
    crypto::DigestAlgorithm algorithm() const {
        return crypto::DigestAlgorithmFromDigit(database_.digestDigit)
            .value_or(crypto::DigestAlgorithm::Md5);
    }

    void appendLine(const std::string& line) {
        stored_->append(line + std::string(kEntryLineEnd)); // cut back when it fails
    }

    // The store is looked up once: Config5, the backup number the open step read and Config17.
    // Nothing is backed up when copies are off or the database has no record, which is said.
    const BackupTarget* backupTarget() {
        if (!backupLookedUp_) {
            backupLookedUp_ = true;
            if (settings_.isOn(session::Setting::BackupListedFiles)) {
                backup_ = findBackupTarget();
                if (!backup_)
                    prompter_.warn(NoBackupStoreAddMessage(database_.path));
            }
        }
        return backup_ ? &*backup_ : nullptr;
    }

    std::optional<BackupTarget> findBackupTarget() {
        if (!backupNumber_)
            return std::nullopt;
        const bool encrypted = settings_.isOn(session::Setting::EncryptBackupFiles);
        return BackupTarget{crypto::BackupStoreOf(backupFolder_, *backupNumber_),
                            encrypted ? crypto::kCopyEncrypted : crypto::kCopyPlain};
    }

    // The store's writer, opened at the first copy of the session.
    crypto::BackupAppender* backupWriter() {
        const BackupTarget* target = backupTarget();
        if (target && !writer_)
            writer_ = std::make_unique<crypto::BackupStoreWriter>(
                crypto::BackupStoreAccess{target->store, store_.key, &prompter_}, target->letter);
        return writer_.get();
    }

    // Cuts the store back to a mark. One that stays longer holds copies no entry lists, so a
    // failure is told to the user, who otherwise would later get such a copy back.
    void cutBackupStoreBack(const crypto::BackupAppender::Mark& mark) {
        try {
            writer_->rollbackTo(mark);
        } catch (const platform::FileError& error) {
            prompter_.error(crypto::BackupNotCutBackText(database_.path, error));
        }
    }

    // The database did not take the session's entries: none of its copies stay.
    void dropSessionCopies() {
        if (!writer_)
            return;
        try {
            writer_->rollback();
        } catch (const platform::FileError& error) {
            prompter_.error(crypto::BackupNotCutBackText(database_.path, error));
        }
        writer_.reset();
    }

    const OpenDatabase& database_;
    const session::StoreContext& store_;
    session::Settings& settings_;
    ui::Prompter& prompter_;
    const std::string backupFolder_;
    const std::optional<int64_t> backupNumber_; // the record's, when it has one
    std::optional<store::StoredDatabase> stored_;
    ListedPaths listed_;
    bool changed_ = false;
    bool finished_ = false;
    bool backupLookedUp_ = false;
    std::optional<BackupTarget> backup_;
    std::unique_ptr<crypto::BackupStoreWriter> writer_;
};

// Every spelling of a chosen or dropped file is one entry, under its canonical path; a path that
// cannot be resolved is kept as given and fails when it is read.
std::string EntryPathOf(const std::string& given) {
    return platform::CanonicalEntryPath(given).value_or(given);
}

// The database opened for the add by the open step: a database whose record holds a seal must
// still match it (one without a record has none to fail). Without the backup folder there is no
// index to test against, and no add. A file error (a commit still pending that can't be finished,
// a database that can't be decrypted) is thrown, with nothing changed.
std::optional<store::OpenedDatabase> OpenForAdd(const OpenDatabase& database,
                                                const session::StoreContext& store) {
    return store::OpenForWork(
        store, database.path,
        store::OpenNeeds{.record = false, .copy = store::OpenNeeds::Copy::Change},
        [&](store::OpenStop stop, const platform::FileError* error) {
            if (error)
                throw *error;
            if (stop == store::OpenStop::SealBroken)
                store.prompter.warn(ChangedDatabaseAddMessage(database.path));
        });
}

std::string CountText(int count, std::string_view what) {
    return platform::FormatInteger(count) + " File" + (count > 1 ? "s" : "") + std::string(what);
}

} // namespace

std::string NoBackupStoreAddMessage(const std::string& databasePath) {
    return "The Database Index names no backup store for " + databasePath +
           ", so no backup copies are made of the files added to it.";
}

std::string ChangedDatabaseAddMessage(const std::string& databasePath) {
    return databasePath + " database file has been changed and no files can be added to it!";
}

std::string AddSummaryText(const AddFilesSummary& summary, bool pasted) {
    std::string text;
    if (summary.added > 0)
        text = CountText(summary.added, pasted ? " successfully pasted into the database."
                                               : " successfully dropped into the database.");
    if (summary.alreadyListed > 0)
        text += "\n" + CountText(summary.alreadyListed, " listed previously.");
    return text;
}

AddStatus AddSpecificFile(const OpenDatabase& database, const std::string& chosenPath,
                          ui::Progress& progress, const session::StoreContext& store,
                          session::Settings& settings) {
    const std::string filePath = EntryPathOf(chosenPath);
    progress.setText(ui::progress_ids::kFile, filePath);
    progress.setText(ui::progress_ids::kFilesLeft, "1");
    progress.setFileIcon(filePath);
    const uint64_t size = platform::TryStat(filePath).value_or(platform::FileFacts{}).size;

    std::optional<store::OpenedDatabase> opened = OpenForAdd(database, store);
    if (!opened)
        return AddStatus::NotAdded;
    AddSession session(database, std::move(*opened), store, settings);
    ui::ProgressMeter meter(&progress, {}, size, 0, ui::MeterTexts{.quietWithoutWork = false});
    const AddStatus status = session.add(filePath, [&](uint64_t digested) {
        meter.advanceTo(digested);
        return !progress.checkCancel();
    });
    if (status == AddStatus::Added || status == AddStatus::AlreadyListed)
        meter.finish();
    session.finish(status == AddStatus::AlreadyListed);
    return status;
}

AddFilesSummary AddFilesByPath(const OpenDatabase& database, const std::vector<std::string>& paths,
                               ui::Progress& progress, const session::StoreContext& store,
                               session::Settings& settings) {
    ui::Prompter& prompter = store.prompter;
    AddFilesSummary summary;
    try {
        std::optional<store::OpenedDatabase> opened = OpenForAdd(database, store);
        if (!opened)
            return summary;
        AddSession session(database, std::move(*opened), store, settings);
        ui::ProgressMeter meter(&progress, {}, paths.size(), 0,
                                ui::MeterTexts{.dataUnit = std::nullopt});
        const auto pump = [&progress](uint64_t) {
            progress.pump();
            return true;
        };
        for (size_t i = 0; i < paths.size(); ++i) {
            if (progress.checkCancel())
                break;
            const std::string path = EntryPathOf(paths[i]);
            progress.setText(ui::progress_ids::kFile, path);
            progress.setText(ui::progress_ids::kFilesLeft,
                             platform::FormatUnsigned(paths.size() - i));
            progress.setFileIcon(path);
            try {
                switch (session.add(path, pump)) {
                case AddStatus::Added:
                    ++summary.added;
                    break;
                case AddStatus::AlreadyListed:
                    ++summary.alreadyListed;
                    break;
                default:
                    ++summary.notAdded;
                    break;
                }
            } catch (const platform::FileError& error) {
                // The working copy could not take the line: keep what is whole and stop.
                prompter.error(error.what());
                break;
            }
            meter.advance(1);
        }
        progress.setText(ui::progress_ids::kFilesLeft, "0");
        try {
            session.finish(false);
        } catch (const platform::FileError&) {
            summary.added = 0; // the database kept its stored contents
            throw;
        }
    } catch (const platform::FileError& error) {
        prompter.error(error.what());
    }
    return summary;
}

} // namespace filecontents
