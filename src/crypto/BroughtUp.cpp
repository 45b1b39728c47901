/*
 * Tells from mark files and the backup folder's seals whether an installation has been brought up,
 * and writes those marks. BroughtUp reads each mark as present, missing or spoilt and settles the
 * state from the combination, while MarkBroughtUp prepares the same paths within the caller's
 * commit. Both take the paths from MarkPaths, so reader and writer agree on where the marks stand.
 */
#include "crypto/BroughtUp.h"

#include "crypto/BackupStore.h"
#include "crypto/KeyedSeal.h"
#include "crypto/PreparedCommit.h"
#include "platform/FileError.h"
#include "platform/SafeFile.h"

#include <cerrno>
#include <vector>

namespace crypto {

namespace {

constexpr std::string_view kMarkName = "Brought Up";
// What a mark holds, and all it may hold: a mark is told by its presence alone.
constexpr std::string_view kMarkText = "brought up\n";

enum class MarkFound { Present, Missing, Spoilt };

MarkFound ReadMark(const std::string& path) {
    int error = 0;
    const std::optional<platform::FileFacts> facts = platform::TryStat(path, &error);
    // Only ENOENT counts as absence: a mark that can't be examined for another reason, such as
    // denied access, must not pass for one never written.
    if (!facts)
        return error == ENOENT ? MarkFound::Missing : MarkFound::Spoilt;
    if (!facts->isRegular())
        return MarkFound::Spoilt;
    try {
        return platform::ReadWholeFile(path) == kMarkText ? MarkFound::Present : MarkFound::Spoilt;
    } catch (const platform::FileError&) {
        return MarkFound::Spoilt;
    }
}

// The marks of the installation, the install folder's first; one where both folders are one.
std::vector<std::string> MarkPaths(const InstallationPaths& folders) {
    std::vector<std::string> paths;
    if (!folders.installFolder.empty())
        paths.push_back(BroughtUpMarkPath(folders.installFolder));
    const std::string beside = BroughtUpMarkPath(folders.backupFolder);
    // Where both paths are equal the list holds one mark, so losing it is no partial loss in
    // BroughtUp (1 < 1 is false) and the seals decide.
    if (paths.empty() || paths.front() != beside)
        paths.push_back(beside);
    return paths;
}

// Whether the backup folder holds a file that only a build that brings up writes.
bool HoldsThisBuildsFiles(const std::string& backupFolder) {
    std::vector<std::string> names;
    try {
        names = platform::NamesInFolder(backupFolder);
    } catch (const platform::FileError&) {
        return false;
    }
    for (const std::string& name : names)
        if (IsBackupSealName(name) && IsTiedBackupSeal(InFolder(backupFolder, name)))
            return true;
    return false;
}

} // namespace

std::string BroughtUpMarkPath(std::string_view folder) {
    return InFolder(folder, kMarkName);
}

BringUp BroughtUp(const InstallationPaths& folders) {
    if (folders.backupFolder.empty())
        return {BringUpState::Done, {}};
    const std::vector<std::string> marks = MarkPaths(folders);
    std::vector<std::string> missing;
    for (const std::string& mark : marks) {
        switch (ReadMark(mark)) {
        case MarkFound::Spoilt:
            // A spoilt mark is the one named, even when an earlier mark was missing.
            return {BringUpState::Damaged, mark};
        case MarkFound::Missing:
            missing.push_back(mark);
            break;
        case MarkFound::Present:
            break;
        }
    }
    if (missing.empty())
        return {BringUpState::Done, {}};
    // One mark gone of two is damage at once (1 < 2); with both gone (2 < 2 is false) the backup
    // folder is searched for a tied seal.
    if (missing.size() < marks.size() || HoldsThisBuildsFiles(folders.backupFolder))
        return {BringUpState::Damaged, missing.front()};
    return {BringUpState::NotYet, {}};
}

void MarkBroughtUp(const InstallationPaths& folders, PreparedCommit& commit) {
    const std::vector<std::string> marks = MarkPaths(folders);
    commit.plan(marks);
    for (const std::string& mark : marks) {
        platform::AtomicReplaceContents(PreparedCommit::preparedPath(mark), kMarkText);
        commit.prepared(mark);
    }
}

} // namespace crypto
