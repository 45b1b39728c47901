/*
 * Takes a self-check's result and decides which file, if any, the caller goes on with. FallBack
 * tries to open the database, asks the user, checks the backup copy against the recorded seal, and
 * then hands back the copy's path or restores the database from it. GoesOn builds the outcomes
 * that continue; the other returns leave goesOn false, with a flag where the caller must know why.
 * RecordedSeal serves both the database that reappears and the copy, so the index is searched once
 * at most.
 */
#include "frames/FallBackToBackupDatabase.h"

#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "crypto/FileDigest.h"
#include "crypto/PlainCopy.h"
#include "platform/SafeFile.h"
#include "store/DatabaseAccess.h"
#include "ui/FailureText.h"
#include "ui/Prompter.h"

namespace frames {

namespace {

// Whether the stored file can be opened, and the cause when it cannot. The list view tries
// writing first, as its later commands will need it, yet a file that can only be read still
// lists; a check only reads.
std::optional<platform::FileError> OpenFailure(const std::string& path, FallBackUse use) {
    // Holds the write error while reading is tried. If both opens fail, this first error is the
    // one returned; under Restore it stays empty and the read error is returned.
    std::optional<platform::FileError> failure;
    if (use == FallBackUse::Show) {
        try {
            platform::OpenRegularForUpdate(path);
            return std::nullopt;
        } catch (const platform::FileError& writeError) {
            failure = writeError;
        }
    }
    try {
        platform::OpenRegularForRead(path);
        return std::nullopt;
    } catch (const platform::FileError& readError) {
        return failure ? failure : readError;
    }
}

std::string Question(const std::string& path, database::SelfCheckResult result,
                     const std::optional<platform::FileError>& openError, FallBackUse use) {
    std::string question = use == FallBackUse::Restore ? std::string(kFallBackQuestionLead) : "";
    question += path;
    // A change outranks an open error in the wording. A missing database that the list view cannot
    // open gets neither text, so its path alone precedes the question.
    if (result == database::SelfCheckResult::Changed)
        question += kHasBeenChangedText;
    else if (openError &&
             (use == FallBackUse::Restore || result == database::SelfCheckResult::Intact))
        question += CouldNotOpenMessage("", *openError);
    return question + std::string(kOpenBackupQuestion);
}

// The seal the database's record holds, read once; nothing when it has no record.
class RecordedSeal {
public:
    // Both arguments are kept by reference and must outlive this object.
    RecordedSeal(const session::StoreContext& store, const std::string& path)
        : store_(store), path_(path) {}

