#include "filecontents/add/AddRun.h"

#include "crypto/BackupStore.h"
#include "crypto/FileDigest.h"
#include "crypto/StorePaths.h"
#include "filecontents/add/AddFileStep.h"
#include "filecontents/add/AddFiles.h"
#include "filecontents/add/AddLocation.h"
#include "filecontents/add/AddPrescan.h"
#include "filecontents/list/FileContentsEntry.h"
#include "filecontents/select/CriterionLines.h"
#include "platform/BlockPool.h"
#include "platform/EarlyJobs.h"
#include "platform/FileError.h"
#include "platform/Numbers.h"
#include "platform/OrderedPipeline.h"
#include "platform/PathResolver.h"
#include "platform/SafeFile.h"
#include "ui/FailureText.h"
#include "ui/ProgressMeter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace filecontents {

namespace {

// A stored file failed while a file was being added: the run stops.
struct RunStopped {
    platform::FileError error;
    std::string filePath;
};

// A file the walk offered, from its feeding to the pool until the committer has listed it.
struct OfferedFile {
    // What the criterion had to tell of it, shown by the committer in walk order.
    std::vector<ui::Message> notices;
    // False for a file the criterion did not take, which comes only to have its notices shown,
    // and for one that turned out to be a file the run holds itself, which is left out unseen.
    bool taken = true;
    std::string path;
    std::string name;
    platform::FileId id;
    bool regular = false;
    int folderCause = 0; // why its folder could not be reached for the pool
};

// The file at folder (ending in "/") and name, as the pool is handed it.
std::unique_ptr<OfferedFile> OfferedFileAt(std::string_view folder, std::string_view name,
                                           const platform::FileId& id, bool regular) {
    auto file = std::make_unique<OfferedFile>();
    file->path.reserve(folder.size() + name.size());
    file->path.append(folder).append(name);
    file->name = name;
    file->id = id;
    file->regular = regular;
    return file;
}

// What a worker is handed: the file, its folder when it is a regular file, whether to read it (a
// file found listed is not), and room for its backup copy when one is made ahead.
struct DigestJob {
    std::unique_ptr<OfferedFile> file;
    std::shared_ptr<const platform::UniqueFd> folder;
    bool read = false;
    platform::PooledBuffer copyRoom;
    // Its place among the large files digested first (LargeFilesFirst), if it is one of them.
    std::optional<std::size_t> large;
};

// What comes back: the file with what was digested of it, or why it could not be read; the
// folder of a file that was not read, for the committer to read it after all should it find the
// file unlisted.
struct DigestResult {
    std::unique_ptr<OfferedFile> file;
    std::optional<filecontents::DigestedFile> digested;
    std::optional<platform::FileError> error;
    std::shared_ptr<const platform::UniqueFd> folder;
};

// Whether a file is one the run holds itself (its working copy, the backup store, the Database
// Index), however the path to it is spelt.
using HeldByTheRun = std::function<bool(const platform::FileId&)>;

using DigestPipeline = platform::OrderedPipeline<DigestJob, DigestResult>;

// The work of the pool. Bytes digested go to digestedBytes as they are read, so the bar follows
// a large file; a stop ends the digest at its next block. A file the run holds itself is left out
// once opened, as the walk leaves it out: a name may have come to lead to one since it was met.
// The entry line, and the version test where no copy is read from the file later (copies says
// whether the run makes them), are done here too: they need no order.
DigestResult DigestOffered(DigestJob& job, crypto::DigestAlgorithm algorithm, bool copies,
                           const filecontents::CopyAhead* copyAhead,
                           std::atomic<uint64_t>& digestedBytes, const platform::StopFlag& stop,
                           const HeldByTheRun& heldByTheRun) {
    DigestResult result{std::move(job.file), {}, {}, {}};
    if (!job.read || !job.folder) {
        result.folder = std::move(job.folder);
        return result;
    }
    OfferedFile& file = *result.file;
    uint64_t counted = 0;
    try {
        platform::OpenedFile opened =
            platform::OpenRegularForReadIn(job.folder->get(), file.name, file.path);
        if (heldByTheRun({opened.facts.device, opened.facts.inode})) {
            file.taken = false;
            return result;
        }
        result.digested = filecontents::DigestFileToAdd(
            std::move(opened), file.path, algorithm,
            [&](uint64_t digested) {
                digestedBytes.fetch_add(digested - counted, std::memory_order_relaxed);
                counted = digested;
                return !stop.load(std::memory_order_relaxed);
            },
            copyAhead, std::move(job.copyRoom));
        if (!result.digested->digest.cancelled)
            filecontents::PrepareListing(
                *result.digested, file.name, file.path,
                copies && (!result.digested->copy || result.digested->copy->rest));
    } catch (const platform::FileError& error) {
        result.error = error;
        result.digested.reset();
    }
    return result;
}

// The largest files of an add that goes through the pre-scan's record, digested from the start of
// the run beside the workers (platform::EarlyJobs), largest first: in walk order, a large file met
// late would be read alone at the end while the other workers wait. In a run that makes backup
// copies, such a file's copy is made as it is digested into a file without a name beside the
// store, which the store's writing thread then moves in: it takes no room in the copy pool, whose
// room goes in walk order, and the listing thread does not make it alone while the rest wait.
// Where no such file can be made, or the disk has no room for the copy twice, the listing thread
// makes the copy from the descriptor the digest kept open, as for any copy not made ahead. In
// such a run a file is large from a lower size on (leastWithCopies), wherever it comes: while one
// worker makes its copy, the listing waits for it and the copies made behind it fill the pool, so
// that the other workers soon stand idle.
class LargeFilesFirst {
public:
    using Digest = std::function<DigestResult(DigestJob&, const platform::StopFlag&)>;

