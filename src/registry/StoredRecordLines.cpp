#include "registry/StoredRecordLines.h"

#include "platform/FileError.h"
#include "platform/HugePageRoom.h"
#include "platform/OrderedPipeline.h"
#include "platform/Registry.h"
#include "platform/SafeFile.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <future>
#include <optional>

namespace registry {

namespace {

uint32_t PathHash(std::string_view path) {
    const uint64_t hash = std::hash<std::string_view>{}(path);
    return static_cast<uint32_t>(hash ^ (hash >> 32));
}

// The path of a line, as SplitStored cuts it.
StoredPath PathOf(uint64_t start, std::string_view path, const std::string& name) {
    if (path.size() > UINT32_MAX)
        platform::ThrowFileCause(platform::kCauseInvalidFile, name);
    return {start, static_cast<uint32_t>(path.size()), PathHash(path)};
}

// A path that runs past its block, for the caller to read itself.
constexpr uint32_t kNotWhole = static_cast<uint32_t>(-1);

// The paths of the record lines that begin in a block of the copy: up to the first DEL, else the
// line without its line end, as SplitStored cuts them. One that runs past the block has the length
// kNotWhole. The byte before the block is read with it, so that a line that begins at the block's
// start is its own and one that begins after it is the next block's.
std::vector<StoredPath> PathsInBlock(int fd, const std::string& name, uint64_t from,
                                     uint64_t length) {
    const uint64_t before = from > 0 ? 1 : 0;
    auto* text = reinterpret_cast<char*>(platform::ThreadReadBuffer(platform::kIoBlockSize + 1));
    const size_t got =
        platform::ReadFullAt(fd, text, static_cast<size_t>(length + before), from - before, name);
    const bool atEnd = got < length + before; // the copy ends in this block
    std::vector<StoredPath> found;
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
            found.push_back(path ? PathOf(start, *path, name) : StoredPath{start, kNotWhole, 0});
        }
        if (!lf)
            break;
        lineStart = lineEnd + 1;
    }
    return found;
}

// The path of the record line at start, read whole.
StoredPath ReadWholePath(int fd, const std::string& name, uint64_t start) {
    platform::LineReader reader(fd, name, start);
    std::string_view line;
    reader.next(line);
    return PathOf(start, SplitStored(line).path, name);
}

size_t IndexWorkers() {
    return std::min<size_t>(platform::OnlineWorkerCount(), 4);
}

// The slot of a path of length and hash in slots (a table part of mask + 1): the one that holds
// it, as same tells of a path held with the same length and hash, else the free one it would go
// into.
template <class Slots, class Same>
auto& Probe(Slots& slots, size_t mask, uint64_t empty, uint32_t length, uint32_t hash,
            Same&& same) {
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        auto& slot = slots[i];
        if (slot.start == empty || (slot.hash == hash && slot.length == length && same(slot)))
            return slot;
    }
}

} // namespace

bool HasRecordShape(std::string_view line) {
    const StoredSplit split = SplitStored(line);
    const size_t typeEnd = split.text.find(platform::kFieldSeparator);
    if (typeEnd == std::string_view::npos)
        return false;
    // Each field as the record escaper writes it, which leaves no DEL in any.
    if (!platform::IsEscapedRecordText(split.path) ||
        !platform::IsEscapedRecordText(split.text.substr(0, typeEnd)) ||
        !platform::IsEscapedRecordText(split.text.substr(typeEnd + 1)))
        return false;
    const size_t rootEnd = split.path.find('\\');
    return rootEnd != std::string_view::npos &&
           platform::IsRegRootName(split.path.substr(0, rootEnd));
}

StoredRecordPaths::StoredRecordPaths(const crypto::PlainCopy& copy) {
    const int fd = copy.fd();
    const std::string& name = copy.name();
    platform::ForEachBlockInOrder<std::vector<StoredPath>>(
        0, copy.size(), platform::kIoBlockSize, IndexWorkers(),
        [fd, &name](uint64_t at, uint64_t length) { return PathsInBlock(fd, name, at, length); },
        [this, fd, &name](std::vector<StoredPath>& found) {
            for (StoredPath& path : found)
                if (path.length == kNotWhole)
                    path = ReadWholePath(fd, name, path.start);
            count_ += static_cast<int64_t>(found.size());
            blocks_.push_back(std::move(found));
        });
}

StoredPathIndex::StoredPathIndex(const crypto::PlainCopy& copy, const StoredRecordPaths& paths,
                                 uint64_t from)
    : fd_(copy.fd()), name_(copy.name()) {
    size_t partCount = 1;
    while (partCount * 2 <= IndexWorkers())
        partCount *= 2;
    for (size_t more = partCount; more > 1; more /= 2)
        --partBitsShift_;
    parts_.resize(partCount);
    std::vector<std::future<void>> filling;
    for (size_t part = 1; part < partCount; ++part)
        filling.push_back(std::async(std::launch::async,
                                     [this, part, &paths, from] { fill(part, paths, from); }));
    fill(0, paths, from);
    for (std::future<void>& part : filling)
        part.get();
}

template <class Each>
void StoredPathIndex::forEachOfPart(size_t part, const StoredRecordPaths& paths, uint64_t from,
                                    Each&& each) const {
    for (const std::vector<StoredPath>& block : paths.blocks()) {
        if (block.empty() || block.back().start < from)
            continue;
        for (const StoredPath& path : block)
            if (path.start >= from && partOf(path.hash) == part)
                each(path);
    }
}

void StoredPathIndex::fill(size_t part, const StoredRecordPaths& paths, uint64_t from) {
    // Sized for the paths this part holds, at most half full: a part may get many more than its
    // share of a small database's paths, and a full one would be probed for ever.
    uint64_t held = 0;
    forEachOfPart(part, paths, from, [&held](const StoredPath&) { ++held; });
    size_t capacity = 16;
    while (capacity < held * 2)
        capacity *= 2;
    // Megabytes filled at once, each part by its own thread: made present in one call, not a page
    // fault at a time.
    std::vector<StoredPath>& slots = parts_[part];
    slots.reserve(capacity);
    platform::PrepareRoom(slots.data(), slots.capacity() * sizeof(StoredPath));
    slots.assign(capacity, StoredPath{kEmpty, 0, 0});
    std::string heldPath;
    std::string found;
    forEachOfPart(part, paths, from, [&](const StoredPath& path) {
        StoredPath& slot = Probe(
            slots, capacity - 1, kEmpty, path.length, path.hash,
            [&](const StoredPath& other) { return read(other, heldPath) == read(path, found); });
        if (slot.start == kEmpty)
            slot = path;
        else
            slot.start = path.start;
    });
}

bool StoredPathIndex::foundAfter(std::string_view path, uint64_t after) const {
    if (path.size() > UINT32_MAX)
        return false;
    const uint32_t hash = PathHash(path);
    const std::vector<StoredPath>& slots = parts_[partOf(hash)];
    const StoredPath& slot =
        Probe(slots, slots.size() - 1, kEmpty, static_cast<uint32_t>(path.size()), hash,
              [&](const StoredPath& other) { return read(other, scratch_) == path; });
    return slot.start != kEmpty && slot.start > after;
}

std::string_view StoredPathIndex::read(const StoredPath& path, std::string& into) const {
    into.resize(path.length);
    if (platform::ReadFullAt(fd_, into.data(), path.length, path.start, name_) != path.length)
        platform::ThrowFileCause(platform::kCauseEndOfFile, name_);
    return into;
}

} // namespace registry
