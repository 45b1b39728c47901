#include "dirstructure/DirectoryComparison.h"

#include "dirstructure/DirectoryCreation.h"
#include "platform/RecordText.h"
#include "platform/WalkedTrashFolders.h"
#include "ui/Progress.h"

#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <unordered_set>

namespace dirstructure {

namespace {

crypto::Md5Digest PathDigest(std::string_view path) {
    return crypto::MD5OfBytes(path.data(), path.size());
}

// Whether path is folder or lies below it.
bool AtOrBelow(std::string_view path, std::string_view folder) {
    if (!path.starts_with(folder))
        return false;
    return path.size() == folder.size() || folder.back() == '/' || path[folder.size()] == '/';
}

// The drive a stored folder belongs to: the longest mount point it lies strictly below. A mount
// that is gone leaves its folders to the mount above it.
const std::string* OwningDrive(const std::vector<std::string>& drives, std::string_view folder) {
    const std::string* owner = nullptr;
    for (const std::string& drive : drives)
        if (folder.size() > drive.size() && AtOrBelow(folder, drive) &&
            (!owner || drive.size() > owner->size()))
            owner = &drive;
    return owner;
}

std::string StreamKey(std::string_view owner, std::string_view name) {
    std::string key(owner);
    key += '\0';
    key += name;
    return key;
}

} // namespace

bool NeedsFatAdjustment(const platform::MountTable& mounts, const std::string& folder) {
    const platform::MountEntry* mount = mounts.find(folder);
    // exFAT keeps no owners either, though its files may pass 4 GiB.
    return mount && (platform::IsFatFileSystem(mount->fsType) || mount->fsType == "exfat");
}

size_t DirectoryComparison::DigestHash::operator()(const crypto::Md5Digest& digest) const {
    size_t hash;
    std::memcpy(&hash, digest.data(), sizeof hash);
    return hash;
}

DirectoryComparison::DirectoryComparison(const session::StoreContext& store,
                                         session::Settings& settings,
                                         const platform::MountTable& mounts,
                                         const platform::RecycleBin& bin,
                                         DirectoryComparisonOptions options)
    : store_(store), settings_(settings), mounts_(mounts), bin_(bin), options_(std::move(options)) {
}

DirectoryComparison::~DirectoryComparison() = default;

store::Companions DirectoryComparison::companions(const std::string& path) {
    const DirectoryListPaths lists = options_.lists.value_or(StandaloneListPaths(path));
    const auto list = [this](const std::string& listPath, auto& stored, bool& damaged,
                             const auto& parse) {
        damaged = true;
        return store::CompanionList{
            listPath, store_.indexIv,
            [this, &stored, &damaged, parse](std::string_view text, const std::string& readFrom) {
                stored = parse(text, readFrom);
                damaged = false;
                --listsUnopened_;
            },
            [this, &stored] {
                stored = {};
                --listsUnopened_;
            }};
    };
    store::Companions companions{
        {list(lists.folders, storedFolders_, foldersDamaged_, ReadFolderList),
         list(lists.streams, storedStreams_, streamsDamaged_, ReadStreamList),
         list(lists.trash, storedTrash_, trashDamaged_, ReadTrashList)},
        &settings_};
    listsUnopened_ = companions.lists.size();
    return companions;
}

int64_t DirectoryComparison::prepare(store::OpenedDatabase& opened) {
    fileList_.reset();
    fileList_.emplace(std::move(*opened.stored));
    opened.stored.reset();

    // Counted and indexed once; the comparison then reads it again in step with the walk.
    storedFiles_ = 0;
    fileLines_.clear();
    const crypto::PlainCopy& copy = fileList_->plainCopy();
    platform::LineReader reader(copy.fd(), copy.name());
    // No walk lists a path twice: a second line of one path is damage, never a file removed.
    for (std::string line; reader.next(line); ++storedFiles_) {
        const auto path = ParseFileListLine(line);
        if (!path || !fileLines_.emplace(PathDigest(*path), storedFiles_).second)
            throw platform::FileError(platform::kCauseInvalidFile, 0, opened.path);
    }
    // Lists never opened would stand for nothing without a word: a frame that did not ask for
    // them is a fault of the program.
    if (listsUnopened_ != 0)
        throw std::logic_error("the directory lists of " + opened.path + " were not opened");
    return storedFiles_;
}

// The walk's sink: compares each drive's files with the file list as the walk hands them on, and
// its folders once they are all known; collects the streams for the pass after the walk.
class DirectoryComparison::Walker : public DirectoryWalkSink {
public:
    Walker(DirectoryComparison& owner, ui::CheckObserver<DirectoryChangeRecord>& observer)
        : owner_(owner), observer_(observer),
          reader_(owner.fileList_->plainCopy().fd(), owner.fileList_->plainCopy().name()) {
        for (const platform::RecycleBinItem& item : binItems_)
            binPaths_.insert(item.path);
        drives_ = owner_.mounts_.realMountPoints();
        for (size_t i = 0; i < owner_.storedFolders_.size(); ++i) {
            const std::string* drive = OwningDrive(drives_, owner_.storedFolders_[i]);
            storedByDrive_[drive ? *drive : std::string()].push_back(i);
        }
    }

