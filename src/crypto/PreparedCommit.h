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

// The one journal; one operation runs at a time.
std::string CommitJournalPath(std::string_view backupFolder);

class PreparedCommit {
public:
    explicit PreparedCommit(std::string_view backupFolder);
    PreparedCommit(const PreparedCommit&) = delete;
    PreparedCommit& operator=(const PreparedCommit&) = delete;
    // A commit that never ran removes what it prepared, and its journal.
    ~PreparedCommit();

    // Where the new version of target is written before it takes target's place.
    static std::string preparedPath(const std::string& target);

    // Names files whose new versions may be written, before they are: the journal is rewritten so
    // that an interruption removes them. A journal left by an earlier commit is finished first
    // rather than overwritten (its FileError, when it can't be, stops this one).
    void plan(const std::vector<std::string>& targets);
    // The new version of target (planned) is whole and synced at preparedPath(target).
    void prepared(const std::string& target);
    const std::vector<std::string>& preparedTargets() const { return prepared_; }

    // Renames every prepared file over its target, in the order they were prepared, after the
    // journal says "commit". Returns the targets that could not take their new version yet; the
    // journal then stays, and the next start (or the next commit) puts them in place.
    std::vector<std::string> commit();
    // Removes every prepared file and the journal: the old files stay as they are.
    void rollBack() noexcept;

    // The error with a prepared file named as the file it was to replace, the one the user knows.
    platform::FileError underTargetName(const platform::FileError& error) const;

private:
    void writeJournal(std::string_view state, const std::vector<std::string>& targets) const;

    std::string journalPath_;
    std::vector<std::string> planned_;
    std::unordered_set<std::string> plannedSet_;
    std::vector<std::string> prepared_;
    bool finished_ = false;
};

enum class PendingCommit { None, Completed, RolledBack };
// At start-up, before anything stored is read: finishes a commit that had reached its renames or
// removes the prepared files of one that had not, whatever made it (a password change of an
// earlier version left its journal under another name; it is read too). Throws
// platform::FileError when a prepared file can't be renamed over its target (the journal then
// stays).
PendingCommit CompletePendingCommit(const InstallationPaths& paths);

} // namespace crypto
