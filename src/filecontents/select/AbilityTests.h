#pragma once

#include "filecontents/select/AddCriteria.h"
#include "filecontents/select/Criterion.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace platform {
class MountTable;
}

// The tests of "According to Abilities / Functionality", and the tables they use: kept here
// alone, and listed on the help page.
namespace filecontents {

// A program file by its extension, in any letter case.
inline constexpr std::array<std::string_view, 5> kProgramExtensions{"exe", "dll", "ocx", "sys",
                                                                    "msc"};
// A program file by a shared library's or kernel module's ending: the name ends in one, or holds
// one followed by a "." (a version, a compression).
inline constexpr std::array<std::string_view, 2> kLibraryEndings{".so", ".ko"};

// A program file that holds one of these names, in any letter case, can communicate.
inline constexpr std::array<std::string_view, 12> kCommunicationNames{
    "wininet.dll", "WSOCK32.dll", "WINSOCK.DLL",  "MSWSOCK.dll",  "WS2THK.DLL",  "ws2_32.dll",
    "libcurl.so",  "libssl.so",   "libgnutls.so", "libdbus-1.so", "getaddrinfo", "gethostbyname"};
// Smaller program files are not read for those names.
inline constexpr uint64_t kCommunicationLeastSize = 10;

// A program file in these folders is part of the operating system.
inline constexpr std::array<std::string_view, 12> kCoreSystemFolders{
    "/usr/bin/", "/usr/sbin/", "/usr/lib/", "/usr/lib32/", "/usr/lib64/", "/usr/libexec/",
    "/bin/",     "/sbin/",     "/lib/",     "/lib32/",     "/lib64/",     "/boot/"};
// So is one whose path, right below the root of its file system, begins with one of these (with
// their case): the system folder of another operating system's drive.
inline constexpr std::array<std::string_view, 2> kSystemFolderPrefixes{"WINDOWS", "WINNT"};

// The names of cookie index files, with their case.
inline constexpr std::array<std::string_view, 3> kCookieIndexNames{"index.dat", "cookies.sqlite",
                                                                   "Cookies"};

struct AbilityChoice {
    bool communicate = false;
    bool coreSystem = false;
    bool cookieIndex = false;
};

// By its name (extension or library ending) or an execute bit in its mode.
bool LooksLikeProgram(std::string_view name, uint32_t mode);
// A regular file that looks like a program.
bool IsProgramFile(const Candidate& candidate);
bool IsCookieIndexName(std::string_view name);
// By the folders above, or the system folder below the root of the file system that holds it
// (mounts may be null: no file system is known).
bool IsCoreSystemPath(std::string_view path, const platform::MountTable* mounts);

// Whether the candidate has one of the chosen abilities. Every chosen test runs, in the order
// cookie, communication, core system: the cookie and core-system tests decide from the name and
// facts, the communication test reads a program file for its names, all of them found in one
// pass. A file that cannot be read is told of through the context and lacks that ability alone.
Verdict FileHasAbility(const Candidate& candidate, const AbilityChoice& choice,
                       const CriterionContext& context);

// The test of "According to Abilities / Functionality", from the dialog's boxes.
CandidateTest AbilitiesTestOf(const AddCriteria& criteria);

} // namespace filecontents