    // leastWithCopies: 0 in a run that makes no copies.
    LargeFilesFirst(const PrescanRecord& record, uint64_t bytes, std::size_t workers,
                    uint64_t least, uint64_t leastWithCopies, Digest digest)
        : digest_(std::move(digest)),
          files_(LargeFiles(record, bytes, workers, least, leastWithCopies)),
          jobs_(PlacesOf(files_), [this](std::size_t i, const platform::StopFlag& stop) {
              return digestFile(files_[i], digest_, stop);
          }) {}

    // On the feeding thread, for each recorded file in turn: its entry when it is one of them.
    std::optional<std::size_t> entryAt(std::size_t place) { return jobs_.jobAt(place); }
    // On a worker: the result made for entry i, or nothing when the worker is to digest it.
    std::optional<DigestResult> claim(std::size_t i, const platform::StopFlag& stop) {
        return jobs_.claim(i, stop);
    }

private:
    static std::vector<PrescanRecord::PlacedFile> LargeFiles(const PrescanRecord& record,
                                                             uint64_t bytes, std::size_t workers,
                                                             uint64_t least,
                                                             uint64_t leastWithCopies) {
        std::vector<PrescanRecord::PlacedFile> large = record.largest();
        std::erase_if(large, [&](const PrescanRecord::PlacedFile& placed) {
            const uint64_t size = placed.file.size;
            // With copies, a file's own size makes it large, whatever its share of the bytes.
            const bool copyHoldsTheRest =
                leastWithCopies > 0 &&
                platform::WorthStartingEarly(size, 0, workers, leastWithCopies);
            return !copyHoldsTheRest && !platform::WorthStartingEarly(size, bytes, workers, least);
        });
        return large;
    }
    static std::vector<uint64_t> PlacesOf(const std::vector<PrescanRecord::PlacedFile>& files) {
        std::vector<uint64_t> places;
        for (const PrescanRecord::PlacedFile& placed : files)
            places.push_back(placed.place);
        return places;
    }
    static std::optional<DigestResult> digestFile(const PrescanRecord::PlacedFile& placed,
                                                  const Digest& digest,
                                                  const platform::StopFlag& stop) {
        const std::string folder(placed.file.folder);
        std::unique_ptr<OfferedFile> file =
            OfferedFileAt(folder, placed.file.name, placed.file.id, true);
        try {
            // Reached from "/" without a symlink, as the feeding thread reaches it.
            DigestJob job{
                std::move(file),
                std::make_shared<const platform::UniqueFd>(platform::OpenFolderNoSymlinks(folder)),
                true,
                {},
                {}};
            return digest(job, stop);
        } catch (const platform::FileError&) {
            return std::nullopt; // its folder can't be reached now: the job in walk order tells
        }
    }

    const Digest digest_;
    const std::vector<PrescanRecord::PlacedFile> files_;
    platform::EarlyJobs<DigestResult> jobs_;
};

// How far below the listing thread's the workers' priority is when they make backup copies: the
// threads that write the copies into the store and sync them behind it come first, so the disk
// is kept writing while the workers use every processor.
constexpr int kWorkersBehindTheStore = 3;

// The workers are put behind the store only when they are no more than the processors: then they
// alone would keep its threads waiting. A pool grown beside busy programs (DigestWorkerCount) is
// not: behind it would stand those programs too, which would take the processors from the workers
// while the store's threads, which mostly wait for the disk, gain nothing (an add with copies
// beside eight busy processes took 2.4 to 3.4 times as long as the disk's write of its bytes
// even with its store in memory, where no disk held it back).
int WorkersBehindTheStore(bool copiesAhead, std::size_t workers) {
    return copiesAhead && workers <= platform::OnlineWorkerCount() ? kWorkersBehindTheStore : 0;
}

// The most results taken back at once. For small files the lock, the feeder's wake-up and the
// write to the working copy are then paid once for many.
constexpr std::size_t kBatchSize = 64;

// How many files may be on their way through the pool at once. Many, so that a large file that
// holds up the listing does not leave the workers idle behind it: the walk goes on feeding, and
// the next large files are digested beside it. Within the descriptors the process may open: a
// job holds its folder (one descriptor shared by the files of a folder) and, while a worker
// digests it, its file; a result holds its file until it is listed only when its backup copy is
// still to be read from it (resultsHoldFiles), and a batch taken back keeps its results' files
// open until it is listed. Runs that make copies keep to fewer files, as their results may also
// hold copies made ahead; still some thousands, as the other workers go through as many small
// files while one copies a file of a few megabytes, which the listing waits for.
std::size_t FilesInFlight(bool resultsHoldFiles, std::size_t workers) {
    const std::size_t most = resultsHoldFiles ? 4096 : 8192;
    constexpr rlim_t kKeptForTheRest = 128; // the program's own files, the store, the windows
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return most;
    const rlim_t room =
        limit.rlim_cur > 2 * kKeptForTheRest ? limit.rlim_cur - kKeptForTheRest : kKeptForTheRest;
    const rlim_t files = resultsHoldFiles ? (room - std::min<rlim_t>(room / 2, kBatchSize)) / 2
                                          : room - std::min<rlim_t>(room / 2, workers);
    return std::clamp<std::size_t>(static_cast<std::size_t>(files), 8, most);
}

// The folder the files being fed are in, held for their jobs: the pool opens the files later.
// One descriptor serves a whole folder, reached once however many files it has.
class HeldFolder {
public:
    // The folder at path (ending in "/"), reached by open() when it is not the one held, which
    // throws FileError when it cannot reach it; empty when it could not, with the cause in cause().
    template <class Open>
    std::shared_ptr<const platform::UniqueFd> of(std::string_view path, const Open& open) {
        if (!reached_ || path != path_) {
            path_ = path;
            reached_ = true;
            held_.reset();
            cause_ = platform::kCauseNone;
            try {
                held_ = std::make_shared<const platform::UniqueFd>(open());
            } catch (const platform::FileError& error) {
                cause_ = error.cause();
            }
        }
        return held_;
    }
    int cause() const { return cause_; }

private:
    bool reached_ = false;
    std::string path_;
    std::shared_ptr<const platform::UniqueFd> held_;
    int cause_ = platform::kCauseNone;
};

// A file to offer to the pool, as the walk met it or the pre-scan recorded it.
struct FileToOffer {
    std::string_view folder; // ending in "/"
    std::string_view name;
    platform::FileId id;
    bool regular = false;
    std::optional<bool> listed;       // what the pre-scan found; empty: look it up now
    uint64_t size = 0;                // as the walk found it
    std::optional<std::size_t> large; // its entry among the large files digested first
};

// Runs the walk on a thread of its own, so that the thread that lists the files spends its time
// listing them. The walk ends early once the pool is stopped; the pool is closed when it ends,
// and a failure that ended it is rethrown by finish().
class FeedingThread {
public:
    FeedingThread(DigestPipeline& pipeline, std::function<void()> walk)
        : pipeline_(pipeline), thread_([this, walk = std::move(walk)] {
              try {
                  walk();
              } catch (...) {
                  failure_ = std::current_exception();
              }
              pipeline_.close();
          }) {}
    ~FeedingThread() {
        if (thread_.joinable()) {
            pipeline_.stop();
            thread_.join();
        }
    }
    FeedingThread(const FeedingThread&) = delete;
    FeedingThread& operator=(const FeedingThread&) = delete;

