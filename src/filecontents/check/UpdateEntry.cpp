#include "filecontents/check/UpdateEntry.h"

#include "platform/FileError.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"
#include "ui/Prompter.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace filecontents {

namespace {

constexpr const char* kMissingStoreText =
    "The backup file associated with this database does not exist!\n\nDarirudizi will try to "
    "repair the problem.";

// Removes a temporary of ours unless it was renamed into place.
struct TemporaryFile {
    std::string path;
    ~TemporaryFile() {
        if (!path.empty())
            ::unlink(path.c_str());
    }
};

void CopyRange(int fd, const std::string& path, uint64_t offset, uint64_t count,
               platform::BlockWriter& writer) {
    std::vector<char> buffer(
        static_cast<size_t>(std::min<uint64_t>(count, platform::kIoBlockSize)));
    while (count > 0) {
        const size_t now = static_cast<size_t>(std::min<uint64_t>(count, buffer.size()));
        if (platform::ReadFullAt(fd, buffer.data(), now, offset, path) != now)
            platform::ThrowFileCause(platform::kCauseEndOfFile, path);
        writer.write(buffer.data(), now);
        offset += now;
        count -= now;
    }
}

// Makes a missing backup file or index exist (empty), after saying so.
void RepairMissingStore(const crypto::BackupStoreAccess& access, ui::Prompter& prompter) {
    const crypto::BackupStore& store = access.store;
    int fileErr = 0, indexErr = 0;
    const bool fileMissing = !platform::TryStat(store.filePath, &fileErr) && fileErr == ENOENT;
    const bool indexMissing = !platform::TryStat(store.indexPath, &indexErr) && indexErr == ENOENT;
    if (!fileMissing && !indexMissing)
        return;
    prompter.error(kMissingStoreText);
    if (fileMissing)
        platform::CreateExclusive(store.filePath);
    if (indexMissing)
        crypto::EncryptFromMemory(store.indexPath, "", access.key, store.iv);
}

} // namespace

RewrittenEntries RewriteWithUpdatedEntry(const std::vector<std::string>& lines, size_t currentIndex,
                                         const database::FileContentsEntry& entry) {
    RewrittenEntries result;
    result.lines.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        if (database::EntryLinePath(lines[i]) == entry.path)
            continue;
        result.lines.push_back(lines[i]);
        if (i < currentIndex)
            ++result.resumeIndex;
    }
    result.lines.push_back(database::FormatEntryLine(entry));
    return result;
}

std::string JoinEntryLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += database::kEntryLineEnd;
    }
    return text;
}

RenewResult RenewBackupCopy(const crypto::BackupStoreAccess& access, const std::string& filePath,
                            char letter, ui::Prompter& prompter) {
    const crypto::BackupStore& store = access.store;
    RepairMissingStore(access, prompter);

    const std::string indexText = crypto::ReadBackupIndexText(access);
    const std::vector<std::string_view> lines = platform::SplitLines(indexText);
    std::optional<size_t> found;
    uint64_t offset = 0, oldLength = 0, total = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const crypto::BackupIndexEntry entry = crypto::ParseBackupIndexEntry(lines[i]);
        if (!found && entry.letter != '\0' && entry.path == filePath) {
            found = i;
            offset = total;
            oldLength = entry.storedLength;
        }
        total += entry.storedLength;
    }

    TemporaryFile newFile{platform::TemporaryNameBeside(store.filePath)};
    TemporaryFile newIndex{platform::TemporaryNameBeside(store.indexPath)};
    crypto::BackupIndexEntry renewed;
    renewed.path = filePath;
    renewed.letter = letter;
    try {
        platform::OpenedFile old = platform::OpenRegularForRead(store.filePath);
        if (total > old.facts.size)
            platform::ThrowFileCause(platform::kCauseEndOfFile, store.filePath);
        platform::UniqueFd out = platform::CreateExclusive(newFile.path);
        if (::fchmod(out.get(), old.facts.mode & 07777) != 0)
            platform::ThrowFileError(errno, newFile.path);
        platform::BlockWriter writer(out.get(), newFile.path);
        CopyRange(old.fd.get(), store.filePath, 0, found ? offset : total, writer);
        writer.flush();
        const uint64_t before = writer.written();
        try {
            renewed.size = crypto::WriteBackupCopyData(
                access.key, store.iv, filePath, letter,
                [&](const uint8_t* data, size_t size) { writer.write(data, size); });
        } catch (const platform::FileError& error) {
            prompter.warn("Couldn't check " + filePath + "\nReason: " + error.causeName());
            return RenewResult::SourceUnreadable;
        }
        writer.flush();
        renewed.storedLength = writer.written() - before;
        if (found)
            CopyRange(old.fd.get(), store.filePath, offset + oldLength, total - offset - oldLength,
                      writer);
        writer.flush();
        platform::SyncFile(out.get(), newFile.path);

        std::string text;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (found && i == *found) {
                text += crypto::FormatBackupIndexEntry(renewed);
            } else {
                text += lines[i];
                text += platform::kCrLf;
            }
        }
        if (!found)
            text += crypto::FormatBackupIndexEntry(renewed);
        const std::string cipher = crypto::EncryptBytes(text, access.key, store.iv);
        platform::UniqueFd indexOut = platform::CreateExclusive(newIndex.path);
        if (auto facts = platform::TryStat(store.indexPath); facts && facts->isRegular())
            ::fchmod(indexOut.get(), facts->mode & 07777);
        platform::WriteAll(indexOut.get(), cipher.data(), cipher.size(), newIndex.path);
        platform::SyncFile(indexOut.get(), newIndex.path);
    } catch (const platform::FileError& error) {
        prompter.warn(
            "The backup copy of " + filePath +
            " could not be renewed; the backup store is unchanged.\nReason: " + error.causeName());
        return RenewResult::StoreUnreadable;
    }
    // Both halves are complete on disk: the copies first, then the index that describes them.
    platform::CommitReplace(newFile.path, store.filePath);
    newFile.path.clear();
    platform::CommitReplace(newIndex.path, store.indexPath);
    newIndex.path.clear();
    return RenewResult::Renewed;
}

} // namespace filecontents
