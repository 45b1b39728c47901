/*
 * Keeps the files of a pre-scan in three growing arrays tied together by offsets and indexes: text
 * in arena_, one entry for each run of files in folders_, and a fixed record for each file in
 * files_. Adding appends in walk order until the limit would be passed, and then everything is let
 * go. Reading builds views back from the offsets; they point into arena_, so a later add(),
 * shrink() or drop() can leave them dangling.
 */
#include "filecontents/add/PrescanRecord.h"

#include "platform/EarlyJobs.h"

#include <algorithm>
#include <limits>

namespace filecontents {

PrescanRecord::PrescanRecord(uint64_t limit)
    // Offsets into the arena are 32 bits wide.
    : limit_(std::min<uint64_t>(limit, std::numeric_limits<uint32_t>::max())) {}

// Counts the bytes in use, not the capacity grown beyond them, and leaves out the short largest_
// list.
uint64_t PrescanRecord::bytes() const {
    return arena_.size() + folders_.size() * sizeof(Folder) + files_.size() * sizeof(File);
}

void PrescanRecord::add(const platform::WalkEntry& entry, bool listed) {
    if (dropped_)
        return;
    const std::string_view path = entry.path;
    // The name must be the tail of the path: "/a/b.txt" with the name "b.txt" leaves "/a/".
    const std::string_view folder = path.substr(0, path.size() - entry.name.size());
    // Only the last folder is compared. A walk that returns to a folder after visiting another
    // gives it a second entry, which costs some bytes but keeps the files in walk order.
    const bool newFolder =
        folders_.empty() || folder != std::string_view(arena_).substr(folders_.back().pathStart,
                                                                      folders_.back().pathSize);
    const uint64_t growth =
        entry.name.size() + sizeof(File) + (newFolder ? folder.size() + sizeof(Folder) : 0);
    // Checked before anything is appended, so the arrays never pass the limit. A name too long for
    // nameSize drops the whole record, as skipping one file would leave the record incomplete.
    if (entry.name.size() > std::numeric_limits<uint8_t>::max() || bytes() + growth > limit_) {
        drop();
        return;
    }
    if (newFolder) {
        // The start offset and first file index are the sizes before the appends below, so this
        // must come first.
        folders_.push_back({static_cast<uint32_t>(arena_.size()),
                            static_cast<uint32_t>(folder.size()),
                            static_cast<uint32_t>(files_.size())});
        arena_.append(folder);
    }
    const uint8_t flags =
        static_cast<uint8_t>((entry.facts.isRegular() ? kRegular : 0) | (listed ? kListed : 0));
    files_.push_back({entry.facts.device, entry.facts.inode, entry.facts.size,
                      static_cast<uint32_t>(arena_.size()), static_cast<uint8_t>(entry.name.size()),
                      flags});
    arena_.append(entry.name);
    // Equality, not a bit test: a regular file that was already listed has flags 3 and is passed
    // over.
    if (flags == kRegular)
        platform::KeepAmongLargest(largest_, static_cast<uint32_t>(files_.size() - 1), kLargestKept,
                                   [this](uint32_t place) { return files_[place].size; });
}

void PrescanRecord::shrink() {
    arena_.shrink_to_fit();
    folders_.shrink_to_fit();
    files_.shrink_to_fit();
}

void PrescanRecord::drop() {
    dropped_ = true;
    // Swapping with an empty object frees the memory, which clear() would keep as capacity.
    std::string().swap(arena_);
    std::vector<Folder>().swap(folders_);
    std::vector<File>().swap(files_);
    largest_.clear();
}

RecordedFile PrescanRecord::shown(std::size_t folder, std::size_t place) const {
    const std::string_view arena = arena_;
    const File& file = files_[place];
    RecordedFile shown;
    shown.folder = arena.substr(folders_[folder].pathStart, folders_[folder].pathSize);
    shown.name = arena.substr(file.nameStart, file.nameSize);
    shown.id = {file.device, file.inode};
    shown.size = file.size;
    shown.regular = (file.flags & kRegular) != 0;
    shown.listed = (file.flags & kListed) != 0;
    return shown;
}

bool PrescanRecord::visit(const std::function<bool(const RecordedFile&)>& visit) const {
    for (std::size_t f = 0; f < folders_.size(); ++f) {
        const std::size_t end = f + 1 < folders_.size() ? folders_[f + 1].firstFile : files_.size();
        for (std::size_t i = folders_[f].firstFile; i < end; ++i)
            if (!visit(shown(f, i)))
                return false;
    }
    return true;
}

std::vector<PrescanRecord::PlacedFile> PrescanRecord::largest() const {
    std::vector<PlacedFile> largest;
    for (const uint32_t place : largest_) {
        // The folder whose files run from its first up to the next folder's first.
        const auto after = std::upper_bound(
            folders_.begin(), folders_.end(), place,
            [](uint32_t at, const Folder& folder) { return at < folder.firstFile; });
        const auto folder = static_cast<std::size_t>(after - folders_.begin()) - 1;
        largest.push_back({place, shown(folder, place)});
    }
    return largest;
}

} // namespace filecontents