    void finish() {
        thread_.join();
        if (failure_)
            std::rethrow_exception(failure_);
    }

private:
    DigestPipeline& pipeline_;
    std::exception_ptr failure_;
    std::thread thread_;
};

// Keeps what a criterion tells on the walking thread, for the committer to show; every such
// message has only OK to answer.
class HeldNotices : public ui::Prompter {
public:
    ui::Answer ask(const ui::Message& message) override {
        notices_.push_back(message);
        return ui::ClosedAnswer(message.buttons);
    }
    std::vector<ui::Message> take() { return std::exchange(notices_, {}); }

private:
    std::vector<ui::Message> notices_;
};

// Most files are small: a block of this size holds the copy of most of them whole, while a large
// copy goes out in one gathering write however many blocks it fills.
constexpr uint64_t kCopyBlockSize = 16 * 1024;

// Entries listed and not yet written into the working copy, in walk order: they go in with one
// write once their backup copies are in the store.
class PendingEntries {
public:
    bool empty() const { return entries_.empty(); }
    std::size_t count() const { return entries_.size(); }
    // The first entry's path: the file a failed write of the lines stops at.
    const std::string& firstPath() const { return entries_.front().path; }
    // The store before the first one's copy.
    const std::optional<crypto::BackupAppender::Mark>& firstMark() const {
        return entries_.front().mark;
    }

    void add(const filecontents::AddedFile& added, const std::string& path) {
        // Without a copy an entry is never left out on its own, and is written with the others
        // at once: only the first one's path is ever told.
        const bool told = added.mark || entries_.empty();
        entries_.push_back({lines_.size(), told ? path : std::string(), added.mark});
        lines_ += added.line;
        lines_ += filecontents::kEntryLineEnd;
    }
    // How many from the first have their copies before `written` (or none).
    std::size_t countWritten(const crypto::BackupAppender::Mark& written) const {
        const auto unwritten = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
            return e.mark && e.mark->indexLength >= written.indexLength;
        });
        return static_cast<std::size_t>(unwritten - entries_.begin());
    }
    // The lines of the first count entries.
    std::string_view firstLines(std::size_t count) const {
        return std::string_view(lines_).substr(0, endOf(count));
    }
    void dropFirst(std::size_t count) {
        const std::size_t end = endOf(count);
        lines_.erase(0, end);
        entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(count));
        for (Entry& entry : entries_)
            entry.lineStart -= end;
    }
    // Leaves out the entries whose copies the store took from mark on; returns the first one's
    // path, or nothing when there is none.
    std::optional<std::string> cutAt(const crypto::BackupAppender::Mark& mark) {
        const std::size_t kept = countWritten(mark);
        if (kept == entries_.size())
            return std::nullopt;
        std::string path = std::move(entries_[kept].path);
        lines_.resize(endOf(kept));
        entries_.resize(kept);
        return path;
    }
    void clear() {
        lines_.clear();
        entries_.clear();
    }

private:
    std::size_t endOf(std::size_t count) const {
        return count < entries_.size() ? entries_[count].lineStart : lines_.size();
    }

    struct Entry {
        std::size_t lineStart = 0;
        std::string path;
        std::optional<crypto::BackupAppender::Mark> mark;
    };
    std::string lines_;
    std::vector<Entry> entries_;
};

std::string ReasonText(const platform::FileError& error) {
    return ui::ReasonText(error.causeName(), error.path());
}

