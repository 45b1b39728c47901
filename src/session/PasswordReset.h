#pragma once

#include "crypto/StorePaths.h"

#include <ctime>
#include <optional>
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
// The time in a name NameAside gave the file at path under label; nothing for any other name.
std::optional<std::time_t> TimeAside(std::string_view name, const std::string& path,
                                     std::string_view label);

// Starts the stored files that depend on the password afresh: the Database Index, both
// scheduled-checking logs, the checking schedule and the password proof become empty files, and
// the program folder's "Permissions" record goes. Nothing is destroyed: each file that held
// anything is first renamed aside with the time of the reset appended (".reset-YYYYMMDDTHHMMSSZ"),
// so the old files can be used again if the old password comes back. The Database Index is set
// aside even when it holds nothing (an empty file stands for a missing one), so the time of the
// reset is on record for an installation that has no password proof yet; the empty proof tells
// the same whatever the clock says: what was stored before it is under a key given up. Throws
// platform::FileError naming the file that could not be set aside or created; the files done before
// it stay done. Returns the names the old files were given.
std::vector<std::string> ResetForgottenPassword(const crypto::InstallationPaths& folders,
                                                std::time_t now);

} // namespace session
