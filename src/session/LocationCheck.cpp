/*
 * Decides whether a typed folder can be used and words the messages when it cannot. CheckLocation
 * first normalises the text, then asks the probe whether the folder opens and the mount table what
 * file system it lies on; both answers must be good. On a refusal it hands the same mount table
 * and the probe's errno to UnusableMessages, which picks the wording by mount class and falls back
 * to a general message. The functions keep no state between calls, so the result depends only on
 * the arguments and the file system at that moment.
 */
#include "session/LocationCheck.h"

#include "platform/CanonicalPath.h"
#include "platform/FileError.h"
#include "ui/FailureText.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace session {

int ProbeFolder(const std::string& folder) {
    // A final "/" would make the system follow a symlink in the last place.
    std::string path = folder;
    // The length test keeps the root itself: "/data//" becomes "/data", but "/" stays "/" instead
    // of turning into an empty path.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

std::string NormaliseLocation(std::string_view typed) {
    std::string location(typed);
    // Returned before the "/" is added: an empty text would otherwise become the root, and "*"
    // would no longer equal kAllLocations.
    if (location.empty() || location == kAllLocations)
        return location;
    // A folder that cannot be resolved keeps its spelling: it is refused, and named as typed.
    if (std::optional<std::string> canonical = platform::CanonicalFolder(location))
        location = std::move(*canonical);
    if (location.back() != '/')
        location.push_back('/');
    return location;
}

namespace {

ui::Message ErrorBox(std::string text) {
    return {std::move(text), {}, ui::Icon::Error, ui::Buttons::Ok};
}

// Why a location the drive checks say nothing of cannot be used: it lies on a virtual file
// system, or the look at the folder failed.
std::string InvalidReason(int probeError, const platform::MountEntry* virtualMount) {
    // Tested before the errno, because a folder on a virtual file system may have opened without
    // failure, leaving probeError at 0 with no cause to name.
    if (virtualMount)
        return "It lies on " + virtualMount->fsType +
               ", a virtual file system of the kernel, which holds no files to check.";
    return ui::ReasonText(platform::FileCauseName(platform::FileCauseFromErrno(probeError)));
}

std::vector<ui::Message> UnusableMessages(std::string_view typed, const std::string& shown,
                                          int probeError, const platform::MountTable& mounts) {
    std::vector<ui::Message> messages;
    platform::MountClass mountClass = platform::MountClass::Local;
    const platform::MountEntry* virtualMount = nullptr;
    // A relative location is not looked up among the mounts, so it keeps the class Local and ends
    // at the general message.
    if (!shown.empty() && shown.front() == '/') {
        if (const platform::MountEntry* mount = mounts.find(shown)) {
            mountClass = mounts.classify(*mount);
            if (mountClass == platform::MountClass::Pseudo)
                virtualMount = mount;
        }
    }
    if (probeError == ENOMEDIUM || mountClass == platform::MountClass::Removable)
        messages.push_back(ErrorBox("There is no media in " + shown));
    if (mountClass == platform::MountClass::Optical)
        messages.push_back(ErrorBox("There is no disc in " + shown));
    if (mountClass == platform::MountClass::Remote)
        messages.push_back(ErrorBox(shown + " is an unaccessable network drive."));
    if (shown.rfind("//", 0) == 0)
        messages.push_back({"Make sure you are connected to " + std::string(typed) +
                                " and that you have access rights.",
                            {},
                            ui::Icon::Information,
                            ui::Buttons::Ok});
    // Reached with nothing said when neither the class, ENOMEDIUM nor a leading "//" matched; it
    // ensures that a refusal carries at least one message.
    if (messages.empty())
        messages.push_back(ErrorBox(std::string(typed) + " is not a valid location.\n" +
                                    InvalidReason(probeError, virtualMount)));
    return messages;
}

} // namespace

LocationVerdict CheckLocation(std::string_view typed, const platform::MountTable& mounts,
                              const FolderProbe& probe) {
    LocationVerdict verdict;
    verdict.location = NormaliseLocation(typed);
    if (verdict.location.empty())
        return verdict;
    if (verdict.location == kAllLocations) {
        verdict.usable = true;
        return verdict;
    }
    // A folder that is not absolute names no place on any file system.
    int probeError = ENOTDIR;
    bool onPseudo = false;
    if (verdict.location.front() == '/') {
        probeError = probe(verdict.location);
        const platform::MountEntry* mount = mounts.find(verdict.location);
        onPseudo = mount && mounts.classify(*mount) == platform::MountClass::Pseudo;
    }
    verdict.usable = probeError == 0 && !onPseudo;
    if (!verdict.usable)
        verdict.messages = UnusableMessages(typed, verdict.location, probeError, mounts);
    return verdict;
}

} // namespace session
