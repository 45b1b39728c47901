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
#include <memory>
#include <sys/resource.h>

namespace filecontents {

namespace {

// The text of the recorded digest: exactly the algorithm's length after the path's separator.
std::string_view RecordedDigest(std::string_view line, size_t length) {
    const size_t separator = line.find(platform::kFieldSeparator);
    if (separator == std::string_view::npos)
        return {};
    return line.substr(separator + 1, length);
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
    uint64_t end = 0; // where the entry after this one starts in the plain copy
};

// A run of consecutive entries handed to one worker: enough small files that handing them over
// costs little beside digesting them, or a large file on its own. It owns its lines, so an
// update that rewrites the entries never races a worker, and has a counter for the bytes read of
// its first entry (the one the committer waits on), which the committer passes on.
struct FileContentsChecker::DigestJob {
    std::vector<std::string> lines;
    std::vector<uint64_t> ends; // where the entry after each line starts
    std::atomic<uint64_t>* bytesRead = nullptr;
    // A large file alone, digested from the start: its place among them.
    std::optional<std::size_t> early = std::nullopt;
};

namespace {

// A job holds at most this many entries, and at most this many recorded bytes, so the file in
// hand is shown while it is read.
constexpr size_t kEntriesPerJob = 16;
constexpr double kBytesPerJob = 256 * 1024;

// At most this many entries are digested ahead of the one in hand. Beside busy programs a worker
// is held off the processors for a whole round of the threads that run, while the others go on
// ahead until this many wait for its job, so it takes many to keep them going; but each changed
// entry keeps its descriptor open until it is settled, so never more than half the descriptors
// the process may hold beside its own files.
size_t MostEntriesAhead() {
    constexpr size_t kMost = 2048;
    constexpr rlim_t kKeptForTheRest = 128; // the program's own files, the store, the windows
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kMost;
    const rlim_t room =
        limit.rlim_cur > 2 * kKeptForTheRest ? (limit.rlim_cur - kKeptForTheRest) / 2 : 16;
    return std::clamp<size_t>(static_cast<size_t>(room), 16, kMost);
}

// Jobs out at once: at least two per worker, so none waits for the committer, and at first no
// more, as all that was done ahead is dropped when the check starts again after an update. Each
// job settled lets one more out and one more in time, up to the most.
platform::PipelineLimits LimitsFor(std::size_t workers) {
    return {.workers = workers,
            .maxInFlight = std::max(2 * workers, MostEntriesAhead() / kEntriesPerJob),
            .firstWindow = 2 * workers};
}

} // namespace

// The entries from a given offset of the plain copy on, read in order and digested at most a
// bounded distance ahead of the entry in hand: by the pool, taken back in their order, or with one
// worker by the committer itself when the entry is taken, so it never waits on a pool.
//
// The pool's workers read the entries themselves: the one whose turn it is cuts the next job from
// the plain copy, the rest digest theirs, and each parses its own entries. The committer only
// takes the findings back in order, a run of finished jobs at a time, and tells the observer:
// beside busy programs its thread gets one share of the processors among all that run, so what
// it alone does must be little, and it must seldom sleep and be woken.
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
        inHand_.reset();
        if (workers_ < 2)
            return;
        if (fromTheStart)
            startLargeFirst();
        // Ready before the pool, whose workers start cutting jobs at once.
        const platform::PipelineLimits limits = LimitsFor(workers_);
        slots_ = limits.maxInFlight;
        bytesRead_ = std::make_unique<std::atomic<uint64_t>[]>(slots_);
        firstPaths_.assign(slots_, std::nullopt);
        takenJobs_ = 0;
        pipeline_ = std::make_unique<Pipeline>(
            [this](std::size_t sequence) { return nextJob(sequence); },
            [this](DigestJob& job, const platform::StopFlag& stopping) {
                if (job.early)
                    if (std::optional<Finding> made = early_->claim(*job.early, stopping)) {
                        job.bytesRead->store(made->change.now.bytesDigested);
                        made->end = job.ends.front();
                        std::vector<Finding> findings;
                        findings.push_back(std::move(*made));
                        return findings;
                    }
                return checker_.digestJob(job, stopping);
            },
            limits);
    }

    // Workers give up at their next block; nothing they were digesting is taken back.
    void stop() {
        pipeline_.reset();
        early_.reset(); // after the workers that ask it
        jobs_.clear();
        job_ = entry_ = 0;
    }

    // What the large files digested first gave is dropped: they are digested in their turn.
    void dropLargeFirst() {
        if (early_)
            early_->withdraw();
    }

    // The path of the entry in hand: the first one not yet taken; none after the last.
    const std::string* nextPath() {
        if (!pipeline_) {
            if (!inHand_ && peek())
                inHand_ =
                    InHand{filecontents::EntryLinePath(peekedLine_), consume(), reader_->offset()};
            return inHand_ ? &inHand_->path : nullptr;
        }
        for (;;) {
            if (const Finding* next = current())
                return &next->change.path;
            if (takeFinished(std::chrono::milliseconds(0)))
                continue;
            // Not digested yet: its path as the worker that took its job up gave it.
            if (pipeline_->waitFed(ui::kPumpInterval)) {
                if (const std::optional<std::string>& first = firstPaths_[takenJobs_ % slots_])
                    return &*first;
                continue; // the entries could not be read there: taking the job throws why
            }
            if (pipeline_->done())
                return nullptr;
        }
    }

