#pragma once

#include "crypto/Md5.h"
#include "dirstructure/DirectoryChange.h"
#include "dirstructure/DirectoryLists.h"
#include "platform/MountTable.h"
#include "platform/RecycleBin.h"
#include "platform/Walker.h"
#include "session/StoreContext.h"
#include "store/Comparison.h"
#include "store/StoredDatabase.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace session {
class Settings;
}

namespace ui {
class Progress;
}

// The one comparison of a directory-structure database with the machine as it is now: the walk of
// every drive against the file and folder lists, then the streams, the trash and, on a FAT install
// folder, the pairing of removed and added files. The standalone, component and scheduled checks
// all run it.
namespace dirstructure {

// The passes that follow the walk, in their order.
enum class DirectoryCheckPhase {
    Streams,    // the streams of every file and folder against the stream list
    RecycleBin, // items trashed since the database was made
    PassesDone, // the stream and trash passes are over
    FatPairing, // removals and additions of one path paired on a FAT install folder
};

// What a comparison tells its window beside the changes, which go to its observer: where the walk
// is, how many files it has examined and the counts so far. The standalone, component and
// scheduled runs show it through one watcher; the comparison never sees a window.
class DirectoryCheckWatcher {
public:
    virtual ~DirectoryCheckWatcher() = default;
    virtual void driveStarted(const std::string& mountPoint) = 0;
    // examined: the files examined since the walk began, this one included.
    virtual void fileExamined(int64_t examined) = 0;
    // The counts with the change just found; on a FAT install folder the pairing lowers them
    // again at its end.
    virtual void counted(const DirectoryCounts& counts) = 0;
    virtual void phaseStarted(DirectoryCheckPhase phase) = 0;
};

struct DirectoryComparisonOptions {
    // The companions of the file list; none: those of a standalone database beside it.
    std::optional<DirectoryListPaths> lists = std::nullopt;
    // The install folder lies on a FAT file system, whose files lose their identity when copied
    // over: a file reported removed and added again at the same path is no change.
    bool fatAdjustment = false;
    platform::WalkOptions walk = {};
    // Told where the comparison is; none: nobody watches.
    DirectoryCheckWatcher* watcher = nullptr;
};

// Whether the file system holding folder (the install folder) is FAT or exFAT, where the
// adjustment of DirectoryComparisonOptions runs. A folder no mount holds is not.
bool NeedsFatAdjustment(const platform::MountTable& mounts, const std::string& folder);

class DirectoryComparison : public store::Comparison<DirectoryChangeRecord> {
public:
    // settings name the companions' backup copies; mounts and bin are what the walk and the trash
    // tests see now; all are held by reference.
    DirectoryComparison(const session::StoreContext& store, session::Settings& settings,
                        const platform::MountTable& mounts, const platform::RecycleBin& bin,
                        DirectoryComparisonOptions options = {});
    ~DirectoryComparison() override;

    // The folder, stream and trash lists beside the file list at path, which the open step opens
    // (a damaged one named, its proved copy taken in its place, or nothing compared with it).
    store::Companions companions(const std::string& path) override;
    // Reads the file list (counted and indexed); returns the number of stored files. The
    // companions must have been opened with it.
    int64_t prepare(store::OpenedDatabase& opened) override;
    void compare(ui::CheckObserver<DirectoryChangeRecord>& observer) override;

    // The counts of the changes reported by the last compare.
    const DirectoryCounts& counts() const { return counts_; }
    int64_t filesExamined() const { return filesExamined_; }

private:
    class Walker;
    friend class Walker;

    struct DigestHash {
        size_t operator()(const crypto::Md5Digest& digest) const;
    };

    const session::StoreContext& store_;
    session::Settings& settings_;
    const platform::MountTable& mounts_;
    const platform::RecycleBin& bin_;
    DirectoryComparisonOptions options_;

    std::optional<store::StoredDatabase> fileList_;
    int64_t storedFiles_ = 0;
    // The line number of each stored file, by the digest of its path.
    std::unordered_map<crypto::Md5Digest, int64_t, DigestHash> fileLines_;
    // Each list's flag is set when neither it nor a proved copy could be read: nothing is
    // compared with it. The count falls as the open step takes each up or leaves it out.
    size_t listsUnopened_ = 0;
    std::vector<std::string> storedFolders_;
    bool foldersDamaged_ = false;
    std::vector<std::pair<std::string, std::string>> storedStreams_;
    bool streamsDamaged_ = false;
    std::vector<std::string> storedTrash_;
    bool trashDamaged_ = false;

    DirectoryCounts counts_;
    int64_t filesExamined_ = 0;
};

} // namespace dirstructure
