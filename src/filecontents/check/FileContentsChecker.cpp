#include "filecontents/check/FileContentsChecker.h"

#include "crypto/BackupStore.h"
#include "filecontents/check/UpdateEntry.h"
#include "platform/FileError.h"
#include "platform/Numbers.h"
#include "platform/RecordText.h"
#include "session/Settings.h"
#include "ui/PumpPacer.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <iterator>
#include <memory>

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

// Whether the file at path is no longer the one that was digested: a restore renamed its copy
// over it.
bool Replaced(const std::string& path, const platform::OpenedFile& digested) {
    const std::optional<platform::FileFacts> now = platform::TryStat(path);
    return !now || now->device != digested.facts.device || now->inode != digested.facts.inode;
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
    enum class Outcome { Same, Changed, Unreadable };
    Outcome outcome = Outcome::Same;
    FileContentsChange change; // the path always; the rest when changed
    std::optional<platform::FileError> error;
    // The descriptor that was digested, held while the change is settled, so a renewed backup
    // copy is made of the very version the new entry records.
    std::optional<platform::OpenedFile> file;
};

// A run of consecutive entries handed to one worker: enough small files that handing them over
// costs little beside digesting them, or a large file on its own. It owns its lines, so an
// update that rewrites the entries never races a worker, and has a counter for the bytes read of
// its first entry (the one the committer waits on), which the committer passes on.
struct FileContentsChecker::DigestJob {
    std::vector<std::string> lines;
    std::atomic<uint64_t>* bytesRead = nullptr;
};

namespace {

// At most this many entries are digested ahead of the one in hand (each changed one keeps its
// descriptor open until it is settled), in two jobs per worker so none waits for the committer.
constexpr size_t kMostEntriesAhead = 256;
// A job holds at most this many recorded bytes, so the file in hand is shown while it is read.
constexpr double kBytesPerJob = 256 * 1024;

platform::PipelineLimits LimitsFor(std::size_t workers) {
    const std::size_t count = workers > 0 ? workers : platform::OnlineWorkerCount();
    return {.workers = count, .maxInFlight = 2 * count};
}

size_t EntriesPerJob(std::size_t jobsInFlight) {
    return std::clamp<size_t>(kMostEntriesAhead / jobsInFlight, 1, 16);
}

} // namespace

// The entries from a given one on, digested by the pool at most the pipeline's bound ahead of the
// entry in hand and taken back in their order.
class FileContentsChecker::Lookahead {
public:
    Lookahead(const FileContentsChecker& checker, std::size_t workers)
        : checker_(checker), workers_(workers) {}

    // Drops whatever was digested ahead and goes on from the entry at index.
    void restartAt(size_t index) {
        stop();
        pipeline_ = std::make_unique<Pipeline>(
            [this](DigestJob& job, const platform::StopFlag& stopping) {
                return checker_.digestJob(job, stopping);
            },
            LimitsFor(workers_));
        slots_ = pipeline_->maxInFlight();
        entriesPerJob_ = EntriesPerJob(slots_);
        bytesRead_ = std::make_unique<std::atomic<uint64_t>[]>(slots_);
        next_ = index;
        fed_ = taken_ = 0;
    }

    // Workers give up at their next block; nothing they were digesting is taken back.
    void stop() {
        pipeline_.reset();
        ready_.clear();
    }

    // The finding of the entry in hand: the first entry not yet taken back. While it is digested
    // the observer hears the bytes read so far and is asked whether to stop, at least once per
    // entry and otherwise every pump interval; nullopt when it says stop.
    std::optional<Finding> take(FileContentsObserver& observer) {
        uint64_t reported = 0;
        while (ready_.empty()) {
            feed();
            std::optional<std::vector<Finding>> findings = pipeline_->take(ui::kPumpInterval);
            if (findings) {
                ++taken_;
                std::move(findings->begin(), findings->end(), std::back_inserter(ready_));
                break;
            }
            reportRead(observer, bytesRead_[taken_ % slots_].load(), reported);
            if (observer.cancelRequested())
                return std::nullopt;
        }
        Finding finding = std::move(ready_.front());
        ready_.pop_front();
        reportRead(observer, finding.change.now.bytesDigested, reported);
        if (observer.cancelRequested())
            return std::nullopt;
        return finding;
    }

private:
    using Pipeline = platform::OrderedPipeline<DigestJob, std::vector<Finding>>;

    static void reportRead(FileContentsObserver& observer, uint64_t read, uint64_t& reported) {
        if (read == reported)
            return;
        observer.onRead(read);
        reported = read;
    }

