#pragma once

#include "dirstructure/DirectoryWalk.h"
#include "platform/RecycleBin.h"
#include "session/DatabaseKind.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The four stored lists of a directory-structure database and their line layouts: the file list
// (the database file itself), the folder list, the stream list and the trash list. Every path and
// stream name is escaped, so no name can split a line or a field; a line that does not read as
// written here makes its list damaged.
namespace dirstructure {

// The companion lists beside the file list at path.
struct DirectoryListPaths {
    std::string files;
    std::string folders;
    std::string streams;
    std::string trash;
};
DirectoryListPaths StandaloneListPaths(const std::string& path);

// A complete system's component of this kind, and its four lists named from the complete
// system's path: its file under its own letter, the lists as the component names them.
const session::Component& CompleteSystemComponent();
DirectoryListPaths ComponentListPaths(const std::string& completeSystemPath);

// One line each, its line end included.
std::string FileListLine(std::string_view path);
std::string FolderListLine(std::string_view path);
std::string StreamListLine(std::string_view owner, std::string_view name);
std::string TrashListLine(std::string_view path);

// A line without its line end, read back; nothing when it does not read as the layout.
std::optional<std::string> ParseFileListLine(std::string_view line);
std::optional<std::string> ParseFolderListLine(std::string_view line);
std::optional<std::pair<std::string, std::string>> ParseStreamListLine(std::string_view line);
std::optional<std::string> ParseTrashListLine(std::string_view line);

// A stream as a report names it: its owner, ':' and its name.
std::string StreamSubject(std::string_view owner, std::string_view name);

// A whole companion list held in memory, read line by line; throws ui::DamagedFile naming path at
// the first line that does not read, or when a folder or a stream is listed twice (one path may
// be trashed more than once).
std::vector<std::string> ReadFolderList(std::string_view text, const std::string& path);
std::vector<std::pair<std::string, std::string>> ReadStreamList(std::string_view text,
                                                                const std::string& path);
std::vector<std::string> ReadTrashList(std::string_view text, const std::string& path);

// Writes the lists of one walk in their order: each file's line and then its streams' lines as the
// walk hands them on, each drive's folders once its files are done, the streams of its root and of
// each folder with them. The file list goes to appendFiles as it grows (it is the large one); the
// companions are kept.
class DirectoryListWriter : public DirectoryWalkSink {
public:
    explicit DirectoryListWriter(std::function<void(std::string_view lines)> appendFiles);

    void driveStarted(const std::string& mountPoint) override;
    void file(const std::string& path) override;
    void folder(const std::string& path) override;
    void stream(const std::string& owner, const std::string& name) override;
    void streamsUnreadable(const platform::FileError& error) override;
    // The trash list, from the items in the bin now.
    void trashItems(const std::vector<platform::RecycleBinItem>& items);
    // What the file list was handed, since the last flush: appended in blocks.
    void flush();

    const std::string& folders() const { return folders_; }
    const std::string& streams() const { return streams_; }
    const std::string& trash() const { return trash_; }
    int64_t fileCount() const { return fileCount_; }

private:
    std::function<void(std::string_view)> appendFiles_;
    std::string pendingFiles_;
    std::string folders_;
    std::string streams_;
    std::string trash_;
    int64_t fileCount_ = 0;
};

} // namespace dirstructure
