/*
 * Compares the stored lines of a services database with records built from the services listed
 * now, and tells an observer of each difference. prepare must run before compare: it loads and
 * indexes the lines that compare looks up by name. compare walks the live services first and marks
 * each stored line it meets; the lines left unmarked are the removed services. Differences go
 * through report, which keeps the counts, the observer and the optional show in step.
 */
#include "services/ServiceChecker.h"

#include "platform/FileError.h"
#include "platform/RecordText.h"
#include "services/ServiceEnumeration.h"
#include "ui/Progress.h"

namespace services {

namespace {

// A stored line's name: its text before the first DEL.
std::string_view StoredName(std::string_view line) {
    return line.substr(0, line.find(platform::kFieldSeparator));
}

} // namespace

const ui::Completion kCheckWindowCompletion = {.fields = {ui::progress_ids::kServiceName,
                                                          ui::progress_ids::kServiceFile,
                                                          ui::progress_ids::kServiceTotal}};

// The texts are kept on each call but drawn only when the pacer is due. A record whose
// configuration was not read leaves the earlier name and path in place, while the total still
// moves on.
void ProgressServiceShow::serviceTaken(const ServiceRecord& record, uint64_t checked) {
    if (record.configurationRead) {
        name_ = record.name;
        file_ = record.binaryPath;
    }
    ui::Progress* window = this->window();
    if (!window || !pacer_.due())
        return;
    pacer_.restart();
    window->setText(ids_.name, name_);
    window->setText(ids_.file, file_);
    window->setText(ids_.total, std::to_string(checked));
}

void ProgressServiceShow::counted(const frames::ChangeCounts& counts) {
    if (ui::Progress* window = this->window())
        counts.showIn(*window, ids_);
}

ServiceChecker::ServiceChecker(platform::ServiceSource& source, ServiceCheckShow* show)
    : source_(source), show_(show) {}

int64_t ServiceChecker::prepare(store::OpenedDatabase& opened) {
    stored_.clear();
    byName_.clear();
    const crypto::PlainCopy& copy = opened.stored->plainCopy();
    platform::LineReader reader(copy.fd(), copy.name());
    std::string line;
    while (reader.next(line))
        stored_.push_back(line);
    // A line no creation wrote, or a second line of one name, makes the database damaged before
    // anything is reported of it.
    byName_.reserve(stored_.size());
    // Indexed only once all lines are in: the keys are views into the strings of stored_, and a
    // push_back that reallocates could leave them dangling. try_emplace refuses a name already
    // present, so two lines of one name end here even if the rest of their fields differ.
    for (size_t i = 0; i < stored_.size(); ++i)
        if (!HasServiceRecordShape(stored_[i]) ||
            !byName_.try_emplace(StoredName(stored_[i]), i).second)
            platform::ThrowFileCause(platform::kCauseInvalidFile, opened.stored->path());
    // The lines are now held in memory. This comes last because copy and the path used above
    // belong to the stored database.
    opened.stored.reset();
    return static_cast<int64_t>(stored_.size());
}

// Counts first, so that the show receives totals that already include this change.
void ServiceChecker::report(ui::CheckObserver<ServiceChange>& observer, ServiceChange change) {
    counts_.count(change);
    observer.onChange(change);
    if (show_)
        show_->counted(counts_);
}

void ServiceChecker::compare(ui::CheckObserver<ServiceChange>& observer) {
    counts_ = {};
    checked_ = 0;
    const std::vector<ServiceEntry> entries = ListServicesToStore(source_);

    ui::CheckTotals totals;
    totals.listed = static_cast<int64_t>(stored_.size());
    // Which stored lines a listed service found.
    std::vector<bool> found(stored_.size(), false);
    int64_t identical = 0;
    for (const ServiceEntry& entry : entries) {
        const ServiceRecord record = BuildServiceRecord(source_, entry);
        // Asked before the service is counted or compared, so the one in hand is left out. The
        // removal pass is skipped as well: services not yet visited would otherwise look removed.
        if (observer.cancelRequested()) {
            totals.cancelled = true;
            totals.changed = counts_.added + counts_.removed + counts_.changed;
            observer.onFinished(totals);
            return;
        }
        observer.onItem(record.name);
        ++checked_;
        if (show_)
            show_->serviceTaken(record, checked_);
        std::string live = record.text();
        // Found by the name as the record holds it, escaped.
        const auto stored = byName_.find(StoredName(live));
        if (stored == byName_.end()) {
            report(observer, {.code = ServiceChangeCode::Added,
                              .name = record.name,
                              .storedRecord = {},
                              .liveRecord = std::move(live)});
            continue;
        }
        found[stored->second] = true;
        observer.onStoredEntry();
        // The whole text is compared, so a difference in one field is enough to make the service
        // changed.
        if (stored_[stored->second] == live)
            ++identical;
        else
            report(observer, {.code = ServiceChangeCode::Changed,
                              .name = record.name,
                              .storedRecord = stored_[stored->second],
                              .liveRecord = std::move(live)});
    }
    // With a, b and c stored and b and d listed, the loop above marks b and reports d as added;
    // this one reports a, then c, as removed.
    for (size_t i = 0; i < stored_.size(); ++i) {
        if (found[i])
            continue;
        const std::string& line = stored_[i];
        const std::string_view name = StoredName(line);
        observer.onStoredEntry();
        report(observer, {.code = ServiceChangeCode::Removed,
                          .name = std::string(name),
                          .storedRecord = line,
                          .liveRecord = {}});
    }
    totals.changed = counts_.added + counts_.removed + counts_.changed;
    totals.checked = static_cast<int64_t>(checked_);
    totals.identical = identical;
    observer.onFinished(totals);
}

} // namespace services
