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

namespace ui {
class Progress;
}

// The one comparison of a directory-structure database with the machine as it is now: the walk of
// every drive against the file and folder lists, then the streams, the trash and, on a FAT install
// folder, the pairing of removed and added files. The standalone, component and scheduled checks
// all run it.
namespace dirstructure {

// The check window's status line during the passes after the walk.
inline constexpr std::string_view kStreamPassText =
    "Checking For Alternate Data Stream Differences...";
inline constexpr std::string_view kTrashPassText =
    "Checking For Files Created Then Moved To Recycle Bin Between Database Checks...";
inline constexpr std::string_view kFatPassText = "Adjusting For FAT32 Files...";

struct DirectoryComparisonOptions {
    // The companions of the file list; none: those of a standalone database beside it.
    std::optional<DirectoryListPaths> lists = std::nullopt;
    // The install folder lies on a FAT file system, whose files lose their identity when copied
    // over: a file reported removed and added again at the same path is no change.
    bool fatAdjustment = false;
    platform::WalkOptions walk = {};
    // The check window once it is open, if any: it is shown the drive walked, the files walked so
    // far and the pass after the walk.
    std::function<ui::Progress*()> window = {};
};

// Whether the file system holding folder (the install folder) is FAT or exFAT, where the
// adjustment of DirectoryComparisonOptions runs. A folder no mount holds is not.
bool NeedsFatAdjustment(const platform::MountTable& mounts, const std::string& folder);

class DirectoryComparison : public store::Comparison<DirectoryChangeRecord> {
public:
    // mounts and bin are what the walk and the trash tests see now; all are held by reference.
    DirectoryComparison(const session::StoreContext& store, const platform::MountTable& mounts,
                        const platform::RecycleBin& bin, DirectoryComparisonOptions options = {});
    ~DirectoryComparison() override;

    // Reads the file list (counted and indexed) and the companions; returns the number of stored
    // files. A companion that is missing or damaged has been told and counts as empty; its
    // comparison is left out when damaged.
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
    const platform::MountTable& mounts_;
    const platform::RecycleBin& bin_;
    DirectoryComparisonOptions options_;

    std::optional<store::StoredDatabase> fileList_;
    int64_t storedFiles_ = 0;
    // The line number of each stored file, by the digest of its path.
    std::unordered_map<crypto::Md5Digest, int64_t, DigestHash> fileLines_;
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