// "N Files could not be added.\nReason: CAUSE" for each cause, or nothing when none was left out.
std::string LeftOutText(const std::map<int, int64_t>& leftOut) {
    std::string text;
    for (const auto& [cause, files] : leftOut) {
        if (!text.empty())
            text += '\n';
        text += CountText(files) + " could not be added.\n" +
                ui::ReasonText(platform::FileCauseName(cause));
    }
    return text;
}

class AddRunner {
public:
    AddRunner(const AddRequest& request, const AddCommand& command, const AddSettings& settings,
              store::DatabaseStore& storage, const platform::MountTable& mounts,
              ui::Prompter& prompter)
        : request_(request), command_(command), settings_(settings), storage_(storage),
          mounts_(mounts), prompter_(prompter) {}

    AddOutcome run(const AddWindowFactory& openWindow);

private:
    // Opens the database when it still matches its seal; false when the run ends there.
    bool open();
    bool prepare(const std::string& backupNumber, const AddWindowFactory& openWindow);
    // Feeds the files on a thread of its own while a pool digests them and this thread lists
    // them in walk order; true when it ended without Cancel.
    bool walk();
    // On the feeding thread: the files the pre-scan recorded, in its order, without testing them
    // again; or, without a record, the walk of the location.
    void feedRecorded(DigestPipeline& pipeline);
    void feedWalked(DigestPipeline& pipeline);
    // Tests a file the walk met on the walk's thread and feeds it to the pool when it is taken,
    // or when the test has something to tell; false when a test saw the walk stopped.
    bool test(DigestPipeline& pipeline, const platform::WalkEntry& entry, HeldFolder& folder);
    // reachFolder opens the file's folder for the pool when it is not the one held already.
    void offer(DigestPipeline& pipeline, const FileToOffer& offered, HeldFolder& folder,
               const std::function<platform::UniqueFd()>& reachFolder,
               std::vector<ui::Message> notices);
    bool heldByTheRun(const platform::FileId& id) const {
        return walkOptions_.skipFiles.count(id) != 0 ||
               (copyOnDiskKnown_.load(std::memory_order_acquire) && id == copyOnDisk_);
    }
    // Advances the bar by what the workers digested and reports whether Cancel was pressed.
    bool cancelled();
    // Lists a batch of results in walk order, looking for Cancel before each, and writes their
    // entries; false when Cancel stopped it. The entries listed before a cancel or a failure are
    // written first.
    bool commitBatch(std::vector<DigestResult>& batch);
    void commit(DigestResult& result);
    void listFile(OfferedFile& file, DigestResult& result);
    // Hands the copies listed over to be written and writes the entries whose copies are in the
    // store into the working copy at once; with all, every entry, once every copy is written.
    // When a copy could not be written, the entries from its file on are left out; when the
    // entries' write fails, the store is cut back to before the first one's copy. The run stops
    // there, naming that file.
    void writePending(bool all = false);
    // The stop at the file whose copy the store could not write: the entries from it on go.
    RunStopped stopAtUnwritten(const crypto::UnwrittenCopy& failed);
    // Digests a file that was not read by the pool, as a worker would.
    void readHere(DigestResult& result);
    void leaveOutCopyOnDisk();
    void notAddable(const std::string& path, int cause);

    // Stores the working copy, re-sealed, with the index of the run's backup copies and, when
    // copies says so, its backup database copy renewed, as one commit. When any of them cannot be
    // stored, all are left as they were before the run and false is returned with the reason in
    // failure.
    bool store(std::optional<platform::FileError>& failure,
               const store::BackupCopySettings& copies = {});
    // Cuts the backup store back to where the run found it. A store that stays longer holds copies
    // no entry lists, which a later add would restore from, so the failure is kept to be told.
    void rollBackBackup();
    // How a run that stored nothing leaves the stored files.
    std::string asBeforeText() const;
    AddOutcome cancel();
    AddOutcome stopped(const RunStopped& stop);
    AddOutcome finish();
    // The command's summary, and what the run left out: how many files and why.
    void summarise();
    void abandon(const platform::FileError& error);
    void closeWindow() {
        if (window_)
            window_->finish();
    }

    const AddRequest& request_;
    const AddCommand& command_;
    const AddSettings& settings_;
    store::DatabaseStore& storage_;
    const platform::MountTable& mounts_;
    ui::Prompter& prompter_;

    // The plain working copy of the database during a run: it wipes itself however the run ends.
    std::optional<store::StoredDatabase> database_;
    // The copies the workers make ahead give their blocks back to it, so it outlives the pool of
    // workers and every result, and the backup store, which may hold copies until it writes them.
    std::optional<platform::BlockPool> copyPool_;
    std::unique_ptr<crypto::BackupAppender> backup_;
    std::unique_ptr<ui::Progress> window_;
    std::optional<ui::ProgressMeter> meter_;
    // The paths listed before the run (the pre-scan's set when it handed one on): the feeding
    // thread reads it too, to pass over files it need not read, so nothing changes it during the
    // run. The paths the run lists are this thread's alone; a file met again after the run listed
    // it is read again and then told of as listed.
    std::shared_ptr<const filecontents::ListedPaths> listed_;
    filecontents::ListedPaths listedInRun_;
    PendingEntries pending_;
    std::atomic<uint64_t> digestedBytes_{0};
    // How the workers make backup copies ahead, during the walk.
    const filecontents::CopyAhead* copyAhead_ = nullptr;
    // The large files digested first, during the walk, when there are any.
    LargeFilesFirst* largeFilesFirst_ = nullptr;
    uint64_t digestedShown_ = 0;
    // Its skip set holds the files the run holds itself; set before the feeding starts.
    platform::WalkOptions walkOptions_;
    // The working copy once it has outgrown memory: a file on disk that the walk must not meet.
    // Its id is written before the flag is raised.
    platform::FileId copyOnDisk_;
    std::atomic<bool> copyOnDiskKnown_{false};
    AddOutcome outcome_;
    std::optional<platform::FileError> backupCutBackFailure_;
};

