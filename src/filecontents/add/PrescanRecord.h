#pragma once

#include "platform/Walker.h"
#include "session/PrescanHandoff.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The files a pre-scan counted, in walk order, kept so that the add after it goes through them
// instead of walking the location again: what the user confirmed is what is added.
namespace filecontents {

// One recorded file, valid during the visit that shows it.
struct RecordedFile {
    std::string_view folder; // as the walk spelt it, ending in "/"
    std::string_view name;
    platform::FileId id;
    bool regular = false;
    bool listed = false; // the pre-scan found it listed
    uint64_t size = 0;
};

// Compact, since a location may hold millions of files: each folder's path once in one arena of
// bytes, followed by the names of its files, with a small fixed record for each. Bounded: once it
// would hold more than its limit of bytes, it stops recording and lets go of what it held, and the
// add walks the location itself.
class PrescanRecord : public session::PrescanHandoff {
public:
    // Enough for well over a million files with their names, within what an add of that many may
    // use, while an add of a tree of tens of thousands stays small.
    static constexpr uint64_t kDefaultLimit = uint64_t(64) << 20;

    explicit PrescanRecord(uint64_t limit = kDefaultLimit);

    // Records a file the walk offered; does nothing once the record was dropped.
    void add(const platform::WalkEntry& entry, bool listed);
    // The limit was passed: the record holds nothing and must not be used.
    bool dropped() const { return dropped_; }
    // Lets go of the room the arena kept for growth, once recording is over.
    void shrink();

    std::size_t fileCount() const { return files_.size(); }
    // The bytes it holds.
    uint64_t bytes() const;

    // Calls visit for each file in the order recorded, until it returns false; false when visit
    // stopped it.
    bool visit(const std::function<bool(const RecordedFile&)>& visit) const;

    // How many of the largest files are kept track of as they are recorded.
    static constexpr std::size_t kLargestKept = 16;
    // A recorded file with its place in the order visit() shows them (0 for the first).
    struct PlacedFile {
        std::size_t place = 0;
        RecordedFile file;
    };
    // The largest regular files recorded that the pre-scan did not find listed, largest first (at
    // most kLargestKept), valid while the record is.
    std::vector<PlacedFile> largest() const;

private:
    struct Folder {
        uint32_t pathStart;
        uint32_t pathSize;
        uint32_t firstFile; // its files run up to the next folder's first
    };
    struct File {
        uint64_t device;
        uint64_t inode;
        uint64_t size;
        uint32_t nameStart;
        uint8_t nameSize; // a name has at most 255 bytes
        uint8_t flags;
    };
    static constexpr uint8_t kRegular = 1;
    static constexpr uint8_t kListed = 2;

    void drop();
    RecordedFile shown(std::size_t folder, std::size_t place) const;

    uint64_t limit_;
    bool dropped_ = false;
    std::string arena_;
    std::vector<Folder> folders_;
    std::vector<File> files_;
    std::vector<uint32_t> largest_; // places in files_, largest first
};

} // namespace filecontents
