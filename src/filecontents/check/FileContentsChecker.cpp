#include "filecontents/check/FileContentsChecker.h"

#include "crypto/BackupStore.h"
#include "filecontents/check/UpdateEntry.h"
#include "platform/FileError.h"
#include "platform/Numbers.h"
#include "platform/RecordText.h"
#include "session/Settings.h"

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

double RecordedTotalSize(const std::vector<std::string>& lines) {
    double total = 0;
    for (const std::string& line : lines)
        total += RecordedSize(line);
    return total;
}

// What digesting one entry came to; the decisions it leads to are taken in settle().
struct FileContentsChecker::Finding {
    enum class Outcome { Same, Changed, Unreadable, Cancelled };
    Outcome outcome = Outcome::Same;
    FileContentsChange change; // the path always; the rest when changed
    std::optional<platform::FileError> error;
    // The descriptor that was digested, held while the change is settled, so a renewed backup
    // copy is made of the very version the new entry records.
    std::optional<platform::OpenedFile> file;
};

ui::CheckTotals FileContentsChecker::run(FileContentsObserver& observer) {
    ui::CheckTotals totals;
    totals.listed = static_cast<int64_t>(database_.lines.size());
    size_t index = 0;
    while (index < database_.lines.size()) {
        const Finding finding = digestEntry(database_.lines[index], observer);
        if (finding.outcome == Finding::Outcome::Cancelled) {
            totals.cancelled = true;
            break;
        }
        index = settle(index, finding, observer, totals);
    }
    if (!totals.cancelled) {
        totals.checked = totals.listed - totals.unchecked;
        totals.identical = totals.checked - totals.changed;
    }
    observer.onFinished(totals);
    return totals;
}

FileContentsChecker::Finding
FileContentsChecker::digestEntry(std::string_view line, FileContentsObserver& observer) const {
    Finding finding;
    FileContentsChange& change = finding.change;
    change.path = database::EntryLinePath(line);
    change.algorithm = database_.algorithm;
    observer.onItem(change.path);

    const auto onBlock = [&observer](uint64_t bytesDigested) {
        observer.onRead(bytesDigested);
        return !observer.cancelRequested();
    };
    try {
        finding.file.emplace(platform::OpenRegularForRead(change.path));
        change.now =
            crypto::DigestOpenedFile(*finding.file, change.path, database_.algorithm, onBlock);
    } catch (const platform::FileError& error) {
        finding.outcome = Finding::Outcome::Unreadable;
        finding.error = error;
        return finding;
    }
    if (change.now.cancelled || (change.now.bytesDigested == 0 && observer.cancelRequested())) {
        finding.outcome = Finding::Outcome::Cancelled;
        return finding;
    }
    change.recordedDigest = RecordedDigest(line, crypto::DigestHexLength(database_.algorithm));
    if (change.now.hex == change.recordedDigest) {
        finding.file.reset();
        return finding;
    }

    finding.outcome = Finding::Outcome::Changed;
    change.entry = database::ParseEntryLine(line);
    change.recordedSize = RecordedSize(line);
    change.isDatabaseIndex = change.path == database_.databaseIndexPath;
    return finding;
}

size_t FileContentsChecker::settle(size_t index, const Finding& finding,
                                   FileContentsObserver& observer, ui::CheckTotals& totals) {
    switch (finding.outcome) {
    case Finding::Outcome::Unreadable:
        observer.onUnreadable(finding.change.path, *finding.error);
        ++totals.unchecked;
        return index + 1;
    case Finding::Outcome::Changed:
        break;
    default:
        return index + 1;
    }
    ++totals.changed;
    const ui::CheckDecision decision = observer.onChange(finding.change);
    if (decision == ui::CheckDecision::Keep || finding.change.isDatabaseIndex)
        return index + 1;
    return updateEntry(index, finding.change, *finding.file, decision);
}

size_t FileContentsChecker::updateEntry(size_t index, const FileContentsChange& change,
                                        const platform::OpenedFile& digested,
                                        ui::CheckDecision decision) {
    const database::FileContentsEntry updated =
        database::MakeFileContentsEntry(change.path, change.now.hex, change.now.facts);
    RewrittenEntries rewritten = RewriteWithUpdatedEntry(database_.lines, index, updated);
    EntryUpdate update{database_.path, JoinEntryLines(rewritten.lines), change.path, {}};
    if (decision == ui::CheckDecision::UpdateAndRenewBackup) {
        const bool encrypted = store_.settings.isOn(session::Setting::EncryptBackupFiles);
        if (store_.backupNumber)
            update.renewal.emplace(EntryUpdate::Renewal{
                crypto::BackupStoreOf(store_.backupFolder, *store_.backupNumber),
                encrypted ? crypto::kCopyEncrypted : crypto::kCopyPlain,
                DigestedFile{digested, change.now}});
    }
    if (CommitEntryUpdate(update, store_.index, store_.prompter, store_.status, store_.pump) ==
        UpdateOutcome::KeptOld)
        return index + 1; // the entry stays as it was, in its place
    store_.stored.rewrite(update.databaseText);
    database_.lines = std::move(rewritten.lines);
    entriesRewritten_ = true;
    return rewritten.resumeIndex;
}

} // namespace filecontents
