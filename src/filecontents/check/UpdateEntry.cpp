#include "filecontents/check/UpdateEntry.h"

#include "platform/FileError.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"
#include "ui/FailureText.h"
#include "ui/Prompter.h"

#include <algorithm>
#include <cerrno>
#include <optional>

namespace filecontents {

namespace {

constexpr const char* kMissingStoreText =
    "The backup file associated with this database does not exist!\n\nDarirudizi will try to "
    "repair the problem.";

void CopyRange(int fd, const std::string& path, uint64_t offset, uint64_t count,
               platform::BlockWriter& writer, const crypto::ByteProgress& progress) {
    std::vector<char> buffer(
        static_cast<size_t>(std::min<uint64_t>(count, platform::kIoBlockSize)));
    while (count > 0) {
        const size_t now = static_cast<size_t>(std::min<uint64_t>(count, buffer.size()));
        if (platform::ReadFullAt(fd, buffer.data(), now, offset, path) != now)
            platform::ThrowFileCause(platform::kCauseEndOfFile, path);
        writer.write(buffer.data(), now);
        if (progress)
            progress(now);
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

bool PrepareRenewedBackupCopy(const crypto::BackupStoreAccess& access, const std::string& filePath,
                              char letter, ui::Prompter& prompter, crypto::PreparedCommit& commit,
                              ui::StatusBar& status, const std::function<void()>& pump) {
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

    // Every copy but the old one is copied through, and the file's new copy written.
    const auto source = platform::TryStat(filePath);
    ui::PumpPacer pacer;
    ui::ByteCopyProgress renewing(status, kRenewingBackupText,
                                  total - oldLength + (source ? source->size : 0), pump, pacer);
    const crypto::ByteProgress progress = [&](uint64_t bytes) { renewing(bytes); };

    crypto::BackupIndexEntry renewed;
    renewed.path = filePath;
    renewed.letter = letter;
    const std::string newFile = crypto::PreparedCommit::preparedPath(store.filePath);
    platform::OpenedFile old = platform::OpenRegularForRead(store.filePath);
    if (total > old.facts.size)
        platform::ThrowFileCause(platform::kCauseEndOfFile, store.filePath);
    platform::UniqueFd out = platform::CreateExclusive(newFile, true);
    platform::BlockWriter writer(out.get(), newFile);
    CopyRange(old.fd.get(), store.filePath, 0, found ? offset : total, writer, progress);
    writer.flush();
    const uint64_t before = writer.written();
    try {
        renewed.size = crypto::WriteBackupCopyData(access.key, store.iv, filePath, letter,
                                                   [&](const uint8_t* data, size_t size) {
                                                       writer.write(data, size);
                                                       if (progress)
                                                           progress(size);
                                                   });
    } catch (const platform::FileError& error) {
        if (error.path() != filePath)
            throw;
        prompter.warn(ui::CouldntText("check", filePath, error.causeName()));
        return false;
    }
    writer.flush();
    renewed.storedLength = writer.written() - before;
    if (found)
        CopyRange(old.fd.get(), store.filePath, offset + oldLength, total - offset - oldLength,
                  writer, progress);
    writer.flush();
    platform::SyncFile(out.get(), newFile);
    commit.prepared(store.filePath);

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
    crypto::EncryptFromMemory(crypto::PreparedCommit::preparedPath(store.indexPath), text,
                              access.key, store.iv);
    commit.prepared(store.indexPath);
    return true;
}

UpdateOutcome CommitEntryUpdate(const EntryUpdate& update, const crypto::DatabaseIndexAccess& index,
                                ui::Prompter& prompter, ui::StatusBar& status,
                                const std::function<void()>& pump) {
    const std::string& databasePath = update.databasePath;
    try {
        crypto::PreparedCommit commit(platform::DirName(index.indexPath));
        std::vector<std::string> targets;
        if (update.renewal)
            targets = {update.renewal->store.filePath, update.renewal->store.indexPath};
        targets.push_back(databasePath);
        targets.push_back(index.indexPath); // last: it holds the seal of the others
        commit.plan(targets);
        if (update.renewal && !PrepareRenewedBackupCopy(
                                  {update.renewal->store, index.key, &prompter}, update.filePath,
                                  update.renewal->letter, prompter, commit, status, pump))
            return UpdateOutcome::KeptOld;
        crypto::EncryptFromMemory(crypto::PreparedCommit::preparedPath(databasePath),
                                  update.databaseText, index.key, crypto::DatabaseIv(databasePath));
        commit.prepared(databasePath);
        crypto::PrepareDatabaseIndexReseal(index, databasePath, commit);
        if (!commit.commit().empty()) {
            prompter.warn("The update of " + update.filePath +
                          " could not be completed now; Darirudizi will complete it when it next "
                          "starts.");
            return UpdateOutcome::Pending;
        }
        return UpdateOutcome::Committed;
    } catch (const platform::FileError& error) {
        prompter.warn("The entry of " + update.filePath +
                      " could not be updated; the database, its backup copies and the Database "
                      "Index are as they were.\n" +
                      ui::ReasonText(error.causeName()));
        return UpdateOutcome::KeptOld;
    }
}

} // namespace filecontents
