#include "filecontents/check/FileContentsChecker.h"

#include "crypto/BackupStore.h"
#include "filecontents/check/UpdateEntry.h"
#include "platform/EarlyJobs.h"
#include "platform/FileError.h"
#include "platform/Numbers.h"
#include "platform/PathResolver.h"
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
    return platform::ScanLeadingDouble(platform::FieldAt(line, 2)).value_or(0);
}

// Whether the file at path is no longer the one that was digested: a restore renamed its copy
// over it.
bool Replaced(const std::string& path, const platform::OpenedFile& digested) {
    const std::optional<platform::FileFacts> now = platform::TryStat(path);
    return !now || now->device != digested.facts.device || now->inode != digested.facts.inode;
}

} // namespace

ListedEntries CountListedEntries(const crypto::PlainCopy& entries) {
    ListedEntries listed;
    std::vector<LargeEntry>& largest = listed.largest;
    platform::LineReader reader(entries.fd(), entries.name());
    std::string line;
    for (uint64_t start = 0; reader.next(line); start = reader.offset()) {
        ++listed.count;
        const double size = RecordedSize(line);
        listed.recordedSize += size;
        // Tested here too, so that a line is copied only when it is kept.
        if (largest.size() < ListedEntries::kLargestEntriesKept || size > largest.back().size)
            platform::KeepAmongLargest(largest, LargeEntry{start, line, size},
                                       ListedEntries::kLargestEntriesKept,
                                       [](const LargeEntry& entry) { return entry.size; });
    }
    return listed;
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
    // A large file alone, digested from the start: its place among them.
    std::optional<std::size_t> early = std::nullopt;
};

namespace {

// At most this many entries are digested ahead of the one in hand (each changed one keeps its
// descriptor open until it is settled), in two jobs per worker so none waits for the committer.
constexpr size_t kMostEntriesAhead = 256;
// A job holds at most this many recorded bytes, so the file in hand is shown while it is read.
constexpr double kBytesPerJob = 256 * 1024;

platform::PipelineLimits LimitsFor(std::size_t workers) {
    return {.workers = workers, .maxInFlight = 2 * workers};
}

size_t EntriesPerJob(std::size_t jobsInFlight) {
    return std::clamp<size_t>(kMostEntriesAhead / jobsInFlight, 1, 16);
}

} // namespace

// The entries from a given offset of the plain copy on, read in order and digested at most a
// bounded distance ahead of the entry in hand: by the pool, taken back in their order, or with one
// worker by the committer itself when the entry is taken, so it never waits on a pool.
class FileContentsChecker::Lookahead {
public:
    Lookahead(const FileContentsChecker& checker, std::size_t workers)
        : checker_(checker), workers_(workers > 0 ? workers : platform::DigestWorkerCount()) {}

    // Drops whatever was digested ahead and goes on from the entry that starts at offset. At the
    // start of the check, the largest files are set digesting first.
    void restartAt(uint64_t offset) {
        const bool fromTheStart = !started_;
        started_ = true;
        stop();
        const crypto::PlainCopy& entries = checker_.store_.stored.plainCopy();
        reader_.emplace(entries.fd(), entries.name(), offset);
        peeked_ = atEnd_ = false;
        if (workers_ < 2)
            return;
        if (fromTheStart)
            startLargeFirst();
        pipeline_ = std::make_unique<Pipeline>(
            [this](DigestJob& job, const platform::StopFlag& stopping) {
                if (job.early)
                    if (std::optional<Finding> made = early_->claim(*job.early, stopping)) {
                        job.bytesRead->store(made->change.now.bytesDigested);
                        std::vector<Finding> findings;
                        findings.push_back(std::move(*made));
                        return findings;
                    }
                return checker_.digestJob(job, stopping);
            },
            LimitsFor(workers_));
        slots_ = pipeline_->maxInFlight();
        entriesPerJob_ = EntriesPerJob(slots_);
        bytesRead_ = std::make_unique<std::atomic<uint64_t>[]>(slots_);
        fed_ = taken_ = 0;
    }

    // Workers give up at their next block; nothing they were digesting is taken back.
    void stop() {
        pipeline_.reset();
        early_.reset(); // after the workers that ask it
        ready_.clear();
        pending_.clear();
    }

    // What the large files digested first gave is dropped: they are digested in their turn.
    void dropLargeFirst() {
        if (early_)
            early_->withdraw();
    }

    // The path of the entry in hand: the first one not yet taken; none after the last.
    const std::string* nextPath() {
        feed();
        return pending_.empty() ? nullptr : &pending_.front().path;
    }

