#include "platform/Walker.h"

#include "platform/FileError.h"
#include "platform/FolderEntries.h"
#include "platform/NamedStreams.h"
#include "platform/PathResolver.h"
#include "platform/SafeFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <iterator>
#include <linux/magic.h>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Listings made ahead and not yet entered: few enough that memory and work stay small when the
// walk skips them, enough that the walk seldom waits for the listing threads.
constexpr std::size_t kFoldersAhead = 1024;
constexpr std::size_t kEntriesAhead = 65536;
// The facts of a folder's entries are read in runs of this many, shared among the listing threads
// when the folder has more than two: one folder can hold a good part of a tree.
constexpr std::size_t kRun = 256;
// A folder whose own size says it holds a few thousand entries or more (file systems give a folder
// a size that grows with its entries) is listed ahead before the folders that come before it: it
// takes long enough that the walk would otherwise reach it first and wait.
constexpr uint64_t kLargeFolderBytes = 64 * 1024;

struct Listed {
    std::size_t nameAt = 0; // in Listing::names
    std::size_t nameSize = 0;
    unsigned char type = DT_UNKNOWN; // from the folder entry
    uint64_t inode = 0;              // from the folder entry
    bool present = false;            // its facts were read: it had not vanished meanwhile
    FileFacts facts;
    ListedStreams streams; // when asked for
};

// One folder's entries, sorted by name.
struct Listing {
    std::string names; // each name followed by a NUL, for the *at calls
    std::vector<Listed> entries;
    // The folder they were read from, while the walk is in it; empty when it cannot be listed.
    UniqueFd folder;
    int err = 0;
    // The folder it was read from (a listing made ahead closes its descriptor, so listings waiting
    // to be entered hold none), or nothing when the folder listed could not be opened.
    std::optional<FileId> id;
    std::exception_ptr failure; // what stopped a listing thread, rethrown where it is entered

    std::string_view nameOf(const Listed& entry) const {
        return {names.data() + entry.nameAt, entry.nameSize};
    }
};

FileId IdOf(const FileFacts& facts) {
    return {facts.device, facts.inode};
}

std::optional<FileId> IdOfOpen(int fd) {
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO, &sx) != 0)
        return std::nullopt;
    return FileId{DeviceNumber(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino};
}

// Opens the folder at path, reached without a symlink in any component, and reads the names in
// it. A stop ends it early with what it has. The walk chose to enter the folder its parent's
// listing showed (listed), so whatever else the path leads to now (another folder moved there, a
// file system mounted on it) is not listed in its name: the folder is unreadable, as one swapped
// for a symlink is.
Listing ReadNames(const std::string& path, const FileId& listed,
                  const std::atomic<bool>& stopping) {
    Listing listing;
    try {
        listing.folder = OpenFolderToList(path);
    } catch (const FileError& error) {
        listing.err = error.osError();
        return listing;
    }
    listing.id = IdOfOpen(listing.folder.get());
    if (listing.id != listed) {
        listing.folder.reset();
        listing.id.reset();
        listing.err = ESTALE;
        return listing;
    }
    // An error ends the listing as readdir would, with what was read.
    ForEachFolderEntry(listing.folder.get(),
                       [&](std::string_view name, unsigned char type, uint64_t inode) {
                           if (stopping.load(std::memory_order_relaxed))
                               return false;
                           Listed entry;
                           entry.nameAt = listing.names.size();
                           entry.nameSize = name.size();
                           entry.type = type;
                           entry.inode = inode;
                           listing.names.append(name.data(), name.size() + 1);
                           listing.entries.push_back(entry);
                           return true;
                       });
    return listing;
}

// The kind of a folder entry that is no folder, from its type; nothing when the type is unknown.
std::optional<FileKind> KindOfEntry(unsigned char type) {
    if (type == DT_DIR || type == DT_UNKNOWN)
        return std::nullopt;
    return KindOfMode(DTTOIF(type));
}

