#pragma once

#include "crypto/StorePaths.h"

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace session {

// A free name beside path for keeping an old file: path + "." + label + "-YYYYMMDDTHHMMSSZ" (the
// UTC time now), with "-2", "-3", ... appended while that name is taken.
std::string NameAside(const std::string& path, std::string_view label, std::time_t now);

// Starts the stored files that depend on the password afresh: the Database Index, both
// scheduled-checking logs and the checking schedule become empty files, and the program folder's
// "Permissions" record goes. Nothing is destroyed: each file that held anything is first renamed
// aside with the time of the reset appended (".reset-YYYYMMDDTHHMMSSZ"), so the old files can be
// used again if the old password comes back. Throws platform::FileError naming the file that could
// not be set aside or created; the files done before it stay done.
// Returns the names the old files were given.
std::vector<std::string> ResetForgottenPassword(const crypto::InstallationPaths& folders,
                                                std::time_t now);

} // namespace session