    bool stopRequested() override { return cancelled_ = observer_.cancelRequested(); }

    void driveStarted(const std::string& mountPoint) override {
        CompareDriveFolders();
        drive_ = mountPoint;
        driveFolders_.clear();
        if (watcher_)
            watcher_->driveStarted(mountPoint);
    }

    void folderMet(const std::string& path, const platform::FileFacts& facts) override {
        trashFolders_.met(path, facts);
    }

    void file(const std::string& path) override {
        observer_.onItem(path);
        ++owner_.filesExamined_;
        if (watcher_)
            watcher_->fileExamined(owner_.filesExamined_);
        CompareFileWithList(path);
    }

    void folder(const std::string& path) override { driveFolders_.push_back(path); }

    void stream(const std::string& owner, const std::string& name) override {
        streams_.emplace_back(owner, name);
    }

    void streamsUnreadable(const platform::FileError& error) override {
        unreadableOwners_.insert(error.path());
        observer_.onUnreadable(error.path(), error);
    }

    bool cancelled() const { return cancelled_; }

    // What follows the walk: the end of the file list, the folders of drives not walked, then the
    // stream, trash and FAT passes.
    void finish() {
        CompareDriveFolders();
        for (std::string line; reader_.next(line); ++cursor_)
            removedFile(platform::UnescapeRecordText(line));
        for (const auto& [drive, folders] : storedByDrive_)
            if (!compared_.count(drive))
                for (size_t index : folders)
                    removedFolder(owner_.storedFolders_[index]);
        phaseStarted(DirectoryCheckPhase::Streams);
        compareStreams();
        phaseStarted(DirectoryCheckPhase::RecycleBin);
        compareTrash();
        phaseStarted(DirectoryCheckPhase::PassesDone);
        if (owner_.options_.fatAdjustment) {
            phaseStarted(DirectoryCheckPhase::FatPairing);
            pairFatRecords();
        }
    }

    int64_t identical() const { return identical_; }
    int64_t changed() const { return changed_; }

private:
    void phaseStarted(DirectoryCheckPhase phase) {
        if (watcher_)
            watcher_->phaseStarted(phase);
    }

    void CompareFileWithList(const std::string& path) {
        const auto found = owner_.fileLines_.find(PathDigest(path));
        if (found == owner_.fileLines_.end() || found->second < cursor_) {
            if (!trashFolders_.holds(path))
                record(path, DirectoryChangeCode::FileAdded);
            return;
        }
        for (; cursor_ < found->second && reader_.next(line_); ++cursor_)
            removedFile(platform::UnescapeRecordText(line_));
        if (reader_.next(line_)) {
            ++cursor_;
            ++identical_;
        }
    }

    // A stored path is in the trash when it or a folder above it is an item there now.
    bool StoredPathInRecycleBin(std::string_view path) const {
        while (!path.empty()) {
            if (binPaths_.count(std::string(path)))
                return true;
            const size_t slash = path.rfind('/');
            if (slash == std::string_view::npos || slash == 0)
                break;
            path = path.substr(0, slash);
        }
        return false;
    }

    void removedFile(const std::string& path) {
        record(path, StoredPathInRecycleBin(path) ? DirectoryChangeCode::FileMovedToBin
                                                  : DirectoryChangeCode::FileRemoved);
    }

    void removedFolder(const std::string& path) {
        record(path, StoredPathInRecycleBin(path) ? DirectoryChangeCode::FolderMovedToBin
                                                  : DirectoryChangeCode::FolderRemoved);
    }

    // The removed folders in stored order, then the added ones in walk order; exact paths only.
    void CompareDriveFolders() {
        if (!drive_)
            return;
        compared_.insert(*drive_);
        if (!owner_.foldersDamaged_) {
            const std::unordered_set<std::string> now(driveFolders_.begin(), driveFolders_.end());
            std::unordered_set<std::string> stored;
            for (size_t index : storedByDrive_[*drive_]) {
                const std::string& folder = owner_.storedFolders_[index];
                stored.insert(folder);
                if (!now.count(folder))
                    removedFolder(folder);
            }
            for (const std::string& folder : driveFolders_)
                if (!stored.count(folder) && !trashFolders_.holds(folder))
                    record(folder, DirectoryChangeCode::FolderAdded);
        }
        drive_.reset();
        driveFolders_.clear();
    }