// Whether the folder entries of the file system holding path give every file's type and inode as
// the file itself has them. Some do not (an overlay, FAT), or leave the type unknown.
bool EntriesGiveIdentity(const std::string& path) {
    struct statfs fs {};
    if (::statfs(path.c_str(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC: // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

// What is read of a folder's entries: every fact, or, with entryIdentity, of an entry that is no
// folder only its kind and identity as its folder entry gives them (device: the folder's); with
// streams, the named streams of each entry.
struct FactsToRead {
    bool entryIdentity = false;
    bool streams = false;
    uint64_t device = 0;
};

// Reads the facts of entries [from, to), never following a symlink. Threads may read disjoint runs
// of one listing at once.
void ReadFacts(Listing& listing, std::size_t from, std::size_t to, const FactsToRead& read,
               const std::atomic<bool>& stopping) {
    const int fd = listing.folder.get();
    for (std::size_t i = from; i < to && !stopping.load(std::memory_order_relaxed); ++i) {
        Listed& entry = listing.entries[i];
        const char* name = listing.names.data() + entry.nameAt;
        const std::optional<FileKind> kind =
            read.entryIdentity ? KindOfEntry(entry.type) : std::nullopt;
        if (kind) {
            entry.facts.kind = *kind;
            entry.facts.device = read.device;
            entry.facts.inode = entry.inode;
        } else {
            struct statx sx {};
            if (::statx(fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                        STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
                continue; // vanished since it was listed
            entry.facts = FactsFromStatx(sx, fd, listing.nameOf(entry));
        }
        entry.present = true;
        if (read.streams)
            entry.streams.err = TryListNamedStreamsIn(fd, name, entry.streams.names);
    }
}

// Drops the entries that vanished and sorts the rest bytewise by name.
void FinishListing(Listing& listing) {
    std::erase_if(listing.entries, [](const Listed& entry) { return !entry.present; });
    std::sort(listing.entries.begin(), listing.entries.end(),
              [&listing](const Listed& a, const Listed& b) {
                  return listing.nameOf(a) < listing.nameOf(b);
              });
}

// A folder the walk met: entered later, or never.
struct Folder {
    enum class State { Met, Listing, Listed, Entered, Left };

    std::string path;
    FileFacts facts;       // from its parent's listing
    ListedStreams streams; // from its parent's listing, when asked for
    // Its index among its parent's folders, after those of the folders above it: the walk enters
    // folders in the order of these.
    std::vector<uint32_t> place;
    bool large = false; // listed ahead first

    // Under FolderLister's mutex, or owned by the thread listing it.
    State state = State::Met;
    bool waiting = false;                         // offered to the listing threads
    Listing listing;                              // once listed ahead
    std::vector<std::shared_ptr<Folder>> folders; // once listed: its folders, sorted
};
using FolderPtr = std::shared_ptr<Folder>;

std::vector<FolderPtr> FoldersIn(const Folder& parent, const Listing& listing) {
    std::vector<FolderPtr> folders;
    for (const Listed& entry : listing.entries) {
        if (!entry.facts.isDirectory())
            continue;
        auto folder = std::make_shared<Folder>();
        folder->path = JoinPath(parent.path, listing.nameOf(entry));
        folder->facts = entry.facts;
        folder->streams = entry.streams;
        folder->place = parent.place;
        folder->place.push_back(static_cast<uint32_t>(folders.size()));
        folder->large = entry.facts.size >= kLargeFolderBytes;
        folders.push_back(std::move(folder));
    }
    return folders;
}

// The order folders are listed ahead in: large ones first, then as the walk will enter them.
struct ListingOrder {
    using is_transparent = void;
    static const Folder& of(const FolderPtr& folder) { return *folder; }
    static const Folder& of(const Folder* folder) { return *folder; }
    template <typename A, typename B> bool operator()(const A& a, const B& b) const {
        const Folder& x = of(a);
        const Folder& y = of(b);
        return x.large != y.large ? x.large : x.place < y.place;
    }
};

// A large folder's entries whose facts are being read, in runs that any listing thread (or the
// walk, while it waits) takes.
struct SharedReading {
    Listing* listing;
    FactsToRead facts;
    std::size_t next = 0;    // the first entry not handed out
    std::size_t running = 0; // runs handed out and not yet read
    std::exception_ptr failure;
};

// Lists folders for the walk: each one as the walk enters it, on the calling thread, or ahead of
// that on threads of its own, the folders taken in the order the walk will enter them. Listing
// ahead is a guess (the visitor may skip a folder, or it may be one the walk has entered by
// another path), so the guesses are bounded and dropped when the walk passes them by; the walk's
// own decisions are never made here.
class FolderLister {
public:
    // entryIdentity and streams: as FactsToRead.
    FolderLister(unsigned threads, const FolderPtr& root, bool entryIdentity, bool streams)
        : device_(root->facts.device), entryIdentity_(entryIdentity), streams_(streams) {
        offered_.insert(IdOf(root->facts));
        for (unsigned i = 0; i < threads; ++i)
            threads_.emplace_back([this] { listAhead(); });
    }

    ~FolderLister() {
        {
            const std::lock_guard lock(mutex_);
            stopping_.store(true, std::memory_order_relaxed);
        }
        workReady_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }

    FolderLister(const FolderLister&) = delete;
    FolderLister& operator=(const FolderLister&) = delete;

    // The listing of folder, which the walk enters now; its folders are then in folder.folders.
    Listing enter(Folder& folder) {
        std::unique_lock lock(mutex_);
        awaited_ = &folder;
        for (;;) {
            listed_.wait(
                lock, [&] { return folder.state != Folder::State::Listing || !readings_.empty(); });
            if (folder.state != Folder::State::Listing)
                break;
            takeRun(lock, *readings_.front());
        }
        awaited_ = nullptr;
        if (folder.state == Folder::State::Listed) {
            Listing ahead = release(folder);
            lock.unlock();
            if (ahead.failure)
                std::rethrow_exception(ahead.failure);
            if (stillThere(folder.path, ahead))
                return ahead;
            lock.lock();
            for (const FolderPtr& below : folder.folders)
                leaveLocked(*below);
            folder.folders.clear();
        } else {
            stopWaiting(folder);
        }
        folder.state = Folder::State::Entered;
        lock.unlock();

        Listing now = read(folder);
        std::vector<FolderPtr> below = FoldersIn(folder, now);
        lock.lock();
        folder.folders = std::move(below);
        offerLocked(folder);
        return now;
    }

    // The walk will not enter folder: whatever was listed of it and below it is let go.
    void leave(Folder& folder) {
        const std::lock_guard lock(mutex_);
        leaveLocked(folder);
    }

private:
    void listAhead() {
        std::unique_lock lock(mutex_);
        for (;;) {
            workReady_.wait(lock,
                            [this] { return stopping() || !readings_.empty() || mayListAhead(); });
            if (stopping())
                return;
            if (!readings_.empty()) {
                takeRun(lock, *readings_.front());
                continue;
            }
            const FolderPtr folder = waiting_.extract(waiting_.begin()).value();
            folder->waiting = false;
            folder->state = Folder::State::Listing;
            ++foldersAhead_;
            paused_ = foldersAhead_ >= kFoldersAhead;
            lock.unlock();

            Listing listing;
            std::vector<FolderPtr> below;
            try {
                listing = read(*folder);
                listing.folder.reset();
                below = FoldersIn(*folder, listing);
            } catch (...) {
                listing.failure = std::current_exception();
            }

            lock.lock();
            if (folder->state == Folder::State::Left) {
                lessAhead(0);
                continue;
            }
            entriesAhead_ += listing.entries.size();
            paused_ = paused_ || entriesAhead_ >= kEntriesAhead;
            folder->listing = std::move(listing);
            folder->folders = std::move(below);
            folder->state = Folder::State::Listed;
            offerLocked(*folder);
            if (awaited_ == folder.get())
                listed_.notify_one();
        }
    }

    // Lists folder: its names by the calling thread, the facts of its entries shared out in runs
    // when there are many and threads to share them with.
    Listing read(const Folder& folder) {
        Listing listing = ReadNames(folder.path, IdOf(folder.facts), stopping_);
        const FactsToRead facts{entryIdentity_, streams_, folder.facts.device};
        const std::size_t count = listing.entries.size();
        if (count <= 2 * kRun || threads_.empty()) {
            ReadFacts(listing, 0, count, facts, stopping_);
        } else {
            SharedReading reading{&listing, facts, 0, 0, nullptr};
            std::unique_lock lock(mutex_);
            readings_.push_back(&reading);
            workReady_.notify_all();
            if (awaited_)
                listed_.notify_one();
            while (takeRun(lock, reading)) {
            }
            readingDone_.wait(lock, [&reading] { return reading.running == 0; });
            if (reading.failure)
                std::rethrow_exception(reading.failure);
        }
        FinishListing(listing);
        return listing;
    }

    // Reads the next run of reading's entries, if any is left; called and returning with the lock.
    bool takeRun(std::unique_lock<std::mutex>& lock, SharedReading& reading) {
        const std::size_t count = reading.listing->entries.size();
        if (reading.next >= count)
            return false;
        const std::size_t from = reading.next;
        const std::size_t to = std::min(from + kRun, count);
        reading.next = to;
        ++reading.running;
        if (to == count)
            readings_.erase(std::find(readings_.begin(), readings_.end(), &reading));
        lock.unlock();
        std::exception_ptr failure;
        try {
            ReadFacts(*reading.listing, from, to, reading.facts, stopping_);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure)
            reading.failure = failure;
        if (--reading.running == 0 && reading.next == count)
            readingDone_.notify_all();
        return true;
    }

    bool stopping() const { return stopping_.load(std::memory_order_relaxed); }

    bool mayListAhead() const { return !paused_ && !waiting_.empty(); }

    // A listing made ahead was entered or let go. Listing pauses when the bounds are reached and
    // resumes only once half the room is free: waking a thread costs more than listing a small
    // folder, so the threads are woken for many folders at a time.
    void lessAhead(std::size_t entries) {
        --foldersAhead_;
        entriesAhead_ -= entries;
        if (paused_ && foldersAhead_ <= kFoldersAhead / 2 && entriesAhead_ <= kEntriesAhead / 2) {
            paused_ = false;
            workReady_.notify_all();
        }
    }

    // Offers the folders below one just listed to the listing threads: only those the walk may
    // enter, each file system object once.
    void offerLocked(Folder& folder) {
        if (threads_.empty())
            return;
        std::size_t offered = 0;
        for (const FolderPtr& below : folder.folders) {
            if (below->facts.device != device_ || !offered_.insert(IdOf(below->facts)).second)
                continue;
            below->waiting = true;
            waiting_.insert(below);
            ++offered;
        }
        for (std::size_t i = 0; i < std::min(offered, threads_.size()) && !paused_; ++i)
            workReady_.notify_one();
    }

    Listing release(Folder& folder) {
        lessAhead(folder.listing.entries.size());
        folder.state = Folder::State::Entered;
        return std::move(folder.listing);
    }

    void stopWaiting(Folder& folder) {
        if (folder.waiting)
            waiting_.erase(waiting_.find(&folder));
        folder.waiting = false;
    }

    void leaveLocked(Folder& folder) {
        switch (folder.state) {
        case Folder::State::Met:
            stopWaiting(folder);
            break;
        case Folder::State::Listed:
            release(folder);
            for (const FolderPtr& below : folder.folders)
                leaveLocked(*below);
            folder.folders.clear();
            break;
        case Folder::State::Listing: // its thread lets it go when done
        case Folder::State::Entered:
        case Folder::State::Left:
            break;
        }
        folder.state = Folder::State::Left;
    }

    // Whether path still leads, without a symlink, to the folder listed ahead; if so the listing
    // takes the descriptor reached, for the visits. A path that no longer leads anywhere makes
    // the listing a failure, as listing it now would be.
    static bool stillThere(const std::string& path, Listing& ahead) {
        if (!ahead.id)
            return false;
        UniqueFd folder;
        try {
            folder = OpenFolderNoSymlinks(path);
        } catch (const FileError& error) {
            ahead.entries.clear();
            ahead.err = error.osError();
            return true;
        }
        if (IdOfOpen(folder.get()) != ahead.id)
            return false;
        ahead.folder = std::move(folder);
        return true;
    }

    const uint64_t device_;
    const bool entryIdentity_;
    const bool streams_;
    std::mutex mutex_;
    std::condition_variable workReady_;   // listing threads: something to list or read, or stop
    std::condition_variable listed_;      // the walk: its folder listed, or runs to help with
    std::condition_variable readingDone_; // a shared reading's last run read
    const Folder* awaited_ = nullptr;
    std::set<FolderPtr, ListingOrder> waiting_;
    std::set<FileId> offered_;
    std::vector<SharedReading*> readings_; // with runs not yet handed out
    std::size_t foldersAhead_ = 0;         // being listed or listed, not yet entered
    std::size_t entriesAhead_ = 0;
    bool paused_ = false;
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> threads_;
};

} // namespace

void WalkOptions::skipPath(const std::string& path) {
    if (const std::optional<FileFacts> facts = TryStat(path))
        skipFiles.insert(IdOf(*facts));
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + name.size() + 1);
    path.append(folder);
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    path.append(name);
    return path;
}

bool WalkTree(const std::string& root, const WalkOptions& options, const WalkVisitor& visit) {
    const auto rootFacts = TryStat(root);
    if (!rootFacts || !rootFacts->isDirectory())
        return true;
    const uint64_t device = rootFacts->device;

    auto rootFolder = std::make_shared<Folder>();
    rootFolder->path = root;
    rootFolder->facts = *rootFacts;
    FolderLister lister(options.listingThreads, rootFolder,
                        options.fileIdentityOnly && EntriesGiveIdentity(root), options.listStreams);
    std::set<FileId> entered;
    std::vector<FolderPtr> stack{rootFolder};

    while (!stack.empty()) {
        const FolderPtr folder = std::move(stack.back());
        stack.pop_back();
        const FileId id = IdOf(folder->facts);
        const bool enter = folder->facts.device == device && !entered.count(id);
        if (folder != rootFolder) {
            const WalkEntry entry{folder->path,
                                  BaseName(folder->path),
                                  folder->facts,
                                  enter,
                                  -1,
                                  options.listStreams ? &folder->streams : nullptr};
            const WalkStep step = visit(entry);
            if (step == WalkStep::Stop)
                return false;
            if (step == WalkStep::SkipFolder) {
                lister.leave(*folder);
                continue;
            }
        }
        if (!enter) {
            lister.leave(*folder);
            continue;
        }
        entered.insert(id);

        const Listing listing = lister.enter(*folder);
        if (!listing.folder) {
            if (options.onUnreadableFolder)
                options.onUnreadableFolder(folder->path, listing.err);
            continue;
        }
        for (const Listed& item : listing.entries) {
            if (item.facts.isDirectory() || options.skipFiles.count(IdOf(item.facts)))
                continue;
            const std::string_view name = listing.nameOf(item);
            const std::string path = JoinPath(folder->path, name);
            if (!options.skipNames.empty() && options.skipNames.contains(path))
                continue;
            const WalkEntry entry{path,
                                  name,
                                  item.facts,
                                  false,
                                  listing.folder.get(),
                                  options.listStreams ? &item.streams : nullptr};
            if (visit(entry) == WalkStep::Stop)
                return false;
        }
        stack.insert(stack.end(), std::make_move_iterator(folder->folders.rbegin()),
                     std::make_move_iterator(folder->folders.rend()));
    }
    return true;
}

} // namespace platform
