#pragma once

#include "crypto/StorePaths.h"
#include "platform/FileError.h"

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// Replaces several stored files as one unit. The new version of each file is first written whole
// and synced beside it; a journal in the backup folder names the files before any of them is
// written, and says "commit" once all of them are whole. Only then are they renamed over their
// targets. A run cut short before that journal said "commit" leaves all the old files (the next
// start removes what was prepared); one cut short during its renames leaves all the new files once
// the next start has finished them.
namespace crypto {

// The journal of every commit but a password change, which keeps its own (CommitKind); one
// operation runs at a time, so only one of them is ever there.
std::string CommitJournalPath(std::string_view backupFolder);

// A password change is told apart by its journal's name, so that the next start, finishing it,
// can say which password is in force; so is the one-time conversion of an earlier build's files,
// which the user never asked for and hears nothing of.
enum class CommitKind { StoredFiles, PasswordChange, Conversion };

// How a commit ended: every new file in place, or some of them still waiting for the next start,
// which puts them there (until then a database may fail its seal test).
enum class CommitState { Stored, PendingAtNextStart };

class PreparedCommit {
public:
    explicit PreparedCommit(std::string_view backupFolder,
                            CommitKind kind = CommitKind::StoredFiles);
    PreparedCommit(const PreparedCommit&) = delete;
    PreparedCommit& operator=(const PreparedCommit&) = delete;
    // A commit that never ran removes what it prepared, and its journal.
    ~PreparedCommit();

    // Where the new version of target is written before it takes target's place.
    static std::string preparedPath(const std::string& target);

    // Names files whose new versions may be written, before they are: the journal is rewritten so
    // that an interruption removes them. A journal left by an earlier commit (of either kind) is
    // finished first rather than overwritten (its FileError, when it can't be, stops this one).
    void plan(const std::vector<std::string>& targets);
    // The new version of target (planned) is whole and synced at preparedPath(target).
    void prepared(const std::string& target);
    const std::vector<std::string>& preparedTargets() const { return prepared_; }

    // Renames every prepared file over its target, in the order they were prepared, after the
    // journal says "commit". Throws platform::FileError only while the journal does not say so
    // yet: nothing stored has changed then. From then on the commit has happened, and nothing that
    // fails afterwards undoes it: a rename refused or a folder that could not be synced leaves the
    // journal for the next start, or the next operation, to finish (PendingAtNextStart); a
    // journal that only could not be removed is finished by them with nothing left to rename.
    CommitState commit();
    // Removes every prepared file and the journal: the old files stay as they are. A commit that
    // planned nothing leaves the journal alone: it is an earlier commit's, which plan could not
    // finish.
    void rollBack() noexcept;

    // The error with a prepared file named as the file it was to replace, the one the user knows.
    platform::FileError underTargetName(const platform::FileError& error) const;

private:
    void writeJournal(std::string_view state, const std::vector<std::string>& targets) const;

    std::string backupFolder_;
    std::string journalPath_;
    std::vector<std::string> planned_;
    std::unordered_set<std::string> plannedSet_;
    std::vector<std::string> prepared_;
    bool finished_ = false;
};

// A password change is told apart from other commits, so that the user learns which password is
// in force.
enum class PendingCommit {
    None,
    Completed,
    RolledBack,
    PasswordChangeCompleted,
    PasswordChangeRolledBack
};
// Finishes a commit left in the backup folder that had reached its renames, or removes the
// prepared files of one that had not, whatever made it (a password change's is read under its own
// name, the name an earlier version gave it too; the conversion's gives None either way). Start-up
// runs it before anything stored is read, and so does every operation before it opens a store to
// change it: a commit still pending from earlier in the session would otherwise put its files over
// what the operation writes. Throws platform::FileError naming the file that can't take its new
// version yet, or the folder that can't be synced, with the journal kept: the operation must then
// change nothing. A journal that does not read as it was written throws ui::DamagedFile naming it,
// with nothing renamed or removed.
PendingCommit CompletePendingCommit(std::string_view backupFolder);
// Whether the journal left in the backup folder is the one-time conversion's, which the user
// never started: what start-up says when it can't be finished names it so.
bool ConversionLeftUnfinished(std::string_view backupFolder);
// Start-up's form: once the commit is finished or undone, the temporaries a run cut short left in
// the backup folder, in the folders of the files the journal named and in the schedule and install
// folders are removed too (platform::RemoveTemporariesIn); operations use the form above, as their
// own may be in use.
PendingCommit CompletePendingCommit(const InstallationPaths& paths);

} // namespace crypto
