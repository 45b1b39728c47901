#pragma once

#include "crypto/FileKey.h"

#include <string>
#include <string_view>

namespace ui {
class Prompter;
}

namespace session {

// Whether a decrypted Database Index shows that the key was the right one: an index without lines
// accepts any key; otherwise every line needs a non-empty first field, a second field, and a fifth
// field (the seal) of exactly 32 hexadecimal digits. Under a wrong key the bytes are noise and
// fail.
bool DatabaseIndexAcceptsKey(std::string_view plainIndex);

enum class PasswordVerdict {
    Accepted,
    FirstStart, // an empty index, with no copy that holds records: any password may be set
    Rejected,
    IndexMissing,    // no "Database Index" file
    IndexUnreadable, // there, but unreadable or not a whole encrypted file
    IndexDamaged,    // the key fails on the index but opens its last good copy
};

struct PasswordTestResult {
    PasswordVerdict verdict = PasswordVerdict::Rejected;
    // For IndexUnreadable: the message for the user. For IndexDamaged: what is wrong with the
    // index and the question whether to put its copy back.
    std::string reason;
};

// Decrypts the Database Index under key and iv (in memory: no plain copy reaches the disk) and
// tests it. A file that exists but can't be read is never taken for an empty index. When the key
// fails on the index, or the index is empty or gone, but the key opens a copy that holds records,
// the index is damaged rather than the password wrong (or the start a first one).
PasswordTestResult TestPasswordKey(const std::string& indexPath, const crypto::FileKey& key,
                                   const crypto::Iv& iv);

// Asks the question of an IndexDamaged result and, on Yes, puts the copy back in place of the
// index. True when it was put back; a failure is told to the user and changes nothing.
bool OfferDatabaseIndexCopy(const std::string& indexPath, const PasswordTestResult& damaged,
                            ui::Prompter& prompter);

} // namespace session
