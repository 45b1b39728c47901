/*
 * Carries a check from the stored database to its result. The public run without a maker reads the
 * change sound and supplies the observer with prompts; the other run opens the database, finds its
 * digest, counts the entries, lets FileContentsChecker do the comparing and records the time. Each
 * early stop leaves its reason in result.end. File errors while opening are thrown to the caller,
 * while one in recording the time is only a warning.
 */
#include "filecontents/check/CheckEngine.h"

#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "crypto/StorePaths.h"
#include "filecontents/check/CheckTexts.h"
#include "filecontents/check/FileContentsChecker.h"
#include "filecontents/check/InteractiveCheckObserver.h"
#include "frames/CheckFrame.h"
#include "platform/FileError.h"
#include "session/ConfigValues.h"
#include "session/Settings.h"
#include "store/DatabaseAccess.h"
#include "store/OpenForWork.h"
#include "store/StoredDatabase.h"
#include "ui/FailureText.h"
#include "ui/Prompter.h"
#include "ui/SoundPlayer.h"
#include "ui/StatusBar.h"

#include <optional>

namespace filecontents {

std::optional<ui::SoundRequest> ReadChangeSound(session::Settings& settings) {
    return ui::ChangeSoundFor(static_cast<int>(settings.number(session::Setting::ChangeSound)),
                              settings.text(session::Setting::ChangeSoundFile));
}

namespace {

// The digest the database was made with, which its record names; otherwise the user is told why
// it cannot be checked.
std::optional<crypto::DigestAlgorithm>
RecordedAlgorithm(const std::optional<crypto::DatabaseIndexRecord>& record,
                  const std::string& databasePath, ui::Prompter& prompter, CheckResult& result) {
    // Three things give no algorithm: no record, a record without a digit, and a digit that
    // DigestAlgorithmFromDigit does not know. All three end in the same warning and NoRecord.
    const std::optional<crypto::DigestAlgorithm> algorithm =
        record && record->digestDigit ? crypto::DigestAlgorithmFromDigit(*record->digestDigit)
                                      : std::nullopt;
    if (!algorithm) {
        prompter.warn(databasePath +
                      " has no record in the Database Index, so the digest its files were "
                      "recorded with is unknown and it cannot be checked.");
        result.end = CheckResult::End::NoRecord;
    }
    return algorithm;
}

// A file error here is told and then dropped, because the check is already done and its counts
// should still reach the caller.
void RecordCheckTime(const crypto::DatabaseIndexAccess& index, const store::StoredDatabase& stored,
                     ui::Prompter& prompter) {
    try {
        stored.writeLastChecked(index);
    } catch (const platform::FileError& error) {
        prompter.warn(std::string(frames::kLastCheckedNotRecordedText) + "\n" +
                      ui::ReasonText(error.causeName()));
    }
}

// Fills all that the checker counted; totalSize is not among the totals and is set by run before
// the check starts.
void TakeTotals(const ui::CheckTotals& totals, CheckResult& result) {
    result.end = totals.cancelled ? CheckResult::End::Cancelled : CheckResult::End::Completed;
    result.listed = totals.listed;
    result.checked = totals.checked;
    result.changed = totals.changed;
    result.identical = totals.identical;
    result.unchecked = totals.unchecked;
}

} // namespace

std::string CheckProgressCaption(const std::string& databasePath) {
    return "Checking all files in Database: " + databasePath;
}

CheckResult CheckEngine::run(const std::string& databasePath, int64_t listedCount) {
    // Returns before the settings are read, so an empty list opens no window and gives no message.
    if (listedCount == 0)
        return {};
    const std::optional<ui::SoundRequest> changeSound = ReadChangeSound(env_.settings);
    // The sound is captured by reference, which holds because the other run calls the maker before
    // it returns; makeInteractiveObserver takes its own copy.
    return run(databasePath, listedCount, [this, &changeSound](CheckStart& start) {
        return makeInteractiveObserver(start, changeSound);
    });
}

std::unique_ptr<FileContentsObserver>
CheckEngine::makeInteractiveObserver(CheckStart& start,
                                     std::optional<ui::SoundRequest> changeSound) {
    auto observer = std::make_unique<InteractiveCheckObserver>(
        InteractiveCheckObserver::Setup{
            .databasePath = start.databasePath,
            .lastChecked = start.lastChecked,
            .listed = start.listed,
            .recordedTotal = start.recordedTotal,
            .changeSound = std::move(changeSound),
            .prompter = env_.store.prompter,
            .dialogs = env_.dialogs,
            .sound = env_.sound,
            .fileTypeText = env_.fileTypeText,
            .restore = {env_.store, env_.status, env_.mounts, env_.link, {}},
            .restorePlace = env_.restorePlace},
        env_.openProgress(CheckProgressCaption(start.databasePath)));
    // The pump holds a plain pointer to the observer, so it may be called only while the returned
    // observer lives. run sees to that by keeping the observer until after the checker is gone.
    start.pump = [window = observer.get()] { window->pump(); };
    return observer;
}

// listedCount serves only for the test against zero; the numbers in the result come from counting
// the opened database. Whoever passes makeObserver decides whether the check prompts, and may set
// start.pump.
CheckResult CheckEngine::run(const std::string& databasePath, int64_t listedCount,
                             const CheckObserverMaker& makeObserver) {
    CheckResult result;
    if (listedCount == 0)
        return result;
    ui::Prompter& prompter = env_.store.prompter;
    // Without the backup folder the open stops untold: the settings' reader has said why.
    result.end = CheckResult::End::NoSettings;
    // The plain copy wipes itself on every way out of the check.
    std::optional<store::OpenedDatabase> opened = store::OpenForWork(
        env_.store, databasePath,
        store::OpenNeeds{.indexEntryPoint = crypto::kDatabaseWorkDecryptFileWithKey},
        [&](store::OpenStop stop, const platform::FileError* error) {
            // A stop that carries an error leaves run as an exception, so the caller gets no
            // CheckResult and has to catch it.
            if (error)
                throw *error;
            if (stop == store::OpenStop::SealBroken) {
                prompter.warn(databasePath +
                              " database file has been changed and cannot be checked!");
                result.end = CheckResult::End::SealChanged;
            } else if (stop == store::OpenStop::IndexDamaged) {
                // Nothing is said here for a damaged index; the result alone carries it.
                result.end = CheckResult::End::IndexDamaged;
            } else {
                // Called with no record just for its effects: it gives the warning and sets
                // NoRecord, so the text stands in one place.
                RecordedAlgorithm(std::nullopt, databasePath, prompter, result);
            }
        });
    if (!opened)
        return result;
    const std::optional<crypto::DigestAlgorithm> algorithm =
        RecordedAlgorithm(opened->record, databasePath, prompter, result);
    if (!algorithm)
        return result;
    const std::string& backupFolder = opened->backupFolder;
    const crypto::DatabaseIndexAccess indexAccess =
        store::IndexAccess(backupFolder, env_.store, crypto::kDatabaseWorkDecryptFile);
    // The record is present by now, since RecordedAlgorithm gives an algorithm only when there is
    // one.
    const crypto::DatabaseIndexRecord& record = *opened->record;
    store::StoredDatabase& stored = *opened->stored;

    // Counted from the plain copy just opened, so the totals hold even if the caller's count is
    // out of date.
    const ListedEntries listed = CountListedEntries(stored.plainCopy());
    CheckedDatabase database{databasePath,        *algorithm,         opened->index.indexPath,
                             listed.count,        env_.eachEntryOnce, listed.largest,
                             listed.recordedSize, env_.largeFileBytes};
    result.totalSize = listed.recordedSize;
    CheckStart start{.databasePath = databasePath,
                     .listed = listed.count,
                     .recordedTotal = result.totalSize,
                     .lastChecked =
                         LastCheckedText(record.lastChecked ? &*record.lastChecked : nullptr),
                     .pump = {}};
    // Must precede the checker: the maker may set start.pump, and the checker is given the pump as
    // it stands when constructed. Being declared first, the observer is also destroyed after the
    // checker.
    const std::unique_ptr<FileContentsObserver> observer = makeObserver(start);
    // Stands in when env_.status is null. It is a named local because the checker may hold a
    // reference to it for as long as it lives.
    ui::NoStatusBar noStatus;
    FileContentsChecker checker(std::move(database),
                                {.index = indexAccess,
                                 .stored = stored,
                                 .backupFolder = backupFolder,
                                 .backupNumber = opened->backupNumber,
                                 .prompter = prompter,
                                 .settings = env_.settings,
                                 .status = env_.status ? *env_.status : noStatus,
                                 .pump = start.pump},
                                env_.digestWorkers);

    // entriesRewritten is asked only after the checker has run, when it can tell whether the list
    // view must reload.
    TakeTotals(checker.run(*observer), result);
    result.entriesRewritten = checker.entriesRewritten();
    // Reached after a cancelled check as well as a completed one, so both record the time; an
    // exception from the checker skips it.
    RecordCheckTime(indexAccess, stored, prompter);
    return result;
}

} // namespace filecontents
