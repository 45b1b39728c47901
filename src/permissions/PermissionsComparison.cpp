/*
 * Compares each stored permissions line with the entries its path has now, and puts the result
 * into the log and the check window. prepare must come first: it takes the database over and
 * validates every line, so compare can split lines without testing them. compare then reads the
 * same plain copy again, reports differences to the observer and counts to the watcher. The totals
 * of the log come from the counts the last compare left.
 */
#include "permissions/PermissionsComparison.h"

#include "permissions/AccessRightWords.h"
#include "permissions/PermissionsRecord.h"
#include "platform/FileError.h"
#include "platform/RecordText.h"
#include "schedule/LogWords.h"
#include "ui/Progress.h"

namespace permissions {

namespace {

namespace ids = ui::progress_ids;
namespace words = schedule::logwords;

std::string Total(int64_t count, std::string_view words) {
    return std::to_string(count) + std::string(words);
}

} // namespace

// The block is built as one text and then cut at each line feed, so a double line feed also gives
// an empty log line. Text after the last line feed would be lost, which is why the block has to
// end with one.
void LogPermissionsChange(const PermissionsChange& change, schedule::ScheduledLogEntry& entry) {
    std::string block = std::string(words::kPermissionsFor) + change.storedPath +
                        std::string(words::kHaveBeenChanged) + "\n\n";
    block += std::string(words::kPreviousPermissions) + "\n\n";
    for (const std::string_view stored : PermissionsEntries(change.recorded))
        block += AccessEntryLines(stored);
    block += "\n\n" + std::string(words::kNewPermissions) + "\n\n";
    for (const std::string_view current : PermissionsEntries(change.current))
        block += AccessEntryLines(current);
    block += "\n";
    std::string_view rest = block;
    for (size_t end; (end = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(end + 1))
        entry.addLine(rest.substr(0, end));
}

// No path goes unchecked: one that can't be read is compared as the no-list text. The last line
// says "Files" unless exactly one path is unchanged.
std::vector<std::string> PermissionsLogTotals(const PermissionsCounts& counts) {
    // With 10 checked and 9 changed this is 1, the one case for the singular words; 0 takes the
    // plural. After a cancel, the interrupted line is in checked and so counts here as unchanged.
    const int64_t unchanged = counts.checked - counts.changed;
    return {Total(counts.checked, words::kPermissionsChecked),
            Total(0, words::kPermissionsUnchecked),
            Total(counts.changed, words::kPermissionsChanged),
            Total(unchanged,
                  unchanged == 1 ? words::kPermissionUnchanged : words::kPermissionsUnchanged)};
}

schedule::LogFormat<PermissionsChange, PermissionsComparison> PermissionsLogFormat() {
    return {.change = LogPermissionsChange,
            .totals = [](const PermissionsComparison& comparison, const schedule::LoggedCounts&) {
                return PermissionsLogTotals(comparison.counts());
            }};
}

const ui::Completion kCheckWindowCompletion = {
    .fields = {ids::kScanDrive, ids::kScanFile, ids::kScanTotal}, .emptiedId = ids::kScanStatus};

void PermissionsCheckShow::driveShown(const std::string& mountPoint) {
    if (ui::Progress* window = this->window())
        window->setText(ids::kScanDrive, mountPoint);
}

void PermissionsCheckShow::counted(const PermissionsCounts& counts) {
    // Kept even when nothing is drawn, so that the next drawing has the latest numbers.
    counts_ = counts;
    // A change is shown at once; the count of files at the window's pace.
    if (counts.changed != shownChanged_ || pacer_.due())
        showCounts();
}

void PermissionsCheckShow::finished(const PermissionsCounts& counts) {
    counts_ = counts;
    showCounts();
}

void PermissionsCheckShow::showCounts() {
    ui::Progress* window = this->window();
    if (!window)
        return;
    pacer_.restart();
    window->setText(ids::kScanTotal, std::to_string(counts_.examined));
    // shownChanged_ starts at -1, which no count equals, so the first call writes the changed
    // count even when it is 0.
    if (counts_.changed != shownChanged_) {
        shownChanged_ = counts_.changed;
        window->setText(ids::kChangedCount, std::to_string(counts_.changed));
    }
}

void ShowPermissionsCheckStart(ui::Progress& window) {
    window.setText(ids::kScanTotal, "0");
    window.setText(ids::kChangedCount, "0");
}

PermissionsComparison::PermissionsComparison(const platform::MountTable& mounts,
                                             PermissionsCheckWatcher* watcher)
    : mounts_(mounts), watcher_(watcher) {}

PermissionsComparison::~PermissionsComparison() = default;

int64_t PermissionsComparison::prepare(store::OpenedDatabase& opened) {
    // An earlier database is released before the new one is moved in, so one comparison can be
    // prepared again. Afterwards opened no longer holds a database.
    database_.reset();
    database_.emplace(std::move(*opened.stored));
    opened.stored.reset();
    lines_ = 0;
    // Every line is looked at before any is compared: a line no creation writes makes the
    // database damaged, and nothing of it is reported.
    const crypto::PlainCopy& copy = database_->plainCopy();
    platform::LineReader reader(copy.fd(), copy.name());
    PermissionsShapeCheck shape;
    for (std::string_view line; reader.next(line);) {
        if (!shape.hasShape(line))
            platform::ThrowFileCause(platform::kCauseInvalidFile, database_->path());
        ++lines_;
    }
    return lines_;
}

void PermissionsComparison::compare(ui::CheckObserver<PermissionsChange>& observer) {
    counts_ = {};
    ui::CheckTotals totals;
    totals.listed = lines_;
    // One reader for the run: what it looks up and makes serves every later line.
    PermissionsRecordReader reader;
    const platform::MountEntry* drive = nullptr;
    const crypto::PlainCopy& copy = database_->plainCopy();
    platform::LineReader lines(copy.fd(), copy.name());
    // The path and entries split from a line are views into this string and hold only until the
    // next line is read; what goes to the observer is therefore copied.
    for (std::string line; lines.next(line);) {
        const PermissionsRecord stored = SplitPermissionsRecord(line);
        const std::string path = platform::UnescapeRecordText(stored.path);
        // Counted before the cancel test, while examined is counted after it: a cancel at the
        // fifth line leaves checked at 5 and examined at 4.
        ++counts_.checked;
        observer.onItem(path);
        if (observer.cancelRequested()) {
            totals.cancelled = true;
            break;
        }
        ++counts_.examined;
        const platform::MountEntry* holder = mounts_.find(path);
        if (holder && holder != drive && watcher_)
            watcher_->driveShown(holder->mountPoint);
        // Set even when no mount holds the path, so the next path that has one shows its drive
        // again.
        drive = holder;
        // A path gone since the database was made is passed over.
        const std::optional<std::string> current = CurrentPermissionsRecord(reader, path);
        // The texts are compared whole, so the same entries in another order count as a change
        // too.
        if (current && *current != stored.entries) {
            ++counts_.changed;
            observer.onChange(
                {path, std::string(stored.path), std::string(stored.entries), *current});
        }
        if (watcher_)
            watcher_->counted(counts_);
    }
    // After a cancel the totals carry only the number of lines listed and the cancelled mark, and
    // the watcher gets no finished call; the observer's onFinished comes either way.
    if (!totals.cancelled) {
        totals.checked = counts_.examined;
        totals.changed = counts_.changed;
        // A path passed over as gone was still examined, so it falls under identical: 100 examined
        // with 3 changed gives 97, whatever number of them are gone.
        totals.identical = counts_.examined - counts_.changed;
        if (watcher_)
            watcher_->finished(counts_);
    }
    observer.onFinished(totals);
}

} // namespace permissions
