/*
 * Finds a user's home, config and data folders from the environment and the password database, and
 * creates a folder on a user's behalf. HomeFolder is the fallback of the two XDG lookups for the
 * process itself, while ConfigHomeFolderOf and MakeUserFolder work from an account such as
 * InvokingUser returns. getpwuid points to static storage that a later call may overwrite, so its
 * fields are copied before returning.
 */
#include "platform/UserFolders.h"

#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/PathResolver.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

const char* AbsoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    return (value && value[0] == '/') ? value : nullptr;
}

std::optional<uint32_t> UidVariable(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    uint32_t uid = 0;
    const char* end = value + std::strlen(value);
    // The whole value must be digits that fit: "1000" gives 1000, while "-1", "1000x" and
    // "4294967296" (one past the maximum) give nothing.
    const auto [stop, error] = std::from_chars(value, end, uid);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return uid;
}

} // namespace

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = ::getpwuid(::getuid()))
        return pw->pw_dir;
    return "/";
}

std::string ConfigHomeFolder() {
    const char* config = AbsoluteVariable("XDG_CONFIG_HOME");
    return config ? std::string(config) : HomeFolder() + "/.config";
}

std::string DataHomeFolder() {
    const char* data = AbsoluteVariable("XDG_DATA_HOME");
    return data ? std::string(data) : HomeFolder() + "/.local/share";
}

std::optional<UserAccount> LookUpAccount(uint32_t uid) {
    const passwd* pw = ::getpwuid(uid);
    if (!pw)
        return std::nullopt;
    return UserAccount{pw->pw_uid, pw->pw_gid, pw->pw_dir};
}

std::optional<UserAccount> InvokingUser(const AccountLookup& lookUp) {
    uint32_t uid = ::getuid();
    // Without effective root the variables are ignored. SUDO_UID comes first, and one that does
    // not parse falls through to PKEXEC_UID, then to the real uid.
    if (::geteuid() == 0) {
        if (const auto sudo = UidVariable("SUDO_UID"))
            uid = *sudo;
        else if (const auto pkexec = UidVariable("PKEXEC_UID"))
            uid = *pkexec;
    }
    return lookUp(uid);
}

std::string ConfigHomeFolderOf(const UserAccount& user) {
    if (const char* config = AbsoluteVariable("XDG_CONFIG_HOME")) {
        if (user.uid == ::geteuid())
            return config; // the process's own environment
        const auto facts = TryStat(config);
        if (facts && facts->isDirectory() && facts->uid == user.uid)
            return config;
    }
    return InFolder(user.home, ".config");
}

void MakeUserFolder(const std::string& folder, const UserAccount& user) {
    const ResolvedPath at = ResolveNoSymlinks(folder);
    if (::mkdirat(at.folder.get(), at.name.c_str(), 0700) != 0) {
        // Whatever already has the name keeps its owner and mode.
        if (errno != EEXIST)
            ThrowFileError(errno, folder);
        return;
    }
    // Made by root, a 0700 folder would shut the user out until it is handed over. A symlink at
    // the name would itself change owner, not its target.
    if (::fchownat(at.folder.get(), at.name.c_str(), user.uid, user.gid, AT_SYMLINK_NOFOLLOW) != 0)
        ThrowFileError(errno, folder);
}

} // namespace platform