AddOutcome AddRunner::run(const AddWindowFactory& openWindow) {
    const std::optional<std::string> number = storage_.backupNumber(settings_.databasePath);
    if (!number) {
        prompter_.error("The database " + settings_.databasePath +
                        " has no record in the Database Index.\n\nNo files were added.");
        outcome_.end = AddEnd::NoRecord;
        return outcome_;
    }
    if (!open())
        return outcome_;
    if (!prepare(*number, openWindow))
        return outcome_;
    if (settings_.filesMade)
        settings_.filesMade();
    try {
        try {
            const bool whole = walk();
            // Every copy made ahead is written by now: the pool's memory goes before the commit.
            copyPool_.reset();
            if (!whole || (settings_.mayStore && !settings_.mayStore()))
                return cancel();
        } catch (const RunStopped& stop) {
            return stopped(stop);
        }
        return finish();
    } catch (const platform::FileError& error) {
        // A cut-back that failed: nothing of the run was stored, so drop it whole.
        abandon(error);
        return outcome_;
    }
}

void AddRunner::abandon(const platform::FileError& error) {
    rollBackBackup();
    closeWindow();
    std::string text =
        "No files were added to " + settings_.databasePath + ".\n" + ReasonText(error);
    if (backupCutBackFailure_)
        text +=
            "\n\n" + crypto::BackupNotCutBackText(settings_.databasePath, *backupCutBackFailure_);
    prompter_.error(text);
    outcome_.end = AddEnd::Failed;
    outcome_.filesAdded = 0;
    outcome_.databaseChanged = false;
}

bool AddRunner::open() {
    try {
        if (std::optional<store::StoredDatabase> opened =
                storage_.openSealed(settings_.databasePath)) {
            database_.emplace(std::move(*opened));
            return true;
        }
        prompter_.warn(filecontents::ChangedDatabaseAddMessage(settings_.databasePath));
    } catch (const platform::FileError& error) {
        prompter_.error("No files were added to " + settings_.databasePath + ".\n" +
                        ReasonText(error));
    }
    outcome_.end = AddEnd::Failed;
    return false;
}

bool AddRunner::prepare(const std::string& backupNumber, const AddWindowFactory& openWindow) {
    try {
        if (settings_.backupFiles)
            backup_ = storage_.openBackupStore(backupNumber, settings_.storageText);
        if (request_.filesToAdd != 0)
            window_ = openWindow("Adding files to: " + settings_.databasePath);
        const AddUnits& units = command_.units;
        meter_.emplace(window_.get(), ui::AddScale(request_.bytesToAdd), request_.bytesToAdd,
                       request_.filesToAdd,
                       ui::MeterTexts{.dataUnit = ui::AddMovesInSteps(request_.bytesToAdd)
                                                      ? units.stepped
                                                      : units.perBlock,
                                      .finishedData = units.finished});
        listed_ = request_.listed ? request_.listed
                                  : std::make_shared<filecontents::ListedPaths>(
                                        filecontents::ListedPaths::Load(database_->plainCopy()));
        listedInRun_.reserve(static_cast<std::size_t>(std::max<int64_t>(request_.filesToAdd, 0)));
        // Encrypted as the entries go in, beside the workers, so the commit has little left.
        if (request_.filesToAdd != 0)
            database_->encryptAsAppended();
    } catch (const platform::FileError& error) {
        closeWindow();
        prompter_.error("No files were added to " + settings_.databasePath + ".\n" +
                        ReasonText(error));
        outcome_.end = AddEnd::Failed;
        return false;
    }
    if (request_.filesToAdd == 0)
        outcome_.filesListed = request_.filesListed;
    return true;
}