    void compareStreams() {
        if (owner_.streamsDamaged_)
            return;
        std::unordered_set<std::string> now;
        for (const auto& [path, name] : streams_)
            now.insert(StreamKey(path, name));
        std::unordered_set<std::string> stored;
        for (const auto& [path, name] : owner_.storedStreams_) {
            const std::string key = StreamKey(path, name);
            stored.insert(key);
            if (!now.count(key) && !unreadableOwners_.count(path))
                record(StreamSubject(path, name), DirectoryChangeCode::StreamRemoved);
        }
        for (const auto& [path, name] : streams_)
            if (!stored.count(StreamKey(path, name)))
                record(StreamSubject(path, name), DirectoryChangeCode::StreamAdded);
    }

    // An item not in the trash list and not accounted for by a record of this check was made and
    // trashed since the database was.
    void compareTrash() {
        if (owner_.trashDamaged_)
            return;
        const std::unordered_set<std::string> listed(owner_.storedTrash_.begin(),
                                                     owner_.storedTrash_.end());
        for (const platform::RecycleBinItem& item : binItems_) {
            if (listed.count(item.path) || accounted(item.path))
                continue;
            record(item.path, item.isFolder ? DirectoryChangeCode::FolderCreatedThenBinned
                                            : DirectoryChangeCode::FileCreatedThenBinned);
        }
    }

    bool accounted(const std::string& path) const {
        if (subjects_.count(path))
            return true;
        const std::string below = path.back() == '/' ? path : path + "/";
        const auto next = subjects_.lower_bound(below);
        return next != subjects_.end() && next->starts_with(below);
    }

    // A file the FAT file system gave back at the same path: each whole removal pairs with one
    // whole addition of the same path, and both are left out.
    void pairFatRecords() {
        std::map<std::string, std::pair<std::vector<size_t>, std::vector<size_t>>> byPath;
        for (size_t i = 0; i < held_.size(); ++i) {
            if (held_[i].code == DirectoryChangeCode::FileRemoved)
                byPath[held_[i].subject].first.push_back(i);
            else if (held_[i].code == DirectoryChangeCode::FileAdded)
                byPath[held_[i].subject].second.push_back(i);
        }
        std::vector<bool> dropped(held_.size(), false);
        for (const auto& [path, records] : byPath)
            for (size_t i = 0; i < std::min(records.first.size(), records.second.size()); ++i)
                dropped[records.first[i]] = dropped[records.second[i]] = true;
        for (size_t i = 0; i < held_.size(); ++i)
            if (!dropped[i])
                emit(held_[i]);
        held_.clear();
        shown_ = owner_.counts_;
        if (watcher_)
            watcher_->counted(shown_);
    }

    void record(const std::string& subject, DirectoryChangeCode code) {
        if (code != DirectoryChangeCode::StreamAdded && code != DirectoryChangeCode::StreamRemoved)
            subjects_.insert(subject);
        DirectoryChangeRecord change{subject, code};
        shown_.count(change);
        if (watcher_)
            watcher_->counted(shown_);
        if (owner_.options_.fatAdjustment)
            held_.push_back(std::move(change));
        else
            emit(change);
    }

    void emit(const DirectoryChangeRecord& change) {
        owner_.counts_.count(change);
        ++changed_;
        observer_.onChange(change);
    }

    DirectoryComparison& owner_;
    ui::CheckObserver<DirectoryChangeRecord>& observer_;
    DirectoryCheckWatcher* watcher_ = owner_.options_.watcher;
    // The counts as the window shows them: every change found, before the FAT pairing.
    DirectoryCounts shown_;
    platform::LineReader reader_;
    std::string line_;   // the stored line read last, its room kept from line to line
    int64_t cursor_ = 0; // the line number of the stored file the reader reads next
    const std::vector<platform::RecycleBinItem> binItems_ = owner_.bin_.items();
    std::unordered_set<std::string> binPaths_;
    platform::WalkedTrashFolders trashFolders_{owner_.bin_, binItems_};
    std::vector<std::string> drives_;
    // The stored folders of each drive of today, by index; "" holds those of no drive.
    std::map<std::string, std::vector<size_t>> storedByDrive_;
    std::set<std::string> compared_;
    std::optional<std::string> drive_;
    std::vector<std::string> driveFolders_;
    std::vector<std::pair<std::string, std::string>> streams_;
    std::unordered_set<std::string> unreadableOwners_;
    std::set<std::string> subjects_; // of the file and folder records so far
    std::vector<DirectoryChangeRecord> held_;
    bool cancelled_ = false;
    int64_t identical_ = 0;
    int64_t changed_ = 0;
};

void DirectoryComparison::compare(ui::CheckObserver<DirectoryChangeRecord>& observer) {
    counts_ = {};
    filesExamined_ = 0;
    ui::CheckTotals totals;
    totals.listed = storedFiles_;
    Walker walker(*this, observer);
    if (!WalkDirectoryStructure(mounts_, options_.walk, walker)) {
        totals.cancelled = true;
        observer.onFinished(totals);
        return;
    }
    walker.finish();
    totals.checked = filesExamined_;
    totals.identical = walker.identical();
    totals.changed = walker.changed();
    observer.onFinished(totals);
}

} // namespace dirstructure
