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

// A stored record's path as the index keeps it: a path is the start of its line.
struct StoredPath {
    uint64_t start;
    size_t length;
    size_t hash;
};

// Where the last record line of each stored path starts, from a line on: a path is found further
// on when its last line starts after the line in hand, so that is a lookup. A path is kept as its
// line's offset, its length and its hash, and read from the copy to make sure of a match; the
// table itself holds only numbers into them, so that it stays small. The copy's blocks are cut
// into paths on workers and taken into the table in their order.
class StoredPathIndex {
public:
    // The record lines of copy from the line that starts at from; records: how many the copy
    // holds in all.
    StoredPathIndex(const crypto::PlainCopy& copy, uint64_t from, int64_t records);

    // Whether a stored record of path starts after the offset after.
    bool foundAfter(std::string_view path, uint64_t after) const;

private:
    static constexpr uint32_t kEmpty = static_cast<uint32_t>(-1);

    // A later line of a path already held moves it there.
    void add(const StoredPath& path);
    // The path of the record line at start, read whole.
    StoredPath readWhole(uint64_t start) const;
    std::string_view read(const StoredPath& path, std::string& into) const;

    int fd_;
    std::string name_;
    std::vector<uint32_t> table_; // numbers into paths_
    std::vector<StoredPath> paths_;
    size_t mask_ = 0;
    mutable std::string scratch_;
    mutable std::string other_;
};

} // namespace registry
