#include "platform/TemporaryRecord.h"

#include "platform/FileError.h"
#include "platform/PathResolver.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"

#include <charconv>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// The record: the temporary's path escaped on its first line, then, once it is made, its device
// and inode in decimal on the second.
struct Recorded {
    std::string path;
    std::optional<std::pair<uint64_t, uint64_t>> identity;
};

std::optional<uint64_t> Number(std::string_view text) {
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

std::optional<Recorded> ReadRecord(const std::string& text) {
    const std::vector<std::string_view> lines = SplitLines(text);
    if (lines.empty() || !IsEscapedAbsolutePath(lines[0]))
        return std::nullopt;
    Recorded recorded{UnescapeRecordText(lines[0]), std::nullopt};
    if (lines.size() > 1) {
        const size_t space = lines[1].find(' ');
        const std::optional<uint64_t> device = Number(lines[1].substr(0, space));
        const std::optional<uint64_t> inode =
            space == std::string_view::npos ? std::nullopt : Number(lines[1].substr(space + 1));
        if (!device || !inode)
            return std::nullopt;
        recorded.identity.emplace(*device, *inode);
    }
    return recorded;
}

// Whether the file open at fd is the temporary the record names.
bool IsRecordedTemporary(int fd, const Recorded& recorded) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1)
        return false;
    if (recorded.identity)
        return recorded.identity->first == st.st_dev && recorded.identity->second == st.st_ino;
    // Made but not yet recorded: nothing was written into it yet.
    return st.st_uid == ::geteuid() && st.st_size == 0;
}

} // namespace

TemporaryRecord::TemporaryRecord(std::string recordPath, const std::string& temporaryPath)
    : recordPath_(std::move(recordPath)), temporaryPath_(temporaryPath) {
    AtomicReplaceContents(recordPath_, EscapeRecordText(temporaryPath_) + "\n");
}

TemporaryRecord::~TemporaryRecord() {
    RemoveIfExists(recordPath_);
}

void TemporaryRecord::made(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        ThrowFileError(errno, temporaryPath_);
    AtomicReplaceContents(recordPath_, EscapeRecordText(temporaryPath_) + "\n" +
                                           std::to_string(st.st_dev) + " " +
                                           std::to_string(st.st_ino) + "\n");
}

void TemporaryRecord::WipeLeftBehind(const std::string& recordPath) {
    std::optional<Recorded> recorded;
    try {
        recorded = ReadRecord(ReadWholeFile(recordPath));
    } catch (const FileError&) {
        return; // none, or none that can be read
    }
    if (recorded) {
        try {
            const ResolvedPath at = ResolveNoSymlinks(recorded->path);
            UniqueFd fd(::openat(at.folder.get(), at.name.c_str(),
                                 O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
            if (fd && IsRecordedTemporary(fd.get(), *recorded))
                WipeOpenedFile(std::move(fd), at.folder.get(), at.name, recorded->path);
        } catch (const FileError&) {
            // Its folder is gone or can't be reached without a symlink: nothing of ours there.
        }
    }
    RemoveIfExists(recordPath);
}

} // namespace platform