bool AddRunner::walk() {
    if (request_.filesToAdd <= 0)
        return true;
    const crypto::DigestAlgorithm algorithm = settings_.algorithm;
    std::optional<filecontents::CopyAhead> copyAhead, largeCopyAhead;
    if (const auto format = backup_ ? backup_->madeAheadFormat() : std::nullopt) {
        copyPool_.emplace(kCopyBlockSize, settings_.copyBufferBytes / kCopyBlockSize);
        copyAhead.emplace(filecontents::CopyAhead{*format, *copyPool_});
        if (std::string beside = backup_->madeAheadBeside(); !beside.empty())
            largeCopyAhead.emplace(filecontents::CopyAhead{*format, *copyPool_, std::move(beside)});
    }
    const filecontents::CopyAhead* const ahead = copyAhead ? &*copyAhead : nullptr;
    walkOptions_ = AddWalkOptions(settings_.databasePath, storage_, settings_.heldFiles);
    walkOptions_.listingThreads = kListingThreadsBesideDigests;
    const HeldByTheRun held = [this](const platform::FileId& id) { return heldByTheRun(id); };
    const bool copies = backup_ != nullptr;
    copyAhead_ = ahead;
    const std::size_t workers =
        settings_.digestWorkers > 0 ? settings_.digestWorkers : platform::DigestWorkerCount();
    const auto digestWith = [this, algorithm, copies,
                             &held](const filecontents::CopyAhead* copyAhead) {
        return LargeFilesFirst::Digest([this, algorithm, copies, copyAhead,
                                        &held](DigestJob& job, const platform::StopFlag& stop) {
            return DigestOffered(job, algorithm, copies, copyAhead, digestedBytes_, stop, held);
        });
    };
    const LargeFilesFirst::Digest digest = digestWith(ahead);
    const LargeFilesFirst::Digest digestLarge =
        digestWith(largeCopyAhead ? &*largeCopyAhead : nullptr);
    // Declared before the pool, whose workers ask it for results until they are joined.
    std::optional<LargeFilesFirst> large;
    if (request_.record)
        large.emplace(*request_.record, request_.bytesToAdd, workers, settings_.largeFileBytes,
                      copies ? settings_.largeCopyBytes : 0, digestLarge);
    largeFilesFirst_ = large ? &*large : nullptr;
    DigestPipeline pipeline(
        [&digest, &digestLarge, &large](DigestJob& job, const platform::StopFlag& stop) {
            if (!job.large)
                return digest(job, stop);
            if (job.read && job.folder)
                if (std::optional<DigestResult> made = large->claim(*job.large, stop)) {
                    made->file->notices = std::move(job.file->notices);
                    return std::move(*made);
                }
            return digestLarge(job, stop);
        },
        {workers, FilesInFlight(copies, workers),
         WorkersBehindTheStore(copyAhead_ != nullptr, workers)});
    FeedingThread feeder(pipeline, [this, &pipeline] {
        if (request_.record)
            feedRecorded(pipeline);
        else
            feedWalked(pipeline);
    });
    std::vector<DigestResult> batch;
    batch.reserve(kBatchSize);
    for (;;) {
        batch.clear();
        // Waiting no longer than a pump interval keeps the window live during a large file.
        pipeline.takeBatch(ui::kPumpInterval, kBatchSize, batch);
        if (batch.empty() ? cancelled() : !commitBatch(batch)) {
            pipeline.stop();
            writePending(true);
            return false;
        }
        if (batch.empty() && pipeline.done())
            break;
    }
    writePending(true);
    feeder.finish();
    return true;
}

bool AddRunner::cancelled() {
    const uint64_t digested = digestedBytes_.load(std::memory_order_relaxed);
    meter_->advance(digested - digestedShown_);
    digestedShown_ = digested;
    return window_->checkCancel();
}

bool AddRunner::commitBatch(std::vector<DigestResult>& batch) {
    bool whole = true;
    try {
        for (DigestResult& result : batch) {
            whole = !cancelled();
            if (!whole)
                break;
            commit(result);
        }
    } catch (const RunStopped&) {
        // The files before the one that stopped the run are kept. A failed write of theirs
        // stops it at the first of them instead.
        writePending(true);
        throw;
    }
    writePending();
    return whole;
}

RunStopped AddRunner::stopAtUnwritten(const crypto::UnwrittenCopy& failed) {
    std::optional<std::string> path = pending_.cutAt(failed.before);
    if (!path) { // every copy held is a pending entry's: not reached
        path = pending_.empty() ? failed.path() : pending_.firstPath();
        pending_.clear();
    }
    return {failed, *path};
}

void AddRunner::writePending(bool all) {
    std::optional<RunStopped> unwritten;
    std::size_t ready = pending_.count();
    if (backup_) {
        try {
            if (all)
                backup_->waitWritten();
            else
                backup_->flush();
        } catch (const crypto::UnwrittenCopy& failed) {
            unwritten = stopAtUnwritten(failed);
        }
        ready = pending_.countWritten(backup_->written());
    }
    if (ready > 0) {
        try {
            database_->append(pending_.firstLines(ready));
        } catch (const platform::FileError& error) {
            if (pending_.firstMark())
                backup_->rollbackTo(*pending_.firstMark());
            const RunStopped stop{error, pending_.firstPath()};
            pending_.clear();
            throw stop;
        }
        outcome_.filesAdded += static_cast<int64_t>(ready);
        pending_.dropFirst(ready);
        leaveOutCopyOnDisk();
    }
    if (unwritten)
        throw *unwritten;
}

void AddRunner::feedRecorded(DigestPipeline& pipeline) {
    HeldFolder folder;
    std::size_t place = 0;
    request_.record->visit([&](const RecordedFile& recorded) {
        // Reached from "/" without a symlink, as the walk reached it: a folder swapped for a
        // symlink since the pre-scan is never followed.
        const auto reach = [&recorded] {
            return platform::OpenFolderNoSymlinks(std::string(recorded.folder));
        };
        offer(pipeline,
              {recorded.folder, recorded.name, recorded.id, recorded.regular, recorded.listed,
               recorded.size, largeFilesFirst_ ? largeFilesFirst_->entryAt(place++) : std::nullopt},
              folder, reach, {});
        return !pipeline.stopped();
    });
}

void AddRunner::feedWalked(DigestPipeline& pipeline) {
    HeldFolder folder;
    WalkAddCandidates(request_.location, mounts_, walkOptions_,
                      [&](const platform::WalkEntry& entry) {
                          if (!test(pipeline, entry, folder) || pipeline.stopped())
                              return platform::WalkStep::Stop;
                          return platform::WalkStep::Continue;
                      });
}

