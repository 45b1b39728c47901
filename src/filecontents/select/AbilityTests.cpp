/*
 * Decides whether a candidate file has one of the chosen abilities, judging by its name, mode,
 * path or contents. AbilitiesTestOf wraps the dialog's choices in a callable that runs
 * FileHasAbility, which combines the separate tests into one verdict. Only the communication test
 * opens the file, and it first rules out what the known facts can exclude. Cancellation during
 * that read ends the whole test with its own verdict.
 */
#include "filecontents/select/AbilityTests.h"

#include "filecontents/select/BlockScan.h"
#include "filecontents/select/FactTests.h"
#include "filecontents/select/NameSetSearcher.h"
#include "platform/AsciiCase.h"
#include "platform/FileError.h"
#include "platform/MountTable.h"

#include <algorithm>
#include <string>
#include <vector>

namespace filecontents {

namespace {

const NameSetSearcher& CommunicationNames() {
    // Built on the first call and shared by later ones, so the name set is prepared once and not
    // per file.
    static const NameSetSearcher searcher(
        std::vector<std::string_view>(kCommunicationNames.begin(), kCommunicationNames.end()));
    return searcher;
}

bool HasLibraryEnding(std::string_view name) {
    return std::any_of(kLibraryEndings.begin(), kLibraryEndings.end(), [name](auto ending) {
        // The added "." accepts "libssl.so.3" and "disk.ko.xz" but not "notes.sources". Letter
        // case counts here, unlike in the extension test.
        return name.ends_with(ending) || name.find(std::string(ending) + ".") != name.npos;
    });
}

// The path below the root of the file system that holds it begins with a system folder's name.
bool BelowSystemFolder(std::string_view path, const platform::MountTable& mounts) {
    const platform::MountEntry* mount = mounts.find(path);
    if (!mount)
        return false;
    const std::string_view root = mount->mountPoint;
    // The root "/" already ends in the separator, other mount points don't: for "/mnt/win" start
    // is 8 + 1 = 9, so "/mnt/win/WINDOWS/a.exe" leaves "WINDOWS/a.exe".
    const size_t start = root == "/" ? 1 : root.size() + 1;
    // Also guards substr, which throws when start lies past the end, as with "/mnt/win" itself (8
    // against 9).
    if (path.size() <= start)
        return false; // the mount point itself
    const std::string_view below = path.substr(start);
    return std::any_of(kSystemFolderPrefixes.begin(), kSystemFolderPrefixes.end(),
                       [below](auto prefix) { return below.starts_with(prefix); });
}

Verdict CanCommunicate(const Candidate& candidate, const CriterionContext& context) {
    if (candidate.kind == platform::FileKind::Directory ||
        !LooksLikeProgram(candidate.name, candidate.mode))
        return Verdict::NoMatch;
    if (candidate.kind == platform::FileKind::Regular && candidate.size < kCommunicationLeastSize)
        return Verdict::NoMatch;
    const std::string path(candidate.path);
    try {
        const platform::OpenedFile file = candidate.openContents();
        const NameSetSearcher& names = CommunicationNames();
        bool found = false;
        // A name cut by a block's edge has at most longest() - 1 bytes on one side: 12 for
        // "gethostbyname", the longest with 13.
        const ScanEnd end =
            ScanBlocks(file.fd.get(), path, file.facts.size, names.longest() - 1,
                       ScanCancel{context.cancelled, {}}, [&](const ScanBlock& block) {
                           // Each block overwrites found, so the result relies on the scan ending
                           // once the callback returns false.
                           found = names.foundIn(block.bytes);
                           return !found;
                       });
        if (end == ScanEnd::Cancelled)
            return Verdict::Cancelled;
        return found ? Verdict::Match : Verdict::NoMatch;
    } catch (const platform::FileError& error) {
        // An unreadable file is reported and counts as no match, so the caller can go on with its
        // other tests.
        context.couldntCheck(path, error);
        return Verdict::NoMatch;
    }
}

} // namespace

bool LooksLikeProgram(std::string_view name, uint32_t mode) {
    // One execute bit for owner, group or others is enough: 0755 passes, 0644 needs a fitting
    // name. Directories usually carry these bits too, so callers check the kind themselves.
    if ((mode & 0111) != 0 || HasLibraryEnding(name))
        return true;
    const std::string_view extension = ExtensionOf(name);
    return std::any_of(
        kProgramExtensions.begin(), kProgramExtensions.end(),
        [extension](auto known) { return platform::EqualIgnoringAsciiCase(extension, known); });
}

bool IsProgramFile(const Candidate& candidate) {
    return candidate.kind == platform::FileKind::Regular &&
           LooksLikeProgram(candidate.name, candidate.mode);
}

bool IsCookieIndexName(std::string_view name) {
    return std::find(kCookieIndexNames.begin(), kCookieIndexNames.end(), name) !=
           kCookieIndexNames.end();
}

bool IsCoreSystemPath(std::string_view path, const platform::MountTable* mounts) {
    // The folders end in "/", so "/usr/binary/x" does not pass for "/usr/bin/".
    const bool inSystemFolder =
        std::any_of(kCoreSystemFolders.begin(), kCoreSystemFolders.end(),
                    [path](auto folder) { return path.starts_with(folder); });
    return inSystemFolder || (mounts && BelowSystemFolder(path, *mounts));
}

Verdict FileHasAbility(const Candidate& candidate, const AbilityChoice& choice,
                       const CriterionContext& context) {
    if (candidate.kind == platform::FileKind::Directory)
        return Verdict::NoMatch;
    // Every chosen test runs whatever an earlier one found, so a file the communication test
    // cannot read is told of even when its name or place already gives it an ability.
    bool matched = choice.cookieIndex && IsCookieIndexName(candidate.name);
    if (choice.communicate) {
        const Verdict communicates = CanCommunicate(candidate, context);
        if (communicates == Verdict::Cancelled)
            return Verdict::Cancelled;
        matched = matched || communicates == Verdict::Match;
    }
    // Place alone is not enough: a text file in "/usr/lib/" with mode 0644 is no program and
    // doesn't match.
    matched = matched || (choice.coreSystem && IsProgramFile(candidate) &&
                          IsCoreSystemPath(candidate.path, context.mounts));
    return matched ? Verdict::Match : Verdict::NoMatch;
}

CandidateTest AbilitiesTestOf(const AddCriteria& criteria) {
    // The lambda holds its own copy of the choice, so the test stays valid after criteria is gone.
    const AbilityChoice choice{criteria.communicate, criteria.coreSystem, criteria.cookieIndex};
    return [choice](const Candidate& candidate, const CriterionContext& context) {
        return FileHasAbility(candidate, choice, context);
    };
}

} // namespace filecontents
