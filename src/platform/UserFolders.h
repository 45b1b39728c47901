#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The per-user folders of the XDG base directory rules. A variable that is unset, empty or not an
// absolute path is ignored, as the rules require.
namespace platform {

// $HOME, else the home folder of the real user in the password database.
std::string HomeFolder();
// $XDG_CONFIG_HOME, else $HOME/.config.
std::string ConfigHomeFolder();
// $XDG_DATA_HOME, else $HOME/.local/share.
std::string DataHomeFolder();

// A user account: its ids and its home folder.
struct UserAccount {
    uint32_t uid = 0;
    uint32_t gid = 0;
    std::string home;
};
using AccountLookup = std::function<std::optional<UserAccount>(uint32_t uid)>;

// The account of uid in the password database; nothing when it has none.
std::optional<UserAccount> LookUpAccount(uint32_t uid);

// The desktop user who started the program: when it runs as root through sudo or pkexec, the user
// in SUDO_UID or PKEXEC_UID; else the real user. lookUp finds the account.
std::optional<UserAccount> InvokingUser(const AccountLookup& lookUp = LookUpAccount);

// The config folder of that user: $XDG_CONFIG_HOME when the user is the one the process runs as,
// or when it is a folder the user owns (sudo may have brought the variable along from someone
// else's environment); else home/.config.
std::string ConfigHomeFolderOf(const UserAccount& user);

// Makes the folder for the user (mode 0700, owned by the user) when it is missing, never through
// a symlink. Throws FileError.
void MakeUserFolder(const std::string& folder, const UserAccount& user);

} // namespace platform