bool AddRunner::test(DigestPipeline& pipeline, const platform::WalkEntry& entry,
                     HeldFolder& folder) {
    HeldNotices notices;
    const CriterionContext context{&notices, request_.notifyNotAddable,
                                   [&pipeline] { return pipeline.stopped(); }, &mounts_};
    const Verdict verdict = command_.criterion(CandidateOf(entry), context);
    if (verdict == Verdict::Cancelled)
        return false;
    if (verdict == Verdict::Match) {
        const std::string_view path = entry.path;
        // The walk's own descriptor is open only during the visit.
        const auto reach = [&entry, path] {
            platform::UniqueFd fd(::fcntl(entry.folder, F_DUPFD_CLOEXEC, 0));
            if (!fd)
                platform::ThrowFileError(errno, std::string(path));
            return fd;
        };
        offer(pipeline,
              {path.substr(0, path.size() - entry.name.size()), entry.name,
               platform::FileId{entry.facts.device, entry.facts.inode}, entry.facts.isRegular(),
               std::nullopt, entry.facts.size, std::nullopt},
              folder, reach, notices.take());
        return true;
    }
    std::vector<ui::Message> told = notices.take();
    if (!told.empty()) {
        auto file = std::make_unique<OfferedFile>();
        file->notices = std::move(told);
        file->taken = false;
        pipeline.feed(DigestJob{std::move(file), nullptr, false, {}, {}});
    }
    return true;
}

void AddRunner::offer(DigestPipeline& pipeline, const FileToOffer& offered, HeldFolder& folder,
                      const std::function<platform::UniqueFd()>& reachFolder,
                      std::vector<ui::Message> notices) {
    if (copyOnDiskKnown_.load(std::memory_order_acquire) && offered.id == copyOnDisk_)
        return;
    std::unique_ptr<OfferedFile> file =
        OfferedFileAt(offered.folder, offered.name, offered.id, offered.regular);
    file->notices = std::move(notices);
    DigestJob job{std::move(file), nullptr, false, {}, {}};
    if (offered.regular) {
        // A file already listed is not read; the committer still tells of it in its place.
        job.read = offered.listed ? !*offered.listed : !listed_->contains(job.file->path);
        job.folder = folder.of(offered.folder, reachFolder);
        job.large = offered.large;
        if (!job.folder)
            job.file->folderCause = folder.cause();
        else if (job.read && copyAhead_ && !job.large) // a large one takes what room is free
            // Taken in walk order, so the files before it have theirs: the files that the
            // listing waits for never wait for room, and room is given back as they are listed.
            job.copyRoom =
                copyAhead_->pool.take(filecontents::CopyAheadRoom(*copyAhead_, offered.size),
                                      [&pipeline] { return pipeline.stopped(); });
    }
    pipeline.feed(std::move(job));
}

void AddRunner::commit(DigestResult& result) {
    OfferedFile& file = *result.file;
    for (const ui::Message& notice : file.notices)
        prompter_.ask(notice);
    if (!file.taken)
        return;
    // Offered before the working copy went to disk: it is not a file of the location.
    if (copyOnDiskKnown_.load(std::memory_order_relaxed) && file.id == copyOnDisk_)
        return;
    meter_->takeUp(file.path);
    listFile(file, result);
}

void AddRunner::readHere(DigestResult& result) {
    DigestJob job{std::move(result.file), std::move(result.folder), true, {}, {}};
    const platform::StopFlag noStop{false};
    result = DigestOffered(job, settings_.algorithm, backup_ != nullptr, nullptr, digestedBytes_,
                           noStop, [this](const platform::FileId& id) { return heldByTheRun(id); });
}

void AddRunner::leaveOutCopyOnDisk() {
    if (copyOnDiskKnown_.load(std::memory_order_relaxed) || !database_->plainCopy().onDisk())
        return;
    if (const std::optional<platform::FileFacts> facts =
            platform::TryStat(database_->plainCopy().name())) {
        copyOnDisk_ = {facts->device, facts->inode};
        copyOnDiskKnown_.store(true, std::memory_order_release);
    }
}

void AddRunner::notAddable(const std::string& path, int cause) {
    meter_->giveBack();
    ++outcome_.filesLeftOut[cause];
    if (request_.notifyNotAddable)
        prompter_.warn(ui::CouldntText("add", path, platform::FileCauseName(cause)));
}

void AddRunner::listFile(OfferedFile& file, DigestResult& result) {
    const std::string& path = file.path;
    const filecontents::ListedPaths::Key key = filecontents::ListedPaths::KeyOf(path);
    if (listed_->contains(key) || listedInRun_.contains(key)) {
        ++outcome_.filesListed;
        meter_->giveBack();
        if (request_.notifyListed)
            prompter_.inform(path + " previously listed.");
        return;
    }
    if (!file.regular) {
        // Symbolic links are never followed, and FIFOs, sockets and devices never opened: left
        // out by design, not by a failure. Each is told to a user who asked to hear of every
        // file not added, and makes no failure count for one who did not.
        if (request_.notifyNotAddable)
            notAddable(path, platform::kCauseInvalidFile);
        else
            meter_->giveBack();
        return;
    }
    if (file.folderCause != platform::kCauseNone) {
        notAddable(path, file.folderCause);
        return;
    }
    if (!result.digested && !result.error) {
        // Offered as listed, and not listed after all: it is read here.
        readHere(result);
        if (!file.taken)
            return;
    }
    std::optional<filecontents::AddedFile> added;
    try {
        if (result.error)
            throw *result.error;
        added = filecontents::ListDigestedFile(*result.digested, file.name, path, backup_.get());
    } catch (const crypto::UnwrittenCopy& failed) { // held for a file listed before
        throw stopAtUnwritten(failed);
    } catch (const platform::FileError& error) {
        if (error.path() != path)
            throw RunStopped{error, path};
        notAddable(path, error.cause());
        return;
    }
    pending_.add(*added, path);
    listedInRun_.insert(file.path, key.hash);
}