    // The finding of the entry in hand. While it is digested the observer hears the bytes read so
    // far and is asked whether to stop, at least once per entry and otherwise at every block or
    // pump interval; nullopt when it says stop.
    std::optional<Finding> take(FileContentsObserver& observer) {
        std::optional<Finding> finding = pipeline_ ? takeDigested(observer) : digestHere(observer);
        if (finding) {
            offsetAfterTaken_ = pending_.front().end;
            pending_.pop_front();
        }
        return finding;
    }

    // Where the entry after the one last taken starts.
    uint64_t offsetAfterTaken() const { return offsetAfterTaken_; }

private:
    using Pipeline = platform::OrderedPipeline<DigestJob, std::vector<Finding>>;

    // An entry read and not yet taken: its path and where the entry after it starts.
    struct Pending {
        std::string path;
        uint64_t end = 0;
    };

    void startLargeFirst() {
        const CheckedDatabase& database = checker_.database_;
        std::vector<uint64_t> places;
        for (const LargeEntry& entry : database.largest)
            if (platform::WorthStartingEarly(static_cast<uint64_t>(entry.size),
                                             static_cast<uint64_t>(database.recordedSize), workers_,
                                             database.largeFileBytes)) {
                large_.push_back(&entry);
                places.push_back(entry.offset);
            }
        if (large_.empty())
            return;
        early_ = std::make_unique<platform::EarlyJobs<Finding>>(
            std::move(places), [this](std::size_t i, const platform::StopFlag& stopping) {
                return std::optional<Finding>(checker_.digestEntry(
                    large_[i]->line, [&stopping](uint64_t) { return !stopping.load(); }));
            });
    }

    static void reportRead(FileContentsObserver& observer, uint64_t read, uint64_t& reported) {
        if (read == reported)
            return;
        observer.onRead(read);
        reported = read;
    }

