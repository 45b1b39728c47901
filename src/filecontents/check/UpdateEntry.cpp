/*
 * Replaces one file's entry in a plain database and puts the result in place together with the
 * files that depend on it. CommitEntryUpdate takes the already rewritten plain database, encrypts
 * it, has PrepareRenewedBackupCopy rebuild the store when a renewal is asked for, and reseals the
 * index. The three share one prepared commit, and the seal from the encryption goes into the other
 * two, so the database has to come first. RewriteWithUpdatedEntry stands apart and also works out
 * where a running check resumes.
 */
#include "filecontents/check/UpdateEntry.h"

#include "platform/FileError.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"
#include "ui/DamagedFile.h"
#include "ui/FailureText.h"
#include "ui/Prompter.h"

#include <optional>

namespace filecontents {

// Works in one pass, dropping every line with the entry's path and adding the new line after the
// loop. With lines B, A, B, C, current index 2 and an entry for B, the copy holds A, C, B;
// resumeIndex is 1 and resumeOffset is the start of C.
RewrittenEntries RewriteWithUpdatedEntry(const crypto::PlainCopy& entries, size_t currentIndex,
                                         const filecontents::FileContentsEntry& entry) {
    RewrittenEntries result{
        crypto::PlainCopy::Create(platform::TemporaryNameBeside(entries.name()), entries.size()), 0,
        0};
    // Lines go into the copy in large pieces, not one write each.
    std::string pending;
    const auto flush = [&] {
        result.copy.append(pending);
        pending.clear();
    };
    platform::LineReader reader(entries.fd(), entries.name());
    std::string line;
    for (size_t i = 0; reader.next(line); ++i) {
        // Taken before the path test, so the offset is right even when the current line itself is
        // dropped. Bytes still in pending count too, as they precede this line in the copy.
        if (i == currentIndex)
            result.resumeOffset = result.copy.size() + pending.size();
        if (filecontents::EntryLinePath(line) == entry.path)
            continue;
        pending += line;
        pending += filecontents::kEntryLineEnd;
        if (i < currentIndex)
            ++result.resumeIndex;
        if (pending.size() >= platform::kIoBlockSize)
            flush();
    }
    pending += filecontents::FormatEntryLine(entry);
    pending += filecontents::kEntryLineEnd;
    flush();
    return result;
}

bool PrepareRenewedBackupCopy(const crypto::BackupStoreAccess& access, const std::string& filePath,
                              char letter, ui::Prompter& prompter, crypto::PreparedCommit& commit,
                              ui::StatusBar& status, const std::function<void()>& pump,
                              std::string_view databaseSeal,
                              const std::optional<DigestedFile>& digested) {
    // The file's first copy is replaced; a file that had none gets one at the end.
    bool found = false;
    crypto::BackupRebuild rebuild;
    rebuild.letter = letter;
    rebuild.decide = [&](const crypto::BackupIndexEntry& entry) {
        // Only the first match is replaced; later entries of the same path are kept as they are.
        if (found || entry.path != filePath)
            return crypto::CopyFate::Keep;
        found = true;
        return crypto::CopyFate::Replace;
    };
    // Reads found, so the answer is right only once decide has seen the index entries. Asked
    // earlier, it would add a second copy of a file that is already there.
    rebuild.added = [&] { return found ? std::vector<std::string>{} : std::vector{filePath}; };
    ui::PumpPacer pacer;
    std::optional<ui::ByteCopyProgress> renewing;
    rebuild.started = [&](uint64_t total) {
        // The total is known only here, so the progress object is made late. The progress callback
        // dereferences it and relies on this having run first.
        renewing.emplace(status, kRenewingBackupText, total, pump, pacer);
    };
    rebuild.progress = [&](uint64_t bytes) { (*renewing)(bytes); };
    if (digested)
        rebuild.source = [&](const std::string& path) {
            return path == filePath ? &digested->file : nullptr;
        };
    try {
        crypto::RebuildBackupStore(access, rebuild, commit, databaseSeal);
        // Written to while it was copied, or since it was digested: the copy would not be of the
        // version the entry records.
        if (digested &&
            !crypto::IsDigestedVersion(
                digested->digest,
                platform::StatFd(digested->file.fd.get(), platform::BaseName(filePath), filePath)))
            platform::ThrowFileCause(platform::kCauseSharingViolation, filePath);
    } catch (const platform::FileError& error) {
        // Only trouble with the file itself is answered here with a warning. An error on any other
        // path goes on to the caller, which reports that the whole update failed.
        if (error.path() != filePath)
            throw;
        prompter.warn(ui::CouldntText("check", filePath, error.causeName()));
        return false;
    }
    return true;
}

namespace {

std::string NotUpdatedText(const std::string& filePath) {
    return "The entry of " + filePath +
           " could not be updated; the database, its backup copies and the Database Index are as "
           "they were.\n";
}

} // namespace

UpdateOutcome CommitEntryUpdate(const EntryUpdate& update, const crypto::DatabaseIndexAccess& index,
                                ui::Prompter& prompter, ui::StatusBar& status,
                                const std::function<void()>& pump) {
    const std::string& databasePath = update.databasePath;
    try {
        crypto::PreparedCommit commit(platform::DirName(index.indexPath));
        std::vector<std::string> targets;
        if (update.renewal)
            targets = {update.renewal->store.filePath, update.renewal->store.indexPath,
                       update.renewal->store.sealPath};
        // The database follows the store files, so a renewal plans five targets and a plain update
        // two.
        targets.push_back(databasePath);
        targets.push_back(index.indexPath); // last: it holds the seal of the others
        commit.plan(targets);
        const std::string seal =
            crypto::EncryptDatabaseCopy(databasePath, update.database, index.key,
                                        crypto::PreparedCommit::preparedPath(databasePath));
        commit.prepared(databasePath);
        // The renewed store is sealed with the database as this commit leaves it.
        if (update.renewal &&
            !PrepareRenewedBackupCopy({update.renewal->store, index.key, &prompter},
                                      update.filePath, update.renewal->letter, prompter, commit,
                                      status, pump, seal, update.renewal->digested))
            return UpdateOutcome::KeptOld;
        crypto::PrepareDatabaseIndexReseal(index, databasePath, commit, seal);
        // Everything above only prepares new versions; this call puts them in place.
        if (commit.commit() == crypto::CommitState::PendingAtNextStart) {
            prompter.warn(ui::CompletedAtNextStartText("The update of " + update.filePath));
            return UpdateOutcome::Pending;
        }
        return UpdateOutcome::Committed;
    } catch (const platform::FileError& error) {
        prompter.warn(NotUpdatedText(update.filePath) + ui::ReasonText(error.causeName()));
        return UpdateOutcome::KeptOld;
    } catch (const ui::DamagedFile& damaged) {
        prompter.warn(NotUpdatedText(update.filePath) + damaged.what());
        return UpdateOutcome::KeptOld;
    }
}

} // namespace filecontents
