#pragma once

#include "crypto/StorePaths.h"

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace session {

// The labels of the names old files are kept under: by the reset, and where a damaged Database
// Index gives way to the records that still read whole.
inline constexpr std::string_view kResetLabel = "reset";
inline constexpr std::string_view kDamagedLabel = "damaged";

// A free name beside path for keeping an old file: path + "." + label + "-YYYYMMDDTHHMMSSZ" (the
// UTC time now), with "-2", "-3", ... appended while that name is taken.
std::string NameAside(const std::string& path, std::string_view label, std::time_t now);

// Starts the stored files that depend on the password afresh: the Database Index, both
// scheduled-checking logs, the checking schedule and the password proof become empty files, and
// the program folder's "Permissions" record goes. Nothing is destroyed: each file that held
// anything is first renamed aside with the time of the reset appended (".reset-YYYYMMDDTHHMMSSZ"),
// so the old files can be used again if the old password comes back. The empty proof tells that no
// key is proved since: what was stored before it is under a key given up. Throws
// platform::FileError naming the file that could not be set aside or created; the files done before
// it stay done. Returns the names the old files were given.
std::vector<std::string> ResetForgottenPassword(const crypto::InstallationPaths& folders,
                                                std::time_t now);

} // namespace session