    std::optional<Finding> takeDigested(FileContentsObserver& observer) {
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

    std::optional<Finding> digestHere(FileContentsObserver& observer) {
        uint64_t reported = 0;
        Finding finding = checker_.digestEntry(inHand_, [&](uint64_t bytesDigested) {
            reportRead(observer, bytesDigested, reported);
            return !observer.cancelRequested();
        });
        if (finding.change.now.cancelled)
            return std::nullopt;
        reportRead(observer, finding.change.now.bytesDigested, reported);
        if (observer.cancelRequested())
            return std::nullopt;
        return finding;
    }

    // Keeps the look-ahead full: the pool's jobs, or with one worker the entry in hand. Feeding
    // happens only here, on the committer's thread, so a counter is reused only once the job that
    // had it was taken back.
    void feed() {
        if (!pipeline_) {
            if (pending_.empty() && peek())
                inHand_ = consume();
            return;
        }
        while (peek() && !pipeline_->full()) {
            std::atomic<uint64_t>& counter = bytesRead_[fed_++ % slots_];
            counter.store(0);
            const uint64_t start = peekedStart_;
            DigestJob job{nextRun(), &counter};
            if (early_ && job.lines.size() == 1)
                job.early = early_->jobAt(start);
            pipeline_->feed(std::move(job));
        }
    }

    // The lines of the next job: a few entries and at most kBytesPerJob recorded bytes, or one
    // larger file alone.
    std::vector<std::string> nextRun() {
        std::vector<std::string> run;
        double bytes = 0;
        while (run.size() < entriesPerJob_ && peek()) {
            const double size = RecordedSize(peekedLine_);
            if (!run.empty() && bytes + size > kBytesPerJob)
                break;
            run.push_back(consume());
            bytes += size;
        }
        return run;
    }

    // Whether another entry follows; it is read ahead by one, so a job can end before it.
    bool peek() {
        if (!peeked_ && !atEnd_) {
            peekedStart_ = reader_->offset();
            peeked_ = reader_->next(peekedLine_);
            atEnd_ = !peeked_;
        }
        return peeked_;
    }

    // The entry read ahead, now fed.
    std::string consume() {
        pending_.push_back({filecontents::EntryLinePath(peekedLine_), reader_->offset()});
        peeked_ = false;
        return std::move(peekedLine_);
    }

    const FileContentsChecker& checker_;
    const std::size_t workers_;
    std::optional<platform::LineReader> reader_;
    std::string peekedLine_;
    uint64_t peekedStart_ = 0; // where the line read ahead starts
    bool peeked_ = false;
    bool atEnd_ = false;
    std::deque<Pending> pending_; // read and fed, in order, not yet taken
    uint64_t offsetAfterTaken_ = 0;
    std::string inHand_; // with one worker: the line of the entry in hand
    bool started_ = false;
    // The large files digested first, from the start of the check, and their entries.
    std::vector<const LargeEntry*> large_;
    std::unique_ptr<platform::EarlyJobs<Finding>> early_;
    std::unique_ptr<Pipeline> pipeline_;
    std::size_t slots_ = 0;
    size_t entriesPerJob_ = 1;
    std::unique_ptr<std::atomic<uint64_t>[]> bytesRead_;
    std::deque<Finding> ready_; // taken back, not yet handed to the committer
    size_t fed_ = 0;            // jobs fed since the last restart
    size_t taken_ = 0;          // and taken back
};

ui::CheckTotals FileContentsChecker::run(FileContentsObserver& observer) {
    ui::CheckTotals totals;
    totals.listed = database_.listed;
    Lookahead ahead(*this, digestWorkers_);
    ahead.restartAt(0);
    size_t index = 0;
    int64_t taken = 0;
    while (const std::string* path = ahead.nextPath()) {
        if (database_.eachEntryOnce && taken == database_.listed)
            break;
        ++taken;
        observer.onItem(*path);
        std::optional<Finding> finding = ahead.take(observer);
        if (!finding) {
            totals.cancelled = true;
            break;
        }
        if (finding->outcome != Finding::Outcome::Same)
            ahead.dropLargeFirst();
        const Resume resume = settle(index, ahead.offsetAfterTaken(), *finding, observer, totals);
        if (resume.restartOffset)
            ahead.restartAt(*resume.restartOffset);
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
    // A job's entries are neighbours in walk order, mostly of one folder.
    platform::KeptFolder folder;
    for (const std::string& line : job.lines) {
        std::atomic<uint64_t>* counter = findings.empty() ? job.bytesRead : nullptr;
        findings.push_back(digestEntry(
            line,
            [counter, &stop](uint64_t bytesDigested) {
                if (counter)
                    counter->store(bytesDigested);
                return !stop.load();
            },
            &folder));
        if (stop.load())
            break; // nothing after a stop is taken back
    }
    return findings;
}

// Touches nothing but its line and what stays as it is while the check runs, so a worker may run
// it.
FileContentsChecker::Finding FileContentsChecker::digestEntry(const std::string& line,
                                                              const crypto::DigestProgress& onBlock,
                                                              platform::KeptFolder* folder) const {
    Finding finding;
    FileContentsChange& change = finding.change;
    change.path = filecontents::EntryLinePath(line);
    change.algorithm = database_.algorithm;
    try {
        finding.file.emplace(folder ? platform::OpenRegularForReadIn(folder->resolve(change.path),
                                                                     folder->name(), change.path)
                                    : platform::OpenRegularForRead(change.path));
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
    change.entry = filecontents::ParseEntryLine(line);
    change.recordedSize = RecordedSize(line);
    change.isDatabaseIndex = change.path == database_.databaseIndexPath;
    return finding;
}

FileContentsChecker::Resume FileContentsChecker::settle(size_t index, uint64_t nextOffset,
                                                        const Finding& finding,
                                                        FileContentsObserver& observer,
                                                        ui::CheckTotals& totals) {
    switch (finding.outcome) {
    case Finding::Outcome::Unreadable:
        observer.onUnreadable(finding.change.path, *finding.error);
        ++totals.unchecked;
        return {index + 1, std::nullopt};
    case Finding::Outcome::Changed:
        break;
    default:
        return {index + 1, std::nullopt};
    }
    ++totals.changed;
    const ui::CheckDecision decision = observer.onChange(finding.change);
    if (decision == ui::CheckDecision::Keep || finding.change.isDatabaseIndex) {
        if (Replaced(finding.change.path, *finding.file))
            return {index + 1, nextOffset};
        return {index + 1, std::nullopt};
    }
    return updateEntry(index, nextOffset, finding.change, *finding.file, decision);
}

FileContentsChecker::Resume FileContentsChecker::updateEntry(size_t index, uint64_t nextOffset,
                                                             const FileContentsChange& change,
                                                             const platform::OpenedFile& digested,
                                                             ui::CheckDecision decision) {
    const filecontents::FileContentsEntry updated =
        filecontents::MakeFileContentsEntry(change.path, change.now.hex, change.now.facts);
    RewrittenEntries rewritten = RewriteWithUpdatedEntry(store_.stored.plainCopy(), index, updated);
    EntryUpdate update{database_.path, rewritten.copy, change.path, {}};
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
        return {index + 1, nextOffset}; // the entry stays as it was, in its place
    store_.stored.replaceCopy(std::move(rewritten.copy));
    entriesRewritten_ = true;
    return {rewritten.resumeIndex, rewritten.resumeOffset};
}

} // namespace filecontents
