#include "crypto/PreparedCommit.h"

#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"
#include "ui/DamagedFile.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <set>
#include <sys/stat.h>

namespace crypto {

namespace {

constexpr std::string_view kJournalName = "Commit Journal";
// The password change's journal, in the same format; an earlier version named it so too.
constexpr std::string_view kPasswordChangeJournalName = "Password Change Journal";
// The one-time conversion of what an earlier build stored, which start-up makes on its own.
constexpr std::string_view kConversionJournalName = "Conversion Journal";
// A journal's first line says how far its commit got; its last line is kJournalEnd, so that a
// journal cut where one of its lines ends does not read as whole. The first line also tells it from
// the journal of an earlier version, which ended with its last target and is still finished.
constexpr std::string_view kJournalPrepare = "prepare, ended";
constexpr std::string_view kJournalCommit = "commit, ended";
constexpr std::string_view kJournalEnd = "end";
constexpr std::string_view kEarlierJournalPrepare = "prepare";
constexpr std::string_view kEarlierJournalCommit = "commit";

bool Exists(const std::string& path) {
    return platform::TryStat(path).has_value();
}

void RemoveJournal(const std::string& journalPath) {
    platform::RemoveIfExists(journalPath);
    platform::SyncDirectoryOf(journalPath);
}

// Puts every prepared file of a journal that says "commit" in place of its target, then syncs the
// folders of the targets and of the journal, and only then removes the journal. What stopped it
// (the journal then stays, for the next start to finish); nothing when it is done. A journal that
// can't be removed is no failure: the renames are in place and on the disk, and finishing it again
// renames nothing.
std::optional<platform::FileError> FinishCommitted(const std::string& journalPath,
                                                   const std::vector<std::string>& targets) {
    std::optional<platform::FileError> stopped;
    try {
        for (const std::string& target : targets) {
            const std::string prepared = PreparedCommit::preparedPath(target);
            if (!Exists(prepared))
                continue; // put in place before an interruption
            try {
                platform::RenameFile(prepared, target);
            } catch (const platform::FileError& error) {
                if (!stopped)
                    stopped.emplace(error.cause(), error.osError(), target);
            }
        }
        std::set<std::string> folders{std::string(platform::DirName(journalPath))};
        for (const std::string& target : targets)
            folders.emplace(platform::DirName(target));
        for (const std::string& folder : folders) {
            int err = 0;
            if (!platform::SyncDirectoryOf(folder + "/x", &err) && !stopped)
                stopped = platform::FileError::FromErrno(err, folder);
        }
    } catch (const platform::FileError& error) {
        if (!stopped)
            stopped = error;
    }
    if (!stopped)
        RemoveJournal(journalPath);
    return stopped;
}

struct Journal {
    bool saysCommit = false;
    std::vector<std::string> targets;
};

// The journal as its writer wrote it: each line ended by LF, the first how far the commit got,
// then one escaped absolute path a line, then kJournalEnd (none in an earlier version's journal).
// Throws ui::DamagedFile for any other text: which files to put in place is then unknown, so
// nothing may be renamed or removed on its word.
Journal ReadJournal(const std::string& journalPath) {
    const std::string text = platform::ReadWholeFile(journalPath);
    if (text.empty() || text.back() != '\n')
        throw ui::DamagedFile(journalPath);
    std::vector<std::string_view> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        lines.emplace_back(text.data() + start, end - start);
        start = end + 1;
    }
    Journal journal;
    const std::string_view first = lines.front();
    const bool ended = first == kJournalPrepare || first == kJournalCommit;
    if (!ended && first != kEarlierJournalPrepare && first != kEarlierJournalCommit)
        throw ui::DamagedFile(journalPath);
    journal.saysCommit = first == kJournalCommit || first == kEarlierJournalCommit;
    size_t targetsEnd = lines.size();
    if (ended) {
        if (lines.size() < 2 || lines.back() != kJournalEnd)
            throw ui::DamagedFile(journalPath);
        --targetsEnd;
    }
    for (size_t i = 1; i < targetsEnd; ++i) {
        if (!platform::IsEscapedAbsolutePath(lines[i]))
            throw ui::DamagedFile(journalPath);
        journal.targets.push_back(platform::UnescapeRecordText(lines[i]));
    }
    return journal;
}

// Finishes or undoes the commit the journal describes, then removes the journal.
PendingCommit CompleteJournal(const std::string& journalPath) {
    if (!Exists(journalPath))
        return PendingCommit::None;
    const Journal journal = ReadJournal(journalPath);
    const std::vector<std::string>& targets = journal.targets;
    if (journal.saysCommit) {
        if (const std::optional<platform::FileError> stopped =
                FinishCommitted(journalPath, targets))
            throw *stopped;
        return PendingCommit::Completed;
    }
    for (const std::string& target : targets)
        platform::RemoveIfExists(PreparedCommit::preparedPath(target));
    RemoveJournal(journalPath);
    return PendingCommit::RolledBack;
}

} // namespace

std::string CommitJournalPath(std::string_view backupFolder) {
    return InFolder(backupFolder, kJournalName);
}

