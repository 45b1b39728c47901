#pragma once

#include "crypto/FileKey.h"

#include <string>
#include <string_view>

namespace app {

// Whether a decrypted Database Index shows that the key was the right one: an index without lines
// accepts any key; otherwise every line needs a non-empty first field, a second field, and a fifth
// field (the seal) of exactly 32 hexadecimal digits. Under a wrong key the bytes are noise and
// fail.
bool DatabaseIndexAcceptsKey(std::string_view plainIndex);

enum class PasswordVerdict {
    Accepted,
    Rejected,
    IndexMissing,    // no "Database Index" file
    IndexUnreadable, // there, but unreadable or not a whole encrypted file
};

struct PasswordTestResult {
    PasswordVerdict verdict = PasswordVerdict::Rejected;
    std::string reason; // for IndexUnreadable: the message for the user
};

// Decrypts the Database Index under key and iv (in memory: no plain copy reaches the disk) and
// tests it. A file that exists but can't be read is never taken for an empty index.
PasswordTestResult TestPasswordKey(const std::string& indexPath, const crypto::FileKey& key,
                                   const crypto::Iv& iv);

} // namespace app