    const std::optional<std::string>& get() {
        // A separate flag is needed because an empty seal_ is also a valid answer: it stands for
        // no backup folder or no record, and must not start another search.
        if (!read_) {
            read_ = true;
            if (const std::optional<std::string> folder = store_.backupFolder()) {
                const crypto::DatabaseIndexAccess index =
                    store::IndexAccess(*folder, store_, crypto::kDatabaseWorkDecryptFileWithKey);
                if (const auto record = crypto::FindDatabaseIndexRecord(index, path_))
                    seal_ = record->seal;
            }
        }
        return seal_;
    }

private:
    const session::StoreContext& store_;
    const std::string& path_;
    bool read_ = false;
    std::optional<std::string> seal_;
};

FallBackOutcome GoesOn(std::string path) {
    FallBackOutcome outcome;
    outcome.goesOn = true;
    outcome.path = std::move(path);
    return outcome;
}

FallBackOutcome FallBack(const session::StoreContext& store, const std::string& ownPath,
                         database::SelfCheckResult result, const store::BackupCopySettings& copies,
                         FallBackUse use) {
    ui::Prompter& prompter = store.prompter;
    RecordedSeal seal(store, ownPath);
    const std::optional<platform::FileError> openError = OpenFailure(ownPath, use);
    // An intact database needs no copy. Under Restore that holds even if the open just failed;
    // under Show an open error leads on to the question instead.
    if (result == database::SelfCheckResult::Intact && (use == FallBackUse::Restore || !openError))
        return GoesOn(ownPath);
    if (result == database::SelfCheckResult::Missing && !openError) {
        // Reported missing, there again: only its seal tells whether it is the database.
        if (!seal.get()) {
            prompter.error(NoRecordForCopyText(ownPath));
            return {};
        }
        if (crypto::SealOfFile(ownPath) == *seal.get())
            return GoesOn(ownPath);
        // Set before the question is put, so that both the question and a later warning about the
        // copy speak of a changed database.
        result = database::SelfCheckResult::Changed;
    }

    // Any answer but Yes counts as declining, and the caller learns of it through the flag.
    if (prompter.askYesNo(Question(ownPath, result, openError, use), ui::Icon::Warning) !=
        ui::Answer::Yes) {
        FallBackOutcome declined;
        declined.declined = true;
        return declined;
    }

    const std::optional<std::string> copyPath = store::BackupCopyName(ownPath, copies);
    if (!copyPath) {
        prompter.error(ownPath + std::string(kNoBackupCopyText));
        return {};
    }
    // Optional so that the handle can be released before the copy is shown or restored.
    std::optional<platform::OpenedFile> copy;
    try {
        copy.emplace(platform::OpenRegularForRead(*copyPath));
    } catch (const platform::FileError& error) {
        prompter.error(CouldNotOpenMessage(*copyPath, error));
        return {};
    }
    // Asked after the copy was opened, so a copy that cannot be opened is reported ahead of a
    // missing record. If the database had reappeared, this reuses the seal already read.
    if (!seal.get()) {
        prompter.error(NoRecordForCopyText(ownPath));
        return {};
    }
    // The digest is taken through the open handle and compared as hex text with the recorded seal.
    // A mismatch ends the work with copyChanged set and the database untouched.
    if (crypto::DigestOpenedFile(*copy, *copyPath, crypto::DigestAlgorithm::Md5).hex !=
        *seal.get()) {
        prompter.warn(CopyChangedText(*copyPath, result == database::SelfCheckResult::Changed));
        FallBackOutcome refused;
        refused.copyChanged = true;
        return refused;
    }
    copy.reset();

    // The list view stops here: the outcome's path is the copy's, and restored stays false.
    if (use == FallBackUse::Show) {
        FallBackOutcome shown = GoesOn(*copyPath);
        shown.copyVerified = true;
        return shown;
    }
    // The copy must read as the database before it takes the database's place.
    crypto::DecryptDatabaseCopy(
        ownPath, store.key, crypto::CallFor(crypto::kOpenDatabaseDecrypt, &prompter), *copyPath);
    // Caught here so that a failed replacement gets its own message. A FileError from the
    // decryption above goes to FallBackToBackupDatabase instead, and is worded as a file that
    // could not be opened.
    try {
        store::RestoreFromBackupCopy(*copyPath, ownPath);
    } catch (const platform::FileError& error) {
        prompter.error(CopyNotRestoredText(ownPath, error));
        return {};
    }
    prompter.inform(std::string(kRestoredFromBackupText));
    // After a restore the work goes on with the database's own path, not the copy's.
    FallBackOutcome restored = GoesOn(ownPath);
    restored.restored = true;
    restored.copyVerified = true;
    return restored;
}

} // namespace

std::string CouldNotOpenMessage(const std::string& path, const platform::FileError& error) {
    return path + " could not be opened. \n\n" + ui::ReasonText(error.causeName());
}

std::string CopyChangedText(const std::string& copyPath, bool databaseChangedToo) {
    return copyPath + " has " + (databaseChangedToo ? "also " : "") + "been changed!";
}

std::string NoRecordForCopyText(const std::string& databasePath) {
    return databasePath +
           " has no record in the Database Index, so neither it nor its backup database copy can "
           "be verified, and the copy is not used.";
}

// The reason names a path only when the failing file is not the database, which the first line
// already names. A failure on the copy therefore shows both paths.
std::string CopyNotRestoredText(const std::string& databasePath, const platform::FileError& error) {
    return ui::CouldntText("restore", databasePath) + "\n" +
           (error.path() == databasePath ? ui::ReasonText(error.causeName())
                                         : ui::ReasonText(error.causeName(), error.path()));
}

FallBackOutcome FallBackToBackupDatabase(const session::StoreContext& store,
                                         const std::string& databasePath,
                                         database::SelfCheckResult result,
                                         const store::BackupCopySettings& copies, FallBackUse use) {
    // Catches the file errors FallBack does not handle itself, such as those from sealing the
    // database or reading the copy. The message uses the error's own path, which may not be
    // databasePath. Other exception types pass to the caller.
    try {
        return FallBack(store, databasePath, result, copies, use);
    } catch (const platform::FileError& error) {
        // A file that cannot be read proves nothing: the work ends, nothing was restored.
        store.prompter.error(CouldNotOpenMessage(error.path(), error));
        return {};
    }
}

} // namespace frames
