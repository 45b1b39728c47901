/*
 * Carries a check's events to the user: the checker's calls move a progress window, and a change
 * leads through sound, message and details dialog to a decision handed back to the checker. For
 * each file onItem must come before its onRead calls, because the chunk count kept between them
 * starts again there. A restore is carried out here, within onChange, while an update is only
 * returned as a decision for the checker to perform. onFinished closes the progress window and,
 * unless the check was cancelled, shows the totals.
 */
#include "filecontents/check/InteractiveCheckObserver.h"

#include "filecontents/check/CheckTexts.h"
#include "platform/Numbers.h"
#include "ui/FailureText.h"
#include "ui/Progress.h"
#include "ui/Prompter.h"

namespace filecontents {

ui::ProgressMeter CheckProgressMeter(ui::Progress* progress, int64_t listed, double recordedTotal) {
    progress->setRange(0, ui::kProgressUpper);
    // A negative total is raised to zero first, since converting a negative double to an unsigned
    // integer is undefined.
    return ui::ProgressMeter(progress, ui::RecordedTotalScale(recordedTotal),
                             static_cast<uint64_t>(std::max(recordedTotal, 0.0)), listed,
                             {.itemId = ui::progress_ids::kCheckFile,
                              .itemInterval = std::chrono::milliseconds(0),
                              .dataUnit = " bytes.",
                              .quietWithoutWork = false});
}

namespace {

ui::CheckDecision DecisionFor(ChangeAction action) {
    switch (action) {
    case ChangeAction::UpdateAndRenewBackup:
        return ui::CheckDecision::UpdateAndRenewBackup;
    case ChangeAction::UpdateKeepBackup:
        return ui::CheckDecision::Update;
    // Restore lands here too: the file is put back to what the entry records, so the entry itself
    // stays as it is.
    default:
        return ui::CheckDecision::Keep;
    }
}

} // namespace

// The meter is built from progress_ and setup_, not from the moved-from parameters, so both
// members must stay declared ahead of meter_.
InteractiveCheckObserver::InteractiveCheckObserver(Setup setup,
                                                   std::unique_ptr<ui::Progress> progress)
    : setup_(std::move(setup)), progress_(std::move(progress)),
      meter_(CheckProgressMeter(progress_.get(), setup_.listed, setup_.recordedTotal)) {
    setup_.restore.pump = [this] { pump(); };
}

void InteractiveCheckObserver::pump() {
    progress_->pump();
}

void InteractiveCheckObserver::onItem(const std::string& name) {
    meter_.takeUp(name, ProgressPathText(name));
    chunksOfFile_ = 0;
}

// bytesRead is the running total for the file in hand and must not fall, or the unsigned
// difference would wrap. Only whole chunks count: a total of 100 advances the meter by 64, then
// 200 makes 3 chunks and advances it by 128, leaving 8 bytes uncounted until the next chunk fills.
void InteractiveCheckObserver::onRead(uint64_t bytesRead) {
    const uint64_t chunks = bytesRead / 64;
    meter_.advance((chunks - chunksOfFile_) * 64);
    chunksOfFile_ = chunks;
}

bool InteractiveCheckObserver::cancelRequested() {
    return progress_->checkCancel();
}

void InteractiveCheckObserver::onUnreadable(const std::string& name,
                                            const platform::FileError& error) {
    setup_.prompter.warn(ui::CouldntText("check", name, error.causeName()));
}

ui::CheckDecision InteractiveCheckObserver::onChange(const FileContentsChange& change) {
    if (setup_.changeSound)
        setup_.sound.play(*setup_.changeSound);
    setup_.prompter.ask({change.path + " has been changed! ", {}, ui::Icon::None, ui::Buttons::Ok});

    const ChangedFileDetails details = detailsOf(change);
    const ChangeAction action = setup_.dialogs.showChangedFile(details);
    // For the database's own index the dialog only informs: whatever was chosen, nothing is
    // restored or updated.
    if (details.databaseIndexChanged)
        return ui::CheckDecision::Keep;
    if (action == ChangeAction::Restore)
        restore(change, details.name);
    return DecisionFor(action);
}

// When the recorded line did not parse there is no entry, so the recorded times read
// "Indeterminate" and the recorded attributes stay empty; digest and size come from the change
// itself.
ChangedFileDetails InteractiveCheckObserver::detailsOf(const FileContentsChange& change) const {
    const std::optional<filecontents::FileContentsEntry>& entry = change.entry;
    const platform::FileFacts& now = change.now.facts;
    ChangedFileDetails details;
    details.path = change.path;
    details.name = SplitNameLines(change.path);
    details.lastChecked = setup_.lastChecked;
    details.fileType =
        (setup_.fileTypeText ? setup_.fileTypeText(change.path) : std::string()) + ".";
    details.digestAdded = change.recordedDigest;
    details.digestNow = change.now.hex;
    details.sizeAdded = SizeText(change.recordedSize);
    details.sizeNow = SizeText(static_cast<double>(now.size));
    details.attributesAdded = entry ? std::string(AttributesAddedText(entry->attributeCode)) : "";
    details.attributesNow = std::string(AttributesNowText(now.attributes));
    details.modifiedAdded = entry ? FileTimeText(entry->modified) : "Indeterminate";
    details.modifiedNow = FileTimeText(now.lastWrite);
    details.createdAdded = entry ? FileTimeText(entry->created) : "Indeterminate";
    details.createdNow = FileTimeText(now.creation);
    details.databaseIndexChanged = change.isDatabaseIndex;
    details.digestTruncated = change.algorithm == crypto::DigestAlgorithm::Sha512;
    return details;
}

// The outcome is not passed on, as RestoreWithMessages tells the user itself. The recorded digest
// goes along because the backup copy must give it before it replaces the file.
void InteractiveCheckObserver::restore(const FileContentsChange& change, const NameLines& name) {
    RestoreChoice choice;
    choice.path = change.path;
    choice.name = name;
    RestoreRequest request;
    request.databasePath = setup_.databasePath;
    request.filePath = change.path;
    request.attributeCode = change.entry ? change.entry->attributeCode : 8;
    request.action = setup_.dialogs.chooseRestoreAction(choice);
    request.expectedDigest = change.recordedDigest;
    request.algorithm = change.algorithm;
    RestoreWithMessages(request, setup_.restore, setup_.restorePlace);
}

void InteractiveCheckObserver::onFinished(const ui::CheckTotals& totals) {
    // A cancelled check leaves the bar where it stopped and shows no summary.
    if (totals.cancelled) {
        progress_->finish();
        return;
    }
    meter_.fill();
    progress_->finish();
    showSummary(totals);
}

void InteractiveCheckObserver::showSummary(const ui::CheckTotals& totals) {
    CheckSummary summary;
    summary.name = SplitNameLines(setup_.databasePath);
    summary.checkedTime = LocalTimeText(platform::FileTimeNow());
    summary.filesChecked = platform::FormatInteger(totals.checked);
    summary.filesChanged = platform::FormatInteger(totals.changed);
    summary.filesIdentical = platform::FormatInteger(totals.identical);
    summary.filesUnchecked = platform::FormatInteger(totals.unchecked);
    summary.filesListed = platform::FormatInteger(totals.listed);
    summary.totalListed = summary.filesListed;
    setup_.dialogs.showSummary(summary);
}

} // namespace filecontents
