/*
 * Searches for the files an add would take and asks whether to go ahead. PrescanAddCriteria
 * repeats the dialog until the location is usable, then PrescanAdd loads the listed paths, has
 * CountCandidates walk and count, applies the backup gates and waits for the answer. The result is
 * an AddRequest with the counts, the listed paths and, on a yes, the record of the walk. The add
 * can therefore work from what was confirmed. PrescanAddLocation is the same path with a criterion
 * that takes every file.
 */
#include "filecontents/add/AddPrescan.h"

#include "crypto/StorePaths.h"
#include "filecontents/list/FileContentsEntry.h"
#include "platform/CanonicalPath.h"
#include "platform/FileFacts.h"
#include "platform/Numbers.h"
#include "platform/OrderedPipeline.h"
#include "platform/SafeFile.h"
#include "ui/ByteUnits.h"
#include "ui/PumpPacer.h"

#include <algorithm>

namespace filecontents {

namespace {

// Refreshes the counts of the search window as often as the window repaints, and at the end.
class SearchCounts {
public:
    explicit SearchCounts(ui::Progress& window) : window_(window) {}

    // Called for each match, but most of the cost is in formatting and painting, so calls between
    // two due times do nothing.
    void maybeShow(int64_t files, uint64_t bytes) {
        if (!pacer_.due())
            return;
        pacer_.restart();
        show(files, bytes);
    }
    void show(int64_t files, uint64_t bytes) {
        window_.setText(ui::progress_ids::kFileCount, platform::FormatInteger(files));
        window_.setText(ui::progress_ids::kTotalSize,
                        ui::SearchTotalText(static_cast<double>(bytes)));
    }

private:
    // Held by reference: the window must outlive this object.
    ui::Progress& window_;
    ui::PumpPacer pacer_;
};

// The free-space and FAT gates of a run that copies files; true when it may proceed.
bool PassesBackupGates(uint64_t bytesToAdd, const PrescanContext& context,
                       store::DatabaseStore& storage, ui::Prompter& prompter) {
    // Both gates are tested even if the first fails, so the user learns of both obstacles at once.
    bool passes = true;
    const std::optional<uint64_t> free =
        context.freeSpace ? context.freeSpace(context.backupFolder) : std::nullopt;
    // An unknown amount of free space counts as none: the copies could not be placed safely.
    if (bytesToAdd > free.value_or(0)) {
        prompter.inform(kNotEnoughSpaceText);
        passes = false;
    }
    if (CopiesPassFatLimit(bytesToAdd, context, storage)) {
        prompter.inform(kFatLimitText);
        passes = false;
    }
    return passes;
}

} // namespace

// True means the limit would be exceeded and the copies must not be made.
bool CopiesPassFatLimit(uint64_t bytesToAdd, const PrescanContext& context,
                        store::DatabaseStore& storage) {
    // The mount is looked up by the folder's one spelling: a symlinked folder or a ".." on the
    // way would find the file system the spelling passes through.
    const std::string folder =
        platform::CanonicalFolder(context.backupFolder).value_or(context.backupFolder);
    const platform::MountEntry* mount = context.mounts ? context.mounts->find(folder) : nullptr;
    // A folder whose mount is not found is treated as having no limit.
    if (!mount || !platform::IsFatFileSystem(mount->fsType))
        return false;
    // The existing backup file counts towards the limit, for the new copies come on top of it: 700
    // bytes present and 500 to add are compared as 1200. Without a backup number or a file the
    // start is 0. Reaching the limit exactly is still allowed.
    uint64_t present = 0;
    if (const std::optional<std::string> number = storage.backupNumber(context.databasePath))
        if (const std::optional<platform::FileFacts> file =
                platform::TryStat(storage.backupFilePath(*number)))
            present = file->size;
    return present + bytesToAdd > kFatAddLimit;
}

// Keeps the walk away from the program's own files: those held open, the database's working copy
// and, once the database has a backup number, the files stored under it. Otherwise an add over "*"
// could take in the files it is writing.
platform::WalkOptions AddWalkOptions(const std::string& databasePath, store::DatabaseStore& storage,
                                     const std::vector<std::string>& heldFiles) {
    platform::WalkOptions options;
    for (const std::string& path : heldFiles)
        options.skipPath(path);
    options.skipPath(crypto::DatabaseWorkingCopyName(databasePath));
    if (const auto number = storage.backupNumber(databasePath)) {
        for (const std::string& path : storage.programFilePaths(*number))
            options.skipPath(path);
    }
    return options;
}

// Counts the matches under the request's location. Needs context.mounts to be set; listed may be
// null, and then nothing counts as listed. Of three matches of 10, 20 and 30 bytes with the second
// listed, it gives 2 files to add, 1 listed and 40 bytes.
PrescanCounts CountCandidates(const AddRequest& request, const Criterion& criterion,
                              const filecontents::ListedPaths* listed,
                              const PrescanContext& context, store::DatabaseStore& storage,
                              ui::Prompter& prompter, ui::Progress& searchWindow) {
    platform::WalkOptions options =
        AddWalkOptions(context.databasePath, storage, context.heldFiles);
    // Nothing else of the add runs during its search: every processor lists folders ahead of it.
    options.listingThreads = std::max<unsigned>(
        options.listingThreads, static_cast<unsigned>(platform::OnlineWorkerCount()));
    SearchCounts shown(searchWindow);
    // The criterion receives the cancel check as well, so a slow test of one file can be broken
    // off and not just the step between files.
    const CriterionContext criterionContext{&prompter, request.notifyNotAddable,
                                            [&searchWindow] { return searchWindow.checkCancel(); },
                                            context.mounts};
    PrescanCounts counts;
    auto record = std::make_shared<PrescanRecord>(context.recordLimit);
    counts.finished = WalkAddCandidates(
        request.location, *context.mounts, options, [&](const platform::WalkEntry& entry) {
            if (searchWindow.checkCancel())
                return platform::WalkStep::Stop;
            const Verdict verdict = criterion(CandidateOf(entry), criterionContext);
            if (verdict == Verdict::Cancelled)
                return platform::WalkStep::Stop;
            if (verdict == Verdict::NoMatch)
                return platform::WalkStep::Continue;
            const bool isListed = listed && listed->contains(entry.path);
            // Listed files are recorded too, with their flag, so the record covers all matches and
            // not just the new ones.
            record->add(entry, isListed);
            if (isListed) {
                ++counts.filesListed;
                if (request.notifyListed)
                    prompter.inform(entry.path + " previously listed.");
            } else {
                ++counts.filesToAdd;
                counts.bytesToAdd += entry.facts.size;
            }
            shown.maybeShow(counts.filesToAdd, counts.bytesToAdd);
            return platform::WalkStep::Continue;
        });
    // A stopped walk has partial counts and hands over no record.
    if (!counts.finished)
        return counts;
    // The last matches may have fallen between two repaints, so the final figures are shown
    // regardless of the pacer.
    shown.show(counts.filesToAdd, counts.bytesToAdd);
    // A dropped record is not handed on, and the add then has to walk the location itself.
    if (!record->dropped()) {
        record->shrink();
        counts.record = std::move(record);
    }
    return counts;
}

AddRequest PrescanAdd(const LocationChoice& choice, const Criterion& criterion,
                      const PrescanContext& context, store::DatabaseStore& storage,
                      ui::Prompter& prompter, ui::Progress& searchWindow) {
    AddRequest request;
    request.location = NormaliseLocation(choice.location);
    request.notifyListed = choice.notifyListed;
    request.notifyNotAddable = choice.notifyNotAddable;

    // Shared ownership, because the request carries the list on to the add after this function has
    // ended.
    const auto listedShared = std::make_shared<filecontents::ListedPaths>(
        filecontents::ListedPaths::Load(storage.open(context.databasePath).plainCopy()));
    const PrescanCounts counts = CountCandidates(request, criterion, listedShared.get(), context,
                                                 storage, prompter, searchWindow);
    if (!counts.finished)
        return request; // cancelled

    const bool mayProceed =
        !context.backupFiles || PassesBackupGates(counts.bytesToAdd, context, storage, prompter);
    searchWindow.enableProceed(mayProceed);
    // The wait comes first in the condition, so the window stays up with its counts even when a
    // gate has refused; the answer cannot override that refusal.
    const bool proceed = searchWindow.waitForAnswer() && mayProceed;

    // The counts are filled in for a declined search as well; the record goes along just with a
    // yes.
    request.filesToAdd = counts.filesToAdd;
    request.filesListed = counts.filesListed;
    request.bytesToAdd = counts.bytesToAdd;
    request.listed = listedShared;
    request.cancelled = !proceed;
    if (proceed)
        request.record = counts.record;
    return request;
}

AddRequest PrescanAddCriteria(const AddCriteria& presets, const CriteriaDialogFunction& dialog,
                              const CriterionMaker& makeCriterion, const PrescanContext& context,
                              store::DatabaseStore& storage, ui::Prompter& prompter,
                              const SearchWindowFactory& openSearchWindow, AddCriteria& accepted) {
    AddCriteria choice = presets;
    for (;;) {
        std::optional<AddCriteria> answer = dialog(choice);
        if (!answer)
            return AddRequest{};
        // Becomes what the next round of the dialog shows.
        choice = std::move(*answer);
        const LocationVerdict verdict =
            CheckLocation(choice.location, *context.mounts, context.probe);
        if (verdict.usable)
            break;
        // The answers are not used: whatever is replied, the dialog comes back.
        for (const ui::Message& message : verdict.messages)
            prompter.ask(message);
    }
    // Set before the search, so it holds the criteria even if the search is then cancelled.
    accepted = choice;
    const std::unique_ptr<ui::Progress> window = openSearchWindow();
    AddRequest request = PrescanAdd({choice.location, choice.notifyListed, choice.notifyNotAddable},
                                    makeCriterion(choice), context, storage, prompter, *window);
    // Not reached when the search throws; the unique_ptr still destroys the window then.
    window->finish();
    return request;
}

AddRequest PrescanAddLocation(const LocationDialog& dialog, const PrescanContext& context,
                              store::DatabaseStore& storage, ui::Prompter& prompter,
                              const SearchWindowFactory& openSearchWindow) {
    const auto locationDialog = [&dialog](const AddCriteria& shown) -> std::optional<AddCriteria> {
        const std::optional<LocationChoice> answer =
            dialog({shown.location, shown.notifyListed, shown.notifyNotAddable});
        if (!answer)
            return std::nullopt;
        // The fields not set here keep their defaults, which has no effect because the criterion
        // below ignores the criteria.
        AddCriteria chosen;
        chosen.location = answer->location;
        chosen.notifyListed = answer->notifyListed;
        chosen.notifyNotAddable = answer->notifyNotAddable;
        return chosen;
    };
    AddCriteria accepted;
    return PrescanAddCriteria(
        {}, locationDialog, [](const AddCriteria&) { return EveryFile(); }, context, storage,
        prompter, openSearchWindow, accepted);
}

} // namespace filecontents
