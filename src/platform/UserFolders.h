#pragma once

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

} // namespace platform