bool AddRunner::store(std::optional<platform::FileError>& failure,
                      const store::BackupCopySettings& copies) {
    try {
        if (storage_.commit(*database_, copies, backup_.get()) ==
            store::CommitState::PendingAtNextStart)
            prompter_.warn(ui::CompletedAtNextStartText("The change to " + settings_.databasePath));
        return true;
    } catch (const platform::FileError& error) {
        failure = error;
    }
    rollBackBackup();
    return false;
}

void AddRunner::rollBackBackup() {
    try {
        if (backup_)
            backup_->rollback();
    } catch (const platform::FileError& error) {
        backupCutBackFailure_ = error;
    }
}

std::string AddRunner::asBeforeText() const {
    if (backupCutBackFailure_)
        return "The database is as it was before the add.\n" +
               crypto::BackupNotCutBackText(settings_.databasePath, *backupCutBackFailure_);
    return "The database and its backup files are as they were before the add.";
}

AddOutcome AddRunner::cancel() {
    const ui::Answer answer =
        command_.onCancel == AddCommand::OnCancel::DropCreation
            ? ui::Answer::No
            : prompter_.ask(
                  {kKeepQuestion, {}, ui::Icon::Warning, ui::Buttons::YesNo, ui::Answer::Yes});
    if (answer == ui::Answer::No) {
        // The stored database was never changed by the run: it stays as it is, and the plain
        // copy of what was added is wiped.
        database_.reset();
        rollBackBackup();
        closeWindow();
        if (backupCutBackFailure_)
            prompter_.error(
                crypto::BackupNotCutBackText(settings_.databasePath, *backupCutBackFailure_));
        outcome_.end = AddEnd::CancelledDropped;
        outcome_.filesAdded = 0;
        return outcome_;
    }
    std::optional<platform::FileError> failure;
    const bool stored = store(failure);
    closeWindow();
    if (!stored) {
        prompter_.error("The files added before you pressed Cancel could not be kept.\n" +
                        ReasonText(*failure) + "\n\n" + asBeforeText());
        outcome_.end = AddEnd::Failed;
        outcome_.filesAdded = 0;
        return outcome_;
    }
    outcome_.end = AddEnd::CancelledKept;
    outcome_.databaseChanged = true;
    return outcome_;
}

AddOutcome AddRunner::stopped(const RunStopped& stop) {
    std::optional<platform::FileError> failure;
    const bool stored = store(failure);
    closeWindow();
    std::string text = ui::CouldntText("add", stop.filePath) + "\n" + ReasonText(stop.error) +
                       "\n\nThe add was stopped. ";
    if (stored)
        text += "The files added before it are kept.";
    else
        text += asBeforeText();
    prompter_.error(text);
    outcome_.end = AddEnd::Failed;
    outcome_.databaseChanged = stored;
    if (!stored)
        outcome_.filesAdded = 0;
    return outcome_;
}

AddOutcome AddRunner::finish() {
    std::optional<platform::FileError> failure;
    if (!store(failure, settings_.backupCopy)) {
        closeWindow();
        prompter_.error("The files could not be added to " + settings_.databasePath + ".\n" +
                        ReasonText(*failure) + "\n\n" + asBeforeText());
        outcome_.end = AddEnd::Failed;
        outcome_.filesAdded = 0;
        return outcome_;
    }
    meter_->finish();
    outcome_.end = AddEnd::Finished;
    outcome_.databaseChanged = true;
    if (outcome_.filesAdded > 0) {
        closeWindow();
        summarise();
    } else {
        summarise();
        closeWindow();
    }
    return outcome_;
}

void AddRunner::summarise() {
    if (!command_.summary)
        return;
    const std::string leftOut = LeftOutText(outcome_.filesLeftOut);
    if (outcome_.filesAdded > 0 || leftOut.empty()) {
        command_.summary(request_, outcome_, prompter_);
        // Each was told as it failed when the user asked for that; otherwise this is all they
        // learn of them.
        if (!leftOut.empty() && !request_.notifyNotAddable)
            prompter_.warn(leftOut);
        return;
    }
    // Files were found and none added: the command's words for that (no files, only empty
    // folders, all listed) would hide those left out.
    std::string text = leftOut;
    if (outcome_.filesListed > 0)
        text += "\n\n" + ListedPreviouslyText(outcome_.filesListed);
    prompter_.warn(text);
}

} // namespace

std::string ListedPreviouslyText(int64_t files) {
    return CountText(files) + " listed previously.";
}

void ShowLocationSummary(const AddRequest& request, const AddOutcome& outcome,
                         ui::Prompter& prompter) {
    const bool everywhere = request.location == kAllLocations;
    if (outcome.filesAdded >= 1) {
        std::string text = CountText(outcome.filesAdded);
        if (!everywhere)
            text += " located in " + request.location;
        text += " successfully added to the database.";
        if (outcome.filesListed >= 1)
            text += "\n\n" + ListedPreviouslyText(outcome.filesListed);
        prompter.inform(text);
    } else if (outcome.filesListed == 0) {
        prompter.warn(request.location + " contains only empty folders.");
    } else {
        std::string text = "All files ";
        if (!everywhere)
            text += " located in " + request.location;
        prompter.inform(text + " were previously listed.");
    }
}

AddOutcome RunAdd(const AddRequest& request, const AddCommand& command, const AddSettings& settings,
                  store::DatabaseStore& storage, const platform::MountTable& mounts,
                  ui::Prompter& prompter, const AddWindowFactory& openWindow) {
    AddRunner runner(request, command, settings, storage, mounts, prompter);
    return runner.run(openWindow);
}

} // namespace filecontents
