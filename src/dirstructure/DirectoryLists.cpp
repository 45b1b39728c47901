/*
 * Turns paths and stream names into escaped lines ending in CR LF and reads such lines back,
 * rejecting a companion list as damaged at the first line that does not fit. The line functions
 * and DirectoryListWriter share the same two append helpers, so a line built alone matches one
 * written by a walk. The writer collects the lines while a walk calls it: file lines leave in
 * blocks through appendFiles_, the other three lists stay in memory. After the walk, flush() has
 * to be called once more for the file lines still pending.
 */
#include "dirstructure/DirectoryLists.h"

#include "platform/RecordText.h"
#include "ui/DamagedFile.h"

#include <algorithm>

namespace dirstructure {

namespace {

// 1 << 20 is 1,048,576 bytes. The size is tested after a whole line is appended, so a block can
// run over by part of a line but never ends inside one.
constexpr size_t kFileBlock = 1 << 20; // the file list reaches its sink in blocks of about this

// The check comes before unescaping because it judges the stored, escaped form; the caller gets
// the plain path.
std::optional<std::string> AbsolutePath(std::string_view field) {
    if (!platform::IsEscapedAbsolutePath(field))
        return std::nullopt;
    return platform::UnescapeRecordText(field);
}

// An escaped field and the line end, appended to out.
void AppendLine(std::string& out, std::string_view path) {
    platform::AppendEscapedRecordText(out, path);
    out += platform::kCrLf;
}

// The separator goes in unescaped between two escaped fields, which lets ParseStreamListLine split
// at the first one it finds.
void AppendStreamLine(std::string& out, std::string_view owner, std::string_view name) {
    platform::AppendEscapedRecordText(out, owner);
    out += platform::kFieldSeparator;
    AppendLine(out, name);
}

// Lines come back in stored order. One bad line throws and discards those already parsed, so a
// caller never works on part of a list.
template <class Parsed, class Parse>
std::vector<Parsed> ReadList(std::string_view text, const std::string& path, Parse parse) {
    // Every line is written with its CR LF: a list whose last line lacks it was cut or spoilt.
    const std::optional<std::vector<std::string_view>> written = platform::SplitCrLfLines(text);
    if (!written)
        throw ui::DamagedFile(path);
    std::vector<Parsed> lines;
    for (const std::string_view line : *written) {
        auto parsed = parse(line);
        if (!parsed)
            throw ui::DamagedFile(path);
        lines.push_back(std::move(*parsed));
    }
    return lines;
}

// A list no walk writes a line of twice: a line seen again makes it damaged.
template <class Parsed>
std::vector<Parsed> EachOnce(std::vector<Parsed> lines, const std::string& path) {
    // Pointers are sorted instead of the lines, so the result keeps its walk order and no string
    // is copied. For b, a, b the sorted view is a, b, b: the equal neighbours reveal the repeat.
    std::vector<const Parsed*> sorted;
    sorted.reserve(lines.size());
    for (const Parsed& line : lines)
        sorted.push_back(&line);
    std::sort(sorted.begin(), sorted.end(),
              [](const Parsed* a, const Parsed* b) { return *a < *b; });
    if (std::adjacent_find(sorted.begin(), sorted.end(), [](const Parsed* a, const Parsed* b) {
            return *a == *b;
        }) != sorted.end())
        throw ui::DamagedFile(path);
    return lines;
}

// The file, then the kind's companions in their order: folders, streams, trash.
DirectoryListPaths ListPaths(const std::string& path, const std::vector<std::string>& suffixes) {
    // at() throws std::out_of_range if a kind names fewer than four suffixes. The order must match
    // the fields of DirectoryListPaths, as nothing else ties a suffix to its list.
    return {path + suffixes.at(0), path + suffixes.at(1), path + suffixes.at(2),
            path + suffixes.at(3)};
}

} // namespace

DirectoryListPaths StandaloneListPaths(const std::string& path) {
    return ListPaths(path, session::DatabaseSuffixes(session::Kind::DirectoryStructure));
}

const session::Component& CompleteSystemComponent() {
    return session::ComponentOf(session::Kind::DirectoryStructure);
}

DirectoryListPaths ComponentListPaths(const std::string& completeSystemPath) {
    return ListPaths(completeSystemPath, session::ComponentSuffixes(CompleteSystemComponent()));
}

std::string FileListLine(std::string_view path) {
    std::string line;
    AppendLine(line, path);
    return line;
}

std::string FolderListLine(std::string_view path) {
    return FileListLine(path);
}

std::string StreamListLine(std::string_view owner, std::string_view name) {
    std::string line;
    AppendStreamLine(line, owner, name);
    return line;
}

std::string TrashListLine(std::string_view path) {
    return FileListLine(path);
}

// Beyond being absolute, a path needs a name: "/" fails the length test and "/home/" the
// last-character test, while "/a" passes. Folder and trash lines obey the same rule.
std::optional<std::string> ParseFileListLine(std::string_view line) {
    auto path = AbsolutePath(line);
    if (!path || path->size() < 2 || path->back() == '/')
        return std::nullopt;
    return path;
}

std::optional<std::string> ParseFolderListLine(std::string_view line) {
    return ParseFileListLine(line);
}

// The owner is checked only as an absolute path, not through ParseFileListLine, because a drive
// root such as "/" or "/mnt/" may own streams. An empty name is refused.
std::optional<std::pair<std::string, std::string>> ParseStreamListLine(std::string_view line) {
    const size_t separator = line.find(platform::kFieldSeparator);
    if (separator == std::string_view::npos)
        return std::nullopt;
    const std::string_view name = line.substr(separator + 1);
    auto owner = AbsolutePath(line.substr(0, separator));
    if (!owner || name.empty() || !platform::IsEscapedRecordText(name))
        return std::nullopt;
    return std::make_pair(std::move(*owner), platform::UnescapeRecordText(name));
}

std::optional<std::string> ParseTrashListLine(std::string_view line) {
    return ParseFileListLine(line);
}

// The parts are joined unescaped, "/a/b" and "tag" giving "/a/b:tag"; DirectoryLogLine escapes a
// subject when it writes it.
std::string StreamSubject(std::string_view owner, std::string_view name) {
    std::string subject(owner);
    subject += ':';
    subject += name;
    return subject;
}

std::vector<std::string> ReadFolderList(std::string_view text, const std::string& path) {
    return EachOnce(ReadList<std::string>(text, path, ParseFolderListLine), path);
}

std::vector<std::pair<std::string, std::string>> ReadStreamList(std::string_view text,
                                                                const std::string& path) {
    return EachOnce(ReadList<std::pair<std::string, std::string>>(text, path, ParseStreamListLine),
                    path);
}

std::vector<std::string> ReadTrashList(std::string_view text, const std::string& path) {
    return ReadList<std::string>(text, path, ParseTrashListLine);
}

DirectoryListWriter::DirectoryListWriter(std::function<void(std::string_view lines)> appendFiles)
    : appendFiles_(std::move(appendFiles)) {}

void DirectoryListWriter::driveStarted(const std::string&) {}

// The count rises as the line is queued, so fileCount() includes files whose lines have not yet
// reached the sink.
void DirectoryListWriter::file(const std::string& path) {
    AppendLine(pendingFiles_, path);
    ++fileCount_;
    if (pendingFiles_.size() >= kFileBlock)
        flush();
}

void DirectoryListWriter::folder(const std::string& path) {
    AppendLine(folders_, path);
}

void DirectoryListWriter::stream(const std::string& owner, const std::string& name) {
    AppendStreamLine(streams_, owner, name);
}

// A path whose streams cannot be listed is recorded without them, as a check will find it.
void DirectoryListWriter::streamsUnreadable(const platform::FileError&) {}

// Items are appended to what trash_ already holds, so a second call would list the bin twice.
void DirectoryListWriter::trashItems(const std::vector<platform::RecycleBinItem>& items) {
    for (const platform::RecycleBinItem& item : items)
        AppendLine(trash_, item.path);
}

// The sink is never called with an empty block. Pending text is cleared only after the sink
// returns, so it is still held if the sink throws.
void DirectoryListWriter::flush() {
    if (pendingFiles_.empty())
        return;
    appendFiles_(pendingFiles_);
    pendingFiles_.clear();
}

} // namespace dirstructure
