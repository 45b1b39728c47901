#pragma once

#include "crypto/PlainCopy.h"
#include "platform/RecordText.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The stored side of a registry check: the record lines of a database's plain copy and their paths.
namespace registry {

// Every stored record begins with its root's name; any other line is passed over.
inline constexpr char kRecordStart = 'H';

inline bool IsRecordLine(std::string_view line) {
    return !line.empty() && line.front() == kRecordStart;
}

struct StoredSplit {
    std::string_view path;
    std::string_view text; // type DEL data
};

inline StoredSplit SplitStored(std::string_view line) {
    const size_t del = line.find(platform::kFieldSeparator);
    if (del == std::string_view::npos)
        return {line, {}};
    return {line.substr(0, del), line.substr(del + 1)};
}

// Whether a record line has the shape every creation writes: a root's name, "\" and the rest of
// its path, then its type and its data, each after one DEL and each as the record escaper writes
// it. A line of any other shape is damage, never a record: its fields would not be where a
// report's reader looks for them.
bool HasRecordShape(std::string_view line);

// The record lines of the plain copy from an offset on, as views good until the next one.
class RecordLines {
public:
    explicit RecordLines(const crypto::PlainCopy& copy, uint64_t from = 0)
        : reader_(copy.fd(), copy.name(), from) {}

    // The next record line, without its line end, and where it starts; false at the end.
    bool next(std::string_view& line, uint64_t& start) {
        for (;;) {
            start = reader_.offset();
            if (!reader_.next(line))
                return false;
            if (IsRecordLine(line))
                return true;
        }
    }

private:
    platform::LineReader reader_;
};

// A stored record's path as the index takes it: where its line starts, its length and its hash.
struct StoredPath {
    uint64_t start;
    uint32_t length;
    uint32_t hash;
};

// The paths of every record line of a plain copy, in its order, found in one pass over it on
// workers: the lines counted, and ready to index should the check need to.
class StoredRecordPaths {
public:
    explicit StoredRecordPaths(const crypto::PlainCopy& copy);

    int64_t count() const { return count_; }
    // By block of the copy, each in order.
    const std::vector<std::vector<StoredPath>>& blocks() const { return blocks_; }

private:
    std::vector<std::vector<StoredPath>> blocks_;
    int64_t count_ = 0;
};

// Where the last record line of each stored path starts, from a line on: a path is found further
// on when its last line starts after the line in hand, so that is a lookup. A path is held as its
// line's offset, its length and its hash, and read from the copy to make sure of a match. The
// table is in parts, each path in the one its hash's top bits choose, filled side by side, each
// part taking its paths in the copy's order.
class StoredPathIndex {
public:
    // The record lines of copy, found as paths, from the line that starts at from.
    StoredPathIndex(const crypto::PlainCopy& copy, const StoredRecordPaths& paths, uint64_t from);

    // Whether a stored record of path starts after the offset after.
    bool foundAfter(std::string_view path, uint64_t after) const;

private:
    static constexpr uint64_t kEmpty = static_cast<uint64_t>(-1);

    // The paths of one part: a later line of a path already held moves it there.
    void fill(size_t part, const StoredRecordPaths& paths, uint64_t from);
    // each(path) for the paths of part from the line at from on, in order.
    template <class Each>
    void forEachOfPart(size_t part, const StoredRecordPaths& paths, uint64_t from,
                       Each&& each) const;
    size_t partOf(uint32_t hash) const {
        return partBitsShift_ == 32 ? 0 : static_cast<size_t>(hash >> partBitsShift_);
    }
    std::string_view read(const StoredPath& path, std::string& into) const;

    int fd_;
    std::string name_;
    std::vector<std::vector<StoredPath>> parts_; // a start of kEmpty: a free slot
    unsigned partBitsShift_ = 32;
    mutable std::string scratch_;
};

} // namespace registry
