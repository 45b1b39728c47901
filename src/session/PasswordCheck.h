#pragma once

#include "crypto/FileKey.h"

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {
class Prompter;
}

namespace session {

// Whether a decrypted Database Index shows that the key was the right one: an index without lines
// accepts any key; otherwise every line must read whole as a record. Under a wrong key the bytes
// are noise and fail. An index an earlier build wrote with a path's bytes raw is taken as start-up
// converts it (crypto::ConvertedDatabaseIndex).
bool DatabaseIndexAcceptsKey(std::string_view plainIndex);

// A stored file other than the Database Index that the installation's key encrypts, and whether a
// key opens it: what it decrypts to under the key reads as its writer writes it.
struct KeyedFile {
    std::string path;
    std::function<bool(const crypto::FileKey& key)> opens;
    // The vector the file is encrypted under; where given, a file spoilt in place can still show
    // which key wrote it (its text reads where it is not spoilt).
    std::optional<crypto::Iv> iv = std::nullopt;
};
// The stored files in use that the key encrypts besides the index (the checking schedule, the
// logs, the folder-permissions record), asked for only when the index holds no record.
using KeyedFilesInUse = std::function<std::vector<KeyedFile>()>;

enum class PasswordVerdict {
    Accepted,
    // An empty index, with no copy that holds records and nothing else stored under a password:
    // any password may be set.
    FirstStart,
    Rejected,
    IndexMissing,    // no "Database Index" file
    IndexUnreadable, // there, but unreadable or not a whole encrypted file
    IndexDamaged,    // the key fails on the index but opens its last good copy
    // Neither the index nor its copy reads whole, but the records that do show the key is right.
    IndexAndCopyDamaged,
};

struct PasswordTestResult {
    PasswordVerdict verdict = PasswordVerdict::Rejected;
    // For Accepted: the files in use that the key does not open though a kept file shows it is
    // the key in force, each named as damaged; empty when every file opens. For Rejected: the
    // files in use that open under no key, each named as damaged; empty when there are none.
    // For IndexUnreadable: the message for the user. For IndexDamaged: what is wrong with the
    // index and the question whether to put its copy back. For IndexAndCopyDamaged: both files
    // named, how many records read whole and the question whether to keep them.
    std::string reason;
};

// Decrypts the Database Index under key and iv (in memory: no plain copy reaches the disk) and
// tests it. A file that exists but can't be read is never taken for an empty index. When the key
// fails on the index, or the index is empty or gone, but the key opens a copy that holds records,
// the index is damaged rather than the password wrong (or the start a first one). When the copy
// fails too, records of the index (or of the copy) that read whole between the spoilt ones still
// show that the key is right: both are damaged, which a wrong password never makes them look.
// An empty index is a first start only while nothing else is stored under a password: where a
// file in use holds anything, the key is tested on those files; where the key opens none of them,
// or none holds anything, on the password proof beside the index (crypto/PasswordProof.h), which
// every password change writes under the new key and the reset leaves empty. A key that the proof
// shows is accepted, and each file in use that it does not open is named as damaged; another is
// refused, and each file in use that opens under no key (not whole cipher blocks) is named. Only
// an installation without a proof, which no start of this build has seen accept a key, tests the
// key on the damaged indexes kept beside the index and the backup indexes, written since the last
// reset, instead.
PasswordTestResult TestPasswordKey(const std::string& indexPath, const crypto::FileKey& key,
                                   const crypto::Iv& iv, const KeyedFilesInUse& inUse = {});

// Once a key is proved the key in force (by the index, a file in use or the proof; never a first
// password, which nothing stored proves yet): writes the password proof beside the index under it,
// unless it already opens under it. Throws platform::FileError when it can't be written.
void KeepPasswordProof(const std::string& indexPath, const crypto::FileKey& key);

// Asks the question of an IndexDamaged result and, on Yes, puts the copy back in place of the
// index. True when it was put back; a failure is told to the user and changes nothing.
bool OfferDatabaseIndexCopy(const std::string& indexPath, const PasswordTestResult& damaged,
                            ui::Prompter& prompter);

// Asks the question of an IndexAndCopyDamaged result and, on Yes, keeps the records that read
// whole as the index and its copy. The damaged files are first copied aside (NameAside, label
// "damaged"), so nothing they hold is lost. True when the records were kept; a failure is told to
// the user and leaves the index as it was.
bool OfferWholeDatabaseIndexRecords(const std::string& indexPath, const crypto::FileKey& key,
                                    const crypto::Iv& iv, const PasswordTestResult& damaged,
                                    ui::Prompter& prompter, std::time_t now);

// A Database Index found damaged during a session, where it no longer gives the record of a
// database: names it and offers, under the session's key (the one start-up proved), what the
// password test offers at start-up: its last good copy in its place, or the records that still
// read whole. Where neither can be offered, only names it.
void OfferDatabaseIndexRepair(const std::string& indexPath, const crypto::FileKey& key,
                              const crypto::Iv& iv, ui::Prompter& prompter, std::time_t now);

} // namespace session