    // The finding of the entry in hand, held until the next entry is asked for. While it is
    // digested the observer hears the bytes read so far and is asked whether to stop, at least
    // once per entry and otherwise at every block or pump interval; none when it says stop.
    Finding* take(FileContentsObserver& observer) {
        Finding* finding = pipeline_ ? takeDigested(observer) : digestHere(observer);
        if (finding) {
            offsetAfterTaken_ = finding->end;
            if (pipeline_)
                ++entry_;
            else
                inHand_.reset();
        }
        return finding;
    }

    // Where the entry after the one last taken starts.
    uint64_t offsetAfterTaken() const { return offsetAfterTaken_; }

private:
    using Pipeline = platform::OrderedPipeline<DigestJob, std::vector<Finding>>;

    // With one worker: the entry read and not yet taken.
    struct InHand {
        std::string path;
        std::string line;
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

    // The finding of the entry in hand among the jobs taken back; none when they are used up.
    // Each job settled lets one more out, so the workers go no further ahead of a change shown
    // than before it was found.
    Finding* current() {
        std::size_t settled = 0;
        while (job_ < jobs_.size() && entry_ == jobs_[job_].size()) {
            ++job_;
            entry_ = 0;
            ++settled;
        }
        pipeline_->settled(settled);
        return job_ < jobs_.size() ? &jobs_[job_][entry_] : nullptr;
    }

    // Takes back every job finished in a row from the oldest, waiting at most `wait` for it, in
    // place of those used up; true when it brought an entry.
    bool takeFinished(std::chrono::milliseconds wait) {
        jobs_.clear();
        job_ = entry_ = 0;
        takenJobs_ += pipeline_->takeBatch(wait, slots_, jobs_);
        return current() != nullptr;
    }

    Finding* takeDigested(FileContentsObserver& observer) {
        uint64_t reported = 0;
        while (!current()) {
            if (takeFinished(ui::kPumpInterval))
                break;
            reportRead(observer, bytesRead_[takenJobs_ % slots_].load(), reported);
            if (observer.cancelRequested())
                return nullptr;
        }
        Finding& finding = *current();
        reportRead(observer, finding.change.now.bytesDigested, reported);
        if (observer.cancelRequested())
            return nullptr;
        return &finding;
    }

    Finding* digestHere(FileContentsObserver& observer) {
        uint64_t reported = 0;
        here_ = checker_.digestEntry(inHand_->line, [&](uint64_t bytesDigested) {
            reportRead(observer, bytesDigested, reported);
            return !observer.cancelRequested();
        });
        here_->end = inHand_->end;
        if (here_->change.now.cancelled)
            return nullptr;
        reportRead(observer, here_->change.now.bytesDigested, reported);
        if (observer.cancelRequested())
            return nullptr;
        return &*here_;
    }

    // The source of the pool's jobs, run by the worker whose turn it is: the lines of the next
    // job, a few entries and at most kBytesPerJob recorded bytes or one larger file alone, with
    // the counter and the first path the committer reads while it waits for the job.
    std::optional<DigestJob> nextJob(std::size_t sequence) {
        const std::size_t at = sequence % slots_;
        firstPaths_[at].reset();
        DigestJob job;
        uint64_t start = 0;
        double bytes = 0;
        while (job.lines.size() < kEntriesPerJob && peek()) {
            const double size = RecordedSize(peekedLine_);
            if (!job.lines.empty() && bytes + size > kBytesPerJob)
                break;
            if (job.lines.empty())
                start = peekedStart_;
            job.ends.push_back(reader_->offset());
            job.lines.push_back(consume());
            bytes += size;
        }
        if (job.lines.empty())
            return std::nullopt;
        bytesRead_[at].store(0);
        job.bytesRead = &bytesRead_[at];
        if (early_ && job.lines.size() == 1)
            job.early = early_->jobAt(start);
        firstPaths_[at] = filecontents::EntryLinePath(job.lines.front());
        return job;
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

    // The line read ahead, now taken; where the entry after it starts.
    std::string consume() {
        peeked_ = false;
        return std::move(peekedLine_);
    }

    const FileContentsChecker& checker_;
    const std::size_t workers_;
    // Read by the committer with one worker, else by the worker whose turn it is.
    std::optional<platform::LineReader> reader_;
    std::string peekedLine_;
    uint64_t peekedStart_ = 0; // where the line read ahead starts
    bool peeked_ = false;
    bool atEnd_ = false;
    uint64_t offsetAfterTaken_ = 0;
    std::optional<InHand> inHand_;
    std::optional<Finding> here_; // with one worker: the finding of the entry in hand
    bool started_ = false;
    // The large files digested first, from the start of the check, and their entries.
    std::vector<const LargeEntry*> large_;
    std::unique_ptr<platform::EarlyJobs<Finding>> early_;
    // Per place in the ring of jobs out: the bytes read of the job's first entry and its path.
    std::size_t slots_ = 0;
    std::unique_ptr<std::atomic<uint64_t>[]> bytesRead_;
    std::vector<std::optional<std::string>> firstPaths_;
    std::unique_ptr<Pipeline> pipeline_;
    // Taken back, the entry in hand at jobs_[job_][entry_]; the jobs taken back since the
    // last restart.
    std::vector<std::vector<Finding>> jobs_;
    size_t job_ = 0;
    size_t entry_ = 0;
    size_t takenJobs_ = 0;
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
        Finding* finding = ahead.take(observer);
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
        findings.back().end = job.ends[findings.size() - 1];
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
    const std::string_view recorded =
        RecordedDigest(line, crypto::DigestHexLength(database_.algorithm));
    if (change.now.hex == recorded) {
        // What the committer needs of an unchanged file is its path: the rest is let go here,
        // on the worker, not on the committer's thread.
        finding.file.reset();
        change.now.hex = std::string();
        return finding;
    }
    change.recordedDigest = recorded;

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
