#include "registry/StoredRecordLines.h"

#include "platform/FileError.h"
#include "platform/HugePageRoom.h"
#include "platform/OrderedPipeline.h"
#include "platform/SafeFile.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>

namespace registry {

namespace {

size_t PathHash(std::string_view path) {
    return std::hash<std::string_view>{}(path);
}

// The paths of the record lines that begin in a block of the copy, the text from begin (a line's
// start) on, cut as SplitStored cuts them: up to the first DEL, else the line without its line
// end. whole is false for a path that runs past the block; the caller reads that one itself.
struct FoundPath {
    StoredPath path;
    bool whole;
};

std::vector<FoundPath> PathsInBlock(int fd, const std::string& name, uint64_t begin, uint64_t from,
                                    uint64_t length) {
    // The byte before the block is read with it: a line that begins at the block's start is the
    // block's own.
    const uint64_t before = from > begin ? 1 : 0;
    auto* text = reinterpret_cast<char*>(platform::ThreadReadBuffer(platform::kIoBlockSize + 1));
    const size_t got =
        platform::ReadFullAt(fd, text, static_cast<size_t>(length + before), from - before, name);
    const bool atEnd = got < length + before; // the copy ends in this block
    std::vector<FoundPath> found;
    size_t lineStart = 0;
    if (before > 0) {
        const auto* lf = static_cast<const char*>(std::memchr(text, '\n', got));
        if (!lf)
            return found;
        lineStart = static_cast<size_t>(lf - text) + 1;
    }
    while (lineStart < got) {
        const auto* lf =
            static_cast<const char*>(std::memchr(text + lineStart, '\n', got - lineStart));
        const size_t lineEnd = lf ? static_cast<size_t>(lf - text) : got;
        if (text[lineStart] == kRecordStart) {
            const char* line = text + lineStart;
            const auto* del = static_cast<const char*>(
                std::memchr(line, platform::kFieldSeparator, lineEnd - lineStart));
            std::optional<std::string_view> path;
            if (del)
                path = std::string_view(line, static_cast<size_t>(del - line));
            else if (lf)
                path = platform::StripLineEnd(std::string_view(line, lineEnd + 1 - lineStart));
            else if (atEnd)
                path = std::string_view(line, lineEnd - lineStart);
            const uint64_t start = from - before + lineStart;
            if (path)
                found.push_back({{start, path->size(), PathHash(*path)}, true});
            else
                found.push_back({{start, 0, 0}, false});
        }
        if (!lf)
            break;
        lineStart = lineEnd + 1;
    }
    return found;
}

} // namespace

StoredPathIndex::StoredPathIndex(const crypto::PlainCopy& copy, uint64_t from, int64_t records)
    : fd_(copy.fd()), name_(copy.name()) {
    size_t capacity = 16;
    while (capacity < static_cast<uint64_t>(records) * 2)
        capacity *= 2;
    // Megabytes filled at once: made present in one call, not a page fault at a time.
    table_.reserve(capacity);
    platform::PrepareRoom(table_.data(), capacity * sizeof(uint32_t));
    table_.assign(capacity, kEmpty);
    mask_ = capacity - 1;
    paths_.reserve(static_cast<size_t>(records));
    platform::PrepareRoom(paths_.data(), paths_.capacity() * sizeof(StoredPath));
    platform::ForEachBlockInOrder<std::vector<FoundPath>>(
        from, copy.size(), platform::kIoBlockSize,
        std::min<size_t>(platform::OnlineWorkerCount(), 4),
        [this, from](uint64_t at, uint64_t length) {
            return PathsInBlock(fd_, name_, from, at, length);
        },
        [this](std::vector<FoundPath>& found) {
            for (const FoundPath& path : found)
                add(path.whole ? path.path : readWhole(path.path.start));
        });
}

bool StoredPathIndex::foundAfter(std::string_view path, uint64_t after) const {
    const size_t hash = PathHash(path);
    for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
        const uint32_t entry = table_[i];
        if (entry == kEmpty)
            return false;
        const StoredPath& stored = paths_[entry];
        if (stored.hash == hash && stored.length == path.size() && read(stored, scratch_) == path)
            return stored.start > after;
    }
}

void StoredPathIndex::add(const StoredPath& path) {
    for (size_t i = path.hash & mask_;; i = (i + 1) & mask_) {
        uint32_t& entry = table_[i];
        if (entry == kEmpty) {
            entry = static_cast<uint32_t>(paths_.size());
            paths_.push_back(path);
            return;
        }
        StoredPath& held = paths_[entry];
        if (held.hash == path.hash && held.length == path.length &&
            read(held, scratch_) == read(path, other_)) {
            held.start = path.start;
            return;
        }
    }
}

StoredPath StoredPathIndex::readWhole(uint64_t start) const {
    platform::LineReader reader(fd_, name_, start);
    std::string_view line;
    reader.next(line);
    const std::string_view path = SplitStored(line).path;
    return {start, path.size(), PathHash(path)};
}

std::string_view StoredPathIndex::read(const StoredPath& path, std::string& into) const {
    into.resize(path.length);
    if (platform::ReadFullAt(fd_, into.data(), path.length, path.start, name_) != path.length)
        platform::ThrowFileCause(platform::kCauseEndOfFile, name_);
    return into;
}

} // namespace registry
