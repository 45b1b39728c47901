#pragma once

#include "crypto/StorePaths.h"
#include "session/PasswordCheck.h"

#include <vector>

namespace schedule {

// The stored files of an installation that the password's key encrypts besides the Database
// Index and that the program reads by their names: the checking schedule, the kept and the
// session log and the folder-permissions record, each with its own reader's test of whether a key
// opens it. What the password test tries a key on when the index holds no record.
std::vector<session::KeyedFile> StoredFilesInUse(const crypto::InstallationPaths& folders);

} // namespace schedule