    // Keeps the pool's look-ahead full. Feeding happens only here, on the committer's thread, so
    // a counter is reused only once the job that had it was taken back.
    void feed() {
        while (next_ < checker_.database_.lines.size() && !pipeline_->full()) {
            std::atomic<uint64_t>& counter = bytesRead_[fed_++ % slots_];
            counter.store(0);
            pipeline_->feed(DigestJob{nextRun(), &counter});
        }
    }

    // The lines of the next job: a few entries and at most kBytesPerJob recorded bytes, or one
    // larger file alone.
    std::vector<std::string> nextRun() {
        const std::vector<std::string>& lines = checker_.database_.lines;
        std::vector<std::string> run;
        double bytes = 0;
        while (next_ < lines.size() && run.size() < entriesPerJob_) {
            const double size = RecordedSize(lines[next_]);
            if (!run.empty() && bytes + size > kBytesPerJob)
                break;
            run.push_back(lines[next_++]);
            bytes += size;
        }
        return run;
    }

    const FileContentsChecker& checker_;
    const std::size_t workers_;
    std::unique_ptr<Pipeline> pipeline_;
    std::size_t slots_ = 0;
    size_t entriesPerJob_ = 1;
    std::unique_ptr<std::atomic<uint64_t>[]> bytesRead_;
    std::deque<Finding> ready_; // taken back, not yet handed to the committer
    size_t next_ = 0;           // the next entry to feed
    size_t fed_ = 0;            // jobs fed since the last restart
    size_t taken_ = 0;          // and taken back
};

ui::CheckTotals FileContentsChecker::run(FileContentsObserver& observer) {
    ui::CheckTotals totals;
    totals.listed = static_cast<int64_t>(database_.lines.size());
    Lookahead ahead(*this, digestWorkers_);
    ahead.restartAt(0);
    size_t index = 0;
    while (index < database_.lines.size()) {
        observer.onItem(database::EntryLinePath(database_.lines[index]));
        std::optional<Finding> finding = ahead.take(observer);
        if (!finding) {
            totals.cancelled = true;
            break;
        }
        const Resume resume = settle(index, *finding, observer, totals);
        if (resume.filesWritten)
            ahead.restartAt(resume.index);
        index = resume.index;
    }
    ahead.stop();
    if (!totals.cancelled) {
        totals.checked = totals.listed - totals.unchecked;
        totals.identical = totals.checked - totals.changed;
    }
    observer.onFinished(totals);
    return totals;
}

std::vector<FileContentsChecker::Finding>
FileContentsChecker::digestJob(DigestJob& job, const platform::StopFlag& stop) const {
    std::vector<Finding> findings;
    findings.reserve(job.lines.size());
    for (const std::string& line : job.lines) {
        std::atomic<uint64_t>* counter = findings.empty() ? job.bytesRead : nullptr;
        findings.push_back(digestEntry(line, counter, stop));
        if (stop.load())
            break; // nothing after a stop is taken back
    }
    return findings;
}

// Runs on a worker: touches nothing but its line and what stays as it is while the check runs.
FileContentsChecker::Finding
FileContentsChecker::digestEntry(const std::string& line, std::atomic<uint64_t>* bytesRead,
                                 const platform::StopFlag& stop) const {
    Finding finding;
    FileContentsChange& change = finding.change;
    change.path = database::EntryLinePath(line);
    change.algorithm = database_.algorithm;

    const auto onBlock = [bytesRead, &stop](uint64_t bytesDigested) {
        if (bytesRead)
            bytesRead->store(bytesDigested);
        return !stop.load();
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
    if (change.now.cancelled)
        return finding; // stopped: nothing after a stop is taken back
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

FileContentsChecker::Resume FileContentsChecker::settle(size_t index, const Finding& finding,
                                                        FileContentsObserver& observer,
                                                        ui::CheckTotals& totals) {
    switch (finding.outcome) {
    case Finding::Outcome::Unreadable:
        observer.onUnreadable(finding.change.path, *finding.error);
        ++totals.unchecked;
        return {index + 1};
    case Finding::Outcome::Changed:
        break;
    default:
        return {index + 1};
    }
    ++totals.changed;
    const ui::CheckDecision decision = observer.onChange(finding.change);
    const bool restored = Replaced(finding.change.path, *finding.file);
    if (decision == ui::CheckDecision::Keep || finding.change.isDatabaseIndex)
        return {index + 1, restored};
    return {updateEntry(index, finding.change, *finding.file, decision), true};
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
