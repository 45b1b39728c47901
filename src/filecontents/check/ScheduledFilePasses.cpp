/*
 * Compares a file-contents database with the files on disk for a scheduled pass, reporting either
 * to the log or through prompts. For the log, a prepare step takes over the opened database's
 * plain copy and counts its entries, and the progress meter is then sized from that count. The
 * comparison uses up the copy, so another run needs a new prepare. A change it reports is written
 * as a block of lines and then handed to the automatic restore, whose outcome follows in the same
 * entry. The standard pass keeps none of this state and drives the check engine directly.
 */
#include "filecontents/check/ScheduledFilePasses.h"

#include "crypto/EncryptedFile.h"
#include "filecontents/check/CheckTexts.h"
#include "filecontents/check/InteractiveCheckObserver.h"
#include "filecontents/list/FileContentsEntry.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/Numbers.h"
#include "platform/RecordText.h"
#include "schedule/LogWords.h"
#include "schedule/LoggedCheckObserver.h"
#include "schedule/PassFeedback.h"
#include "session/Settings.h"
#include "ui/FailureText.h"
#include "ui/Progress.h"
#include "ui/ProgressMeter.h"
#include "ui/Prompter.h"

namespace filecontents {

namespace words = schedule::logwords;

namespace {

// Nothing is put between the number and the words, so the words bring their own spacing. Just 1
// takes the singular: 0 and 2 are plural, and with pluralOnly so is 1.
std::string CountText(int64_t count, std::string_view plural, std::string_view singular,
                      bool pluralOnly) {
    return platform::FormatInteger(count) +
           std::string(count == 1 && !pluralOnly ? singular : plural);
}

std::string Line(std::string_view label, std::string_view value) {
    return std::string(label) + std::string(value);
}

} // namespace

// Takes what compare() needs out of opened. The checks come before any member is assigned, so a
// throw there leaves the earlier state and the caller's copy as they were. The returned count is
// that of the entries listed in the plain copy.
int64_t FileContentsComparison::prepare(store::OpenedDatabase& opened) {
    const std::optional<crypto::DigestAlgorithm> algorithm =
        opened.record && opened.record->digestDigit
            ? crypto::DigestAlgorithmFromDigit(*opened.record->digestDigit)
            : std::nullopt;
    // A record without its digest digit gives nothing to compare with; no digest is guessed.
    if (!algorithm || !opened.stored)
        throw platform::FileError(platform::kCauseInvalidFile, 0, opened.index.indexPath);
    algorithm_ = *algorithm;
    path_ = opened.path;
    // The record is certain to be there: without it algorithm would be empty and the check above
    // would have thrown.
    backupNumber_ = opened.record->backupNumber();
    index_.emplace(opened.index);
    stored_.reset();
    stored_.emplace(std::move(*opened.stored));
    // A moved-from optional still counts as holding a value; the reset makes it empty for the
    // caller.
    opened.stored.reset();
    listed_ = CountListedEntries(stored_->plainCopy());
    return listed_.count;
}

// Needs a prepare() before each call: index_ and stored_ are dereferenced without a test, and
// stored_ is emptied at the end. The backup folder is the one that holds the index file, so an
// index at /b/x/index gives /b/x.
void FileContentsComparison::compare(ui::CheckObserver<FileContentsChange>& observer) {
    // The database is read and never written: no observer of a comparison asks for an update.
    FileContentsChecker checker(
        CheckedDatabase{path_, algorithm_, index_->indexPath, listed_.count, true, listed_.largest,
                        listed_.recordedSize},
        CheckedDatabaseStore{.index = *index_,
                             .stored = *stored_,
                             .backupFolder = std::string(platform::DirName(index_->indexPath)),
                             .backupNumber = backupNumber_,
                             .prompter = setup_.prompter,
                             .settings = setup_.settings,
                             .status = noStatus_,
                             .pump = {}},
        setup_.digestWorkers);
    checker.run(observer);
    stored_.reset(); // the plain copy goes at once
}

// comparison_ is built from setup_, not from the parameter, which has been moved from by then;
// this relies on setup_ being declared first. The callbacks capture this object's address, so it
// must stay where it was built.
LoggedFileContentsPass::LoggedFileContentsPass(LoggedPassSetup setup)
    : setup_(std::move(setup)),
      comparison_({setup_.store.prompter, setup_.settings, setup_.digestWorkers}),
      pass_({.kind = session::Kind::FileContents,
             .comparison = comparison_,
             .logChange =
                 [this](const FileContentsChange& change, schedule::ScheduledLogEntry& into) {
                     // The block about the change goes first, so that the restore's lines follow
                     // the file they concern.
                     logChange(change, into);
                     restoreAutomatically(change, into);
                 },
             .shownName = [](const std::string& path) { return ProgressPathText(path); },
             .totals = [this](const schedule::LoggedCounts& counts) { return totals(counts); },
             .show = *this}) {}

// Must run after the comparison's prepare(), since the meter's range comes from listed(); the
// entry count passed in is not used. With no openProgress, or one that returns null, there is
// neither window nor meter. The pointers handed back refer to members and hold until check()
// resets them.
schedule::PassFeedback::Setup LoggedFileContentsPass::open(const std::string& databasePath,
                                                           int64_t) {
    window_ =
        setup_.openProgress ? setup_.openProgress(CheckProgressCaption(databasePath)) : nullptr;
    if (window_)
        meter_.emplace(CheckProgressMeter(window_.get(), comparison_.listed().count,
                                          comparison_.listed().recordedSize));
    return {.window = window_.get(),
            .meter = meter_ ? &*meter_ : nullptr,
            .tray = setup_.tray,
            .sound = setup_.sound,
            .changeSound = ReadChangeSound(setup_.settings),
            .sessionEnding = setup_.sessionEnding};
}

schedule::KindOutcome LoggedFileContentsPass::check(schedule::ScheduledLogEntry& entry) {
    schedule::KindOutcome outcome = pass_.check(entry);
    // The meter was given the window's raw pointer, so it goes first. Declaring window_ before
    // meter_ gives the same order when check() throws and the object is destroyed.
    meter_.reset();
    window_.reset();
    return outcome;
}

std::vector<std::string>
LoggedFileContentsPass::totals(const schedule::LoggedCounts& counts) const {
    const bool plural = setup_.pluralTotals;
    return {CountText(counts.checked, words::kFilesChecked, words::kFileChecked, plural),
            CountText(counts.unchecked, words::kFilesUnchecked, words::kFileUnchecked, plural),
            CountText(counts.changed, words::kFilesChanged, words::kFileChanged, plural),
            CountText(counts.unchanged, words::kFilesUnchanged, words::kFileUnchanged, plural)};
}

// Pairs each recorded value with the current one. The recorded digest and size come from the
// change itself, so they don't depend on its entry; without an entry the recorded attributes are
// an empty text and the times those of a default value.
void LoggedFileContentsPass::logChange(const FileContentsChange& change,
                                       schedule::ScheduledLogEntry& entry) {
    const std::optional<filecontents::FileContentsEntry>& recorded = change.entry;
    const platform::FileFacts& now = change.now.facts;
    const std::string fileType = setup_.fileTypeText ? setup_.fileTypeText(change.path) : "";
    entry.addLine(Line(words::kFileName, platform::EscapeRecordText(change.path)) +
                  std::string(words::kHasBeenChanged));
    entry.addLine(Line(words::kFileType, fileType) + ".");
    entry.addLine(Line(words::kDigestWhenAdded, change.recordedDigest));
    entry.addLine(Line(words::kDigestNow, change.now.hex));
    entry.addLine(Line(words::kSizeWhenAdded, SizeText(change.recordedSize)));
    entry.addLine(Line(words::kSizeNow, SizeText(static_cast<double>(now.size))));
    entry.addLine(Line(words::kAttributesWhenAdded,
                       recorded ? AttributesAddedText(recorded->attributeCode) : ""));
    entry.addLine(Line(words::kAttributesNow, AttributesNowText(now.attributes)));
    entry.addLine(Line(words::kCreationWhenAdded,
                       recorded ? FileTimeText(recorded->created) : FileTimeText({})));
    entry.addLine(Line(words::kCreationNow, FileTimeText(now.creation)));
    entry.addLine(Line(words::kModificationWhenAdded,
                       recorded ? FileTimeText(recorded->modified) : FileTimeText({})));
    entry.addLine(Line(words::kModificationNow, FileTimeText(now.lastWrite)));
    entry.addLine({});
}

void LoggedFileContentsPass::restoreAutomatically(const FileContentsChange& change,
                                                  schedule::ScheduledLogEntry& entry) {
    // Only the value 1 turns restoring on, whereas any value but 0 keeps the changed file.
    if (setup_.settings.number(session::Setting::AutoRestore) != 1) {
        entry.addLine(words::kAutoRestoreTurnedOff);
        entry.addLine({});
        return;
    }
    const bool keepChanged =
        setup_.settings.number(session::Setting::AutoRestoreKeepsChangedFiles) != 0;
    RestoreRequest request;
    request.databasePath = comparison_.path();
    // The restore works on the path as it is; the escaped form made below is for the log alone.
    request.filePath = change.path;
    request.attributeCode = change.entry ? change.entry->attributeCode : 8;
    request.action =
        keepChanged ? ChangedFileAction::MoveToChangedFiles : ChangedFileAction::Delete;
    request.expectedDigest = change.recordedDigest;
    request.algorithm = change.algorithm;
    const RestoreOutcome outcome = RestoreFileFromBackup(request, setup_.restore);

    const std::string path = platform::EscapeRecordText(change.path);
    entry.addLine(words::kAutoRestoreEnabled);
    if (outcome.restored) {
        entry.addLine(path + std::string(words::kSuccessfullyRestored));
        entry.addLine(keepChanged ? words::kChangedFileMoved : words::kChangedFileDeleted);
    } else {
        entry.addLine(path + std::string(words::kCouldNotBeRestored));
        // The reason is a message's text, its paths as they are and its lines broken: escaped,
        // it stays one line of the log, and no name in it can break that line or forge another.
        entry.addLine(ui::ReasonText(platform::EscapeRecordText(outcome.reason)));
    }
    entry.addLine({});
}

// Returns before an engine is built when the database is missing or is an empty regular file. Only
// a FileError becomes a warning here; other exceptions pass to the caller.
void CheckScheduledFilesStandard(CheckEnvironment env, const std::string& databasePath) {
    // Bound before env is moved into the engine, because the catch below still needs it.
    ui::Prompter& prompter = env.store.prompter;
    const std::optional<platform::FileFacts> facts = platform::TryStat(databasePath);
    if (!facts) {
        prompter.error(crypto::MissingFileMessage("CCD", databasePath));
        return;
    }
    if (facts->isRegular() && facts->size == 0)
        return; // nothing listed: nothing to show
    env.restorePlace = RestorePlace::StandardPass;
    env.eachEntryOnce = true;
    try {
        CheckEngine(std::move(env)).run(databasePath, kCountFromDatabase);
    } catch (const platform::FileError& error) {
        prompter.warn(ui::CouldntText("check", databasePath, error.causeName()));
    }
}

} // namespace filecontents