PreparedCommit::PreparedCommit(std::string_view backupFolder, CommitKind kind)
    : backupFolder_(backupFolder),
      journalPath_(kind == CommitKind::PasswordChange
                       ? InFolder(backupFolder, kPasswordChangeJournalName)
                   : kind == CommitKind::Conversion ? InFolder(backupFolder, kConversionJournalName)
                                                    : CommitJournalPath(backupFolder)) {}

PreparedCommit::~PreparedCommit() {
    if (!finished_ && !planned_.empty())
        rollBack();
}

std::string PreparedCommit::preparedPath(const std::string& target) {
    return RekeyedCopyName(target);
}

void PreparedCommit::plan(const std::vector<std::string>& targets) {
    if (planned_.empty())
        CompletePendingCommit(backupFolder_);
    std::vector<std::string> added;
    for (const std::string& target : targets)
        if (plannedSet_.insert(target).second)
            added.push_back(target);
    if (added.empty() && !planned_.empty())
        return; // the journal names them all already
    planned_.insert(planned_.end(), added.begin(), added.end());
    try {
        writeJournal(kJournalPrepare, planned_);
    } catch (...) {
        // Nothing of the new targets was written yet; they are not part of this commit.
        for (const std::string& target : added)
            plannedSet_.erase(target);
        planned_.resize(planned_.size() - added.size());
        throw;
    }
}

void PreparedCommit::prepared(const std::string& target) {
    // Replacing a file keeps its mode, as every atomic replace does.
    if (const auto facts = platform::TryStat(target); facts && facts->isRegular()) {
        const std::string path = preparedPath(target);
        const platform::UniqueFd fd = platform::OpenRegularForUpdate(path);
        if (::fchmod(fd.get(), facts->mode & 07777) != 0)
            platform::ThrowFileError(errno, path);
    }
    prepared_.push_back(target);
}

CommitState PreparedCommit::commit() {
    // A journal that could not be replaced still says "prepare": nothing is renamed.
    writeJournal(kJournalCommit, prepared_);
    finished_ = true;
    return FinishCommitted(journalPath_, prepared_) ? CommitState::PendingAtNextStart
                                                    : CommitState::Stored;
}

void PreparedCommit::rollBack() noexcept {
    finished_ = true;
    if (planned_.empty())
        return;
    for (const std::string& target : planned_)
        platform::RemoveIfExists(preparedPath(target));
    platform::RemoveIfExists(journalPath_);
}

platform::FileError PreparedCommit::underTargetName(const platform::FileError& error) const {
    for (const std::string& target : planned_)
        if (preparedPath(target) == error.path())
            return platform::FileError(error.cause(), error.osError(), target);
    return error;
}

void PreparedCommit::writeJournal(std::string_view state,
                                  const std::vector<std::string>& targets) const {
    std::string text(state);
    text.push_back('\n');
    for (const std::string& target : targets) {
        text += platform::EscapeRecordText(target);
        text.push_back('\n');
    }
    text += kJournalEnd;
    text.push_back('\n');
    platform::AtomicReplaceContents(journalPath_, text);
}

bool ConversionLeftUnfinished(std::string_view backupFolder) {
    return !backupFolder.empty() && Exists(InFolder(backupFolder, kConversionJournalName));
}

PendingCommit CompletePendingCommit(std::string_view backupFolder) {
    // Each commit finishes the other journal before it writes its own, so both are there only
    // after an earlier version's password change: that one is the older, and is finished first.
    // Which password is in force is what the user most needs to hear of.
    const PendingCommit passwordChange =
        CompleteJournal(InFolder(backupFolder, kPasswordChangeJournalName));
    const PendingCommit other = CompleteJournal(CommitJournalPath(backupFolder));
    // Nobody asked for the conversion, so there is nothing to tell of it: either way the files
    // read (undone, it is made again once the password is in).
    CompleteJournal(InFolder(backupFolder, kConversionJournalName));
    switch (passwordChange) {
    case PendingCommit::Completed:
        return PendingCommit::PasswordChangeCompleted;
    case PendingCommit::RolledBack:
        return PendingCommit::PasswordChangeRolledBack;
    default:
        return other;
    }
}

PendingCommit CompletePendingCommit(const InstallationPaths& paths) {
    // A commit cut short may have left the temporaries of its atomic replaces in the backup folder,
    // where its journal lies, and in the folders of the files it names; those are read before
    // finishing removes the journal. The stored files replaced outside a commit (the session log
    // and the schedule, the reports) lie in the schedule and install folders, where a run cut
    // short leaves their encrypted temporaries. Nothing of ours is being written yet at start-up.
    std::set<std::string> folders;
    for (const std::string* folder : {&paths.checkingScheduleFolder, &paths.installFolder})
        if (!folder->empty())
            folders.emplace(*folder);
    for (const std::string_view name :
         {kPasswordChangeJournalName, kJournalName, kConversionJournalName}) {
        const std::string journalPath = InFolder(paths.backupFolder, name);
        folders.emplace(platform::DirName(journalPath));
        if (Exists(journalPath))
            for (const std::string& target : ReadJournal(journalPath).targets)
                folders.emplace(platform::DirName(target));
    }
    const PendingCommit finished = CompletePendingCommit(paths.backupFolder);
    for (const std::string& folder : folders)
        platform::RemoveTemporariesIn(folder);
    return finished;
}

} // namespace crypto
