/*
 * Keeps a text file in the install folder that lists files by path and identity, and compares
 * those entries with the files as they are now. A stat turns a path into an entry, and the same
 * struct is written to the mark and read back from it, so one comparison tells whether a file is
 * unchanged. The mark must be left before the listed files are rewritten, since it records the
 * identity they have at that moment. Nothing is cached between calls.
 */
#include "crypto/EarlierBuildMark.h"

#include "crypto/StorePaths.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"

#include <charconv>
#include <optional>

namespace crypto {

namespace {

constexpr std::string_view kMarkName = "Escaped Texts";

// A file as the mark names it, on a line of its own: the path escaped, then device, inode, size
// and the change time's seconds and nanoseconds, in decimal.
struct MarkedFile {
    std::string path;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t changeSeconds = 0;
    uint32_t changeNanoseconds = 0;

    // The path counts too, as text: another spelling of the same file's path does not match.
    bool operator==(const MarkedFile&) const = default;
};

std::optional<MarkedFile> Marked(const std::string& path) {
    const std::optional<platform::FileFacts> facts = platform::TryStat(path);
    if (!facts || !facts->isRegular())
        return std::nullopt;
    return MarkedFile{path,        facts->device,        facts->inode,
                      facts->size, facts->changeSeconds, facts->changeNanoseconds};
}

// The whole field must be the number: "12x" fails because parsing stops before its end, empty text
// fails, and 4294967296 is out of range for the 32-bit nanoseconds.
template <class Number> bool ParseNumber(std::string_view text, Number& number) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size();
}

// The files the mark names; a line that does not read names none.
std::vector<MarkedFile> ReadMark(std::string_view installFolder) {
    std::vector<MarkedFile> files;
    std::string text;
    try {
        text = platform::ReadWholeFile(EarlierBuildMarkPath(installFolder));
    } catch (const platform::FileError&) {
        // A mark that can't be read counts as one that names no file.
        return files;
    }
    for (const std::string_view line : platform::SplitLines(text)) {
        const std::vector<std::string_view> fields = platform::SplitFields(line);
        MarkedFile file;
        // The count is checked first, which keeps the indexes behind it in range.
        if (fields.size() == 6 && platform::IsEscapedRecordText(fields[0]) &&
            ParseNumber(fields[1], file.device) && ParseNumber(fields[2], file.inode) &&
            ParseNumber(fields[3], file.size) && ParseNumber(fields[4], file.changeSeconds) &&
            ParseNumber(fields[5], file.changeNanoseconds)) {
            file.path = platform::UnescapeRecordText(fields[0]);
            files.push_back(std::move(file));
        }
    }
    return files;
}

void WriteMark(std::string_view installFolder, const std::vector<MarkedFile>& files) {
    std::string text;
    for (const MarkedFile& file : files)
        text += platform::JoinFieldsSeparated(
                    {platform::EscapeRecordText(file.path), std::to_string(file.device),
                     std::to_string(file.inode), std::to_string(file.size),
                     std::to_string(file.changeSeconds), std::to_string(file.changeNanoseconds)}) +
                '\n';
    platform::AtomicReplaceContents(EarlierBuildMarkPath(installFolder), text);
}

} // namespace

std::string EarlierBuildMarkPath(std::string_view installFolder) {
    return InFolder(installFolder, kMarkName);
}

void LeaveEarlierBuildMark(std::string_view installFolder, const std::vector<std::string>& files) {
    // A mark already there stays, because a new one would also name files written since.
    if (installFolder.empty() || platform::TryStat(EarlierBuildMarkPath(installFolder)))
        return;
    std::vector<MarkedFile> marked;
    for (const std::string& path : files)
        if (std::optional<MarkedFile> file = Marked(path))
            marked.push_back(std::move(*file));
    try {
        // Written even when no file was found, so that a later start finds a mark and does not
        // name newer files.
        WriteMark(installFolder, marked);
    } catch (const platform::FileError&) {
        // Left for a later start.
    }
}

bool EarlierBuildWrote(const std::string& path, std::string_view installFolder) {
    if (installFolder.empty())
        return false;
    const std::optional<MarkedFile> file = Marked(path);
    if (!file)
        return false;
    for (const MarkedFile& marked : ReadMark(installFolder))
        if (marked == *file)
            return true;
    return false;
}

void ForgetRewrittenFiles(std::string_view installFolder) {
    if (installFolder.empty())
        return;
    const std::vector<MarkedFile> marked = ReadMark(installFolder);
    std::vector<MarkedFile> kept;
    // An empty optional equals no entry, so a file that is gone is dropped like a changed one.
    for (const MarkedFile& file : marked)
        if (Marked(file.path) == file)
            kept.push_back(file);
    // Files are only ever left out, so equal sizes mean the same list: 3 marked and 2 kept
    // rewrites, 3 and 3 does not.
    if (kept.size() == marked.size())
        return;
    try {
        WriteMark(installFolder, kept);
    } catch (const platform::FileError&) {
        // The files it drops no longer match it anyway.
    }
}

} // namespace crypto
