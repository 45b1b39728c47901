#include "filecontents/check/CheckEngine.h"

#include "app/ConfigValues.h"
#include "crypto/BackupStore.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "crypto/FileDigest.h"
#include "crypto/PlainCopy.h"
#include "crypto/StorePaths.h"
#include "database/FileContentsEntry.h"
#include "filecontents/check/CheckTexts.h"
#include "filecontents/check/UpdateEntry.h"
#include "platform/FileError.h"
#include "platform/Numbers.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"
#include "ui/FailureText.h"
#include "ui/Progress.h"
#include "ui/ProgressMeter.h"
#include "ui/Prompter.h"
#include "ui/SoundPlayer.h"

#include <optional>
#include <unistd.h>

namespace filecontents {

namespace {

// The text of the recorded digest: exactly the algorithm's length after the path's separator.
std::string RecordedDigest(std::string_view line, size_t length) {
    const size_t separator = line.find(platform::kFieldSeparator);
    if (separator == std::string_view::npos)
        return {};
    return std::string(line.substr(separator + 1, length));
}

double RecordedSize(std::string_view line) {
    const std::vector<std::string_view> fields = platform::SplitFields(line);
    if (fields.size() < 3)
        return 0;
    return platform::ScanLeadingDouble(fields[2]).value_or(0);
}

} // namespace

std::string CheckProgressCaption(const std::string& databasePath) {
    return "Checking all files in Database: " + databasePath;
}

CheckResult CheckEngine::run(const std::string& databasePath, int64_t listedCount) {
    CheckResult result;
    if (listedCount == 0)
        return result;
    ui::Prompter& prompter = env_.prompter;

    const std::optional<ui::SoundRequest> changeSound = ui::ChangeSoundFor(
        static_cast<int>(app::ReadNumberSetting(app::Setting::Config13, prompter)),
        app::ReadTextSetting(app::Setting::Config14, prompter));
    const std::optional<std::string> backupFolder =
        app::ReadFolderValue(app::Folder::BackupFiles, prompter);
    if (!backupFolder) {
        result.end = CheckResult::End::NoSettings;
        return result;
    }
    const std::string indexPath = crypto::InFolder(*backupFolder, crypto::kDatabaseIndexName);
    const crypto::DatabaseIndexAccess sealAccess{
        indexPath, env_.key, env_.indexIv,
        crypto::CallFor(crypto::kDatabaseWorkDecryptFileWithKey, &prompter)};
    const crypto::DatabaseIndexAccess indexAccess{
        indexPath, env_.key, env_.indexIv,
        crypto::CallFor(crypto::kDatabaseWorkDecryptFile, &prompter)};

    int decryptFailed = 0;
    // The plain copy wipes itself on every way out of the check.
    crypto::PlainCopy workingCopy = crypto::DecryptDatabaseCopy(
        databasePath, env_.key,
        crypto::CallFor(crypto::kOpenDatabaseDecrypt, &prompter, &decryptFailed));

    // The seal test, and the digest the database was made with.
    const std::optional<crypto::DatabaseIndexRecord> record =
        crypto::FindDatabaseIndexRecord(sealAccess, databasePath);
    const std::optional<crypto::DigestAlgorithm> algorithm =
        record && record->digestDigit ? crypto::DigestAlgorithmFromDigit(*record->digestDigit)
                                      : std::nullopt;
    if (!algorithm) {
        prompter.warn(databasePath +
                      " has no record in the Database Index, so the digest its files were "
                      "recorded with is unknown and it cannot be checked.");
        result.end = CheckResult::End::NoRecord;
        return result;
    }
    if (crypto::SealOfFile(databasePath) != record->seal) {
        prompter.warn(databasePath + " database file has been changed and cannot be checked!");
        result.end = CheckResult::End::SealChanged;
        return result;
    }
    const size_t digestLength = crypto::DigestHexLength(*algorithm);
    const std::string lastChecked =
        LastCheckedText(record->lastChecked ? &*record->lastChecked : nullptr);

    // The count and the progress scale.
    std::vector<std::string> lines;
    {
        const std::string text = workingCopy.readAll();
        for (const std::string_view line : platform::SplitLines(text))
            lines.emplace_back(line);
    }
    result.listed = static_cast<int64_t>(lines.size());
    for (const std::string& line : lines)
        result.totalSize += RecordedSize(line);

    std::unique_ptr<ui::Progress> progress = env_.openProgress(CheckProgressCaption(databasePath));
    progress->setRange(0, ui::kProgressUpper);
    // Every file is shown as it is taken up; the bar and the data left move by strides of the
    // recorded total, counted in whole 64-byte chunks of each file.
    ui::ProgressMeter meter(progress.get(), ui::RecordedTotalScale(result.totalSize),
                            static_cast<uint64_t>(std::max(result.totalSize, 0.0)), result.listed,
                            {.itemId = ui::progress_ids::kCheckFile,
                             .itemInterval = std::chrono::milliseconds(0),
                             .dataUnit = " bytes.",
                             .quietWithoutWork = false});
    const std::string databaseIndexPath = indexPath;

    // The long steps of an update or a restore let the window breathe.
    const std::function<void()> pumpWindow = [&progress] { progress->pump(); };
    ui::NoStatusBar noStatus;
    ui::StatusBar& status = env_.status ? *env_.status : noStatus;
    const RestoreEnvironment restoreEnv{env_.key,    env_.indexIv, prompter,  env_.status,
                                        env_.mounts, env_.link,    pumpWindow};
    bool cancelled = false;
    size_t index = 0;
    while (index < lines.size() && !cancelled) {
        const std::string line = lines[index];
        const std::string path = database::EntryLinePath(line);
        const std::string recorded = RecordedDigest(line, digestLength);

        meter.takeUp(path, ProgressPathText(path));

        uint64_t chunksOfFile = 0;
        const auto onBlock = [&](uint64_t bytesDigested) {
            const uint64_t chunks = bytesDigested / 64;
            meter.advance((chunks - chunksOfFile) * 64);
            chunksOfFile = chunks;
            return !progress->checkCancel();
        };
        crypto::FileDigest digest;
        try {
            digest = crypto::DigestFile(path, *algorithm, onBlock);
        } catch (const platform::FileError& error) {
            prompter.warn(ui::CouldntText("check", path, error.causeName()));
            ++result.unchecked;
            ++index;
            continue;
        }
        if (digest.cancelled || (digest.bytesDigested == 0 && progress->checkCancel())) {
            cancelled = true;
            break;
        }
        if (digest.hex == recorded) {
            ++index;
            continue;
        }

        ++result.changed;
        if (changeSound)
            env_.sound.play(*changeSound);
        prompter.ask({path + " has been changed! ", {}, ui::Icon::None, ui::Buttons::Ok});

        const std::optional<database::FileContentsEntry> entry = database::ParseEntryLine(line);
        ChangedFileDetails details;
        details.path = path;
        details.name = SplitNameLines(path);
        details.lastChecked = lastChecked;
        details.fileType = (env_.fileTypeText ? env_.fileTypeText(path) : std::string()) + ".";
        details.digestAdded = recorded;
        details.digestNow = digest.hex;
        details.sizeAdded = SizeText(RecordedSize(line));
        details.sizeNow = SizeText(static_cast<double>(digest.facts.size));
        details.attributesAdded =
            entry ? std::string(AttributesAddedText(entry->attributeCode)) : "";
        details.attributesNow = std::string(AttributesNowText(digest.facts.attributes));
        details.modifiedAdded = entry ? FileTimeText(entry->modified) : "Indeterminate";
        details.modifiedNow = FileTimeText(digest.facts.lastWrite);
        details.createdAdded = entry ? FileTimeText(entry->created) : "Indeterminate";
        details.createdNow = FileTimeText(digest.facts.creation);
        details.databaseIndexChanged = path == databaseIndexPath;
        details.digestTruncated = *algorithm == crypto::DigestAlgorithm::Sha512;
        ChangeAction action = env_.dialogs.showChangedFile(details);
        if (details.databaseIndexChanged)
            action = ChangeAction::Ignore;

        if (action == ChangeAction::UpdateAndRenewBackup ||
            action == ChangeAction::UpdateKeepBackup) {
            const database::FileContentsEntry updated =
                database::MakeFileContentsEntry(path, digest.hex, digest.facts);
            RewrittenEntries rewritten = RewriteWithUpdatedEntry(lines, index, updated);
            EntryUpdate update{databasePath, JoinEntryLines(rewritten.lines), path, {}};
            if (action == ChangeAction::UpdateAndRenewBackup) {
                const std::optional<int64_t> number = record->backupNumber();
                const bool encrypted = app::ReadSwitchSetting(app::Setting::Config17, prompter);
                if (number)
                    update.renewal = EntryUpdate::Renewal{
                        crypto::BackupStoreOf(*backupFolder, *number),
                        encrypted ? crypto::kCopyEncrypted : crypto::kCopyPlain};
            }
            if (CommitEntryUpdate(update, indexAccess, prompter, status, pumpWindow) ==
                UpdateOutcome::KeptOld) {
                ++index; // the entry stays as it was, in its place
                continue;
            }
            workingCopy.rewrite(update.databaseText);
            lines = std::move(rewritten.lines);
            index = rewritten.resumeIndex;
            result.entriesRewritten = true;
            continue;
        }
        if (action == ChangeAction::Restore) {
            RestoreChoice choice;
            choice.path = path;
            choice.name = details.name;
            const ChangedFileAction fate = env_.dialogs.chooseRestoreAction(choice);
            RestoreRequest request;
            request.databasePath = databasePath;
            request.filePath = path;
            request.attributeCode = entry ? entry->attributeCode : 8;
            request.action = fate;
            request.expectedDigest = recorded;
            request.algorithm = *algorithm;
            RestoreWithMessages(request, restoreEnv, RestorePlace::CheckAllFiles);
        }
        ++index;
    }

    if (!cancelled) {
        result.checked = result.listed - result.unchecked;
        result.identical = result.checked - result.changed;
        meter.fill();
        progress->finish();
        CheckSummary summary;
        summary.name = SplitNameLines(databasePath);
        summary.checkedTime = LocalTimeText(platform::FileTimeNow());
        summary.filesChecked = platform::FormatInteger(result.checked);
        summary.filesChanged = platform::FormatInteger(result.changed);
        summary.filesIdentical = platform::FormatInteger(result.identical);
        summary.filesUnchecked = platform::FormatInteger(result.unchecked);
        summary.filesListed = platform::FormatInteger(result.listed);
        summary.totalListed = summary.filesListed;
        env_.dialogs.showSummary(summary);
        result.end = CheckResult::End::Completed;
    } else {
        progress->finish();
        result.end = CheckResult::End::Cancelled;
    }
    try {
        crypto::UpdateDatabaseIndexLastChecked(indexAccess, databasePath);
    } catch (const platform::FileError& error) {
        prompter.warn(std::string("The time of this check could not be recorded in the Database "
                                  "Index; the index is as it was.\n") +
                      ui::ReasonText(error.causeName()));
    }
    return result;
}

} // namespace filecontents
