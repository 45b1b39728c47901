#include "filecontents/check/ScheduledFilePasses.h"

#include "crypto/EncryptedFile.h"
#include "database/FileContentsEntry.h"
#include "filecontents/check/CheckTexts.h"
#include "filecontents/check/InteractiveCheckObserver.h"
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

std::string CountText(int64_t count, std::string_view plural, std::string_view singular,
                      bool pluralOnly) {
    return platform::FormatInteger(count) +
           std::string(count == 1 && !pluralOnly ? singular : plural);
}

std::string Line(std::string_view label, std::string_view value) {
    return std::string(label) + std::string(value);
}

} // namespace

int64_t LoggedFileContentsPass::prepare(schedule::PassDatabase& database) {
    const std::optional<crypto::DigestAlgorithm> algorithm =
        database.record.digestDigit ? crypto::DigestAlgorithmFromDigit(*database.record.digestDigit)
                                    : std::nullopt;
    // A record without its digest digit gives nothing to compare with; no digest is guessed.
    if (!algorithm)
        throw platform::FileError(platform::kCauseInvalidFile, 0, database.index.indexPath);
    algorithm_ = *algorithm;
    path_ = database.path;
    backupNumber_ = database.record.backupNumber();
    index_.emplace(database.index);
    stored_.emplace(std::move(database.stored));
    listed_ = CountListedEntries(stored_->plainCopy());
    return listed_.count;
}

schedule::KindOutcome LoggedFileContentsPass::check(schedule::ScheduledLogEntry& entry) {
    std::unique_ptr<ui::Progress> window =
        setup_.openProgress ? setup_.openProgress(CheckProgressCaption(path_)) : nullptr;
    std::optional<ui::ProgressMeter> meter;
    if (window)
        meter.emplace(CheckProgressMeter(window.get(), listed_.count, listed_.recordedSize));
    schedule::PassFeedback feedback({.window = window.get(),
                                     .meter = meter ? &*meter : nullptr,
                                     .tray = setup_.tray,
                                     .sound = setup_.sound,
                                     .changeSound = ReadChangeSound(setup_.settings),
                                     .sessionEnding = setup_.sessionEnding});
    schedule::LoggedCheckObserver<FileContentsChange> observer(
        entry, feedback,
        [this](const FileContentsChange& change, schedule::ScheduledLogEntry& into) {
            logChange(change, into);
            restoreAutomatically(change, into);
        },
        [](const std::string& path) { return ProgressPathText(path); });

    // The observer never asks for an update, so the database is read and never written.
    FileContentsChecker checker(
        CheckedDatabase{path_, algorithm_, index_->indexPath, listed_.count, true, listed_.largest,
                        listed_.recordedSize},
        CheckedDatabaseStore{.index = *index_,
                             .stored = *stored_,
                             .backupFolder = std::string(platform::DirName(index_->indexPath)),
                             .backupNumber = backupNumber_,
                             .prompter = setup_.store.prompter,
                             .settings = setup_.settings,
                             .status = noStatus_,
                             .pump = {}},
        setup_.digestWorkers);
    checker.run(observer);
    stored_.reset(); // the plain copy goes at once

    const schedule::LoggedCounts& counts = feedback.counts();
    return {.changes = counts.changed,
            .totals = totals(counts),
            .cancelled = counts.cancelled,
            .sessionEnded = counts.sessionEnded};
}

std::vector<std::string>
LoggedFileContentsPass::totals(const schedule::LoggedCounts& counts) const {
    const bool plural = setup_.pluralTotals;
    return {CountText(counts.checked, words::kFilesChecked, words::kFileChecked, plural),
            CountText(counts.unchecked, words::kFilesUnchecked, words::kFileUnchecked, plural),
            CountText(counts.changed, words::kFilesChanged, words::kFileChanged, plural),
            CountText(counts.unchanged, words::kFilesUnchanged, words::kFileUnchanged, plural)};
}

void LoggedFileContentsPass::logChange(const FileContentsChange& change,
                                       schedule::ScheduledLogEntry& entry) {
    const std::optional<database::FileContentsEntry>& recorded = change.entry;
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
    if (setup_.settings.number(session::Setting::AutoRestore) != 1) {
        entry.addLine(words::kAutoRestoreTurnedOff);
        entry.addLine({});
        return;
    }
    const bool keepChanged =
        setup_.settings.number(session::Setting::AutoRestoreKeepsChangedFiles) != 0;
    RestoreRequest request;
    request.databasePath = path_;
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
        entry.addLine(ui::ReasonText(outcome.reason));
    }
    entry.addLine({});
}

void CheckScheduledFilesStandard(CheckEnvironment env, const std::string& databasePath) {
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
