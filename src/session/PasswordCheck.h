#pragma once

#include "crypto/FileKey.h"

#include <ctime>
#include <functional>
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
// key opens it: what it decrypts to under the key reads whole as its writer writes it.
struct KeyedFile {
    std::string path;
    std::function<bool(const crypto::FileKey& key)> opens;
};
// The stored files in use that the key encrypts besides the index (the checking schedule, the
// logs, the folder-permissions record), asked for only when the index holds no record.
using KeyedFilesInUse = std::function<std::vector<KeyedFile>()>;

enum class PasswordVerdict {
    Accepted,
    // Nothing at all is stored under a password: any password may be set.
    FirstStart,
    Rejected,
    IndexMissing,    // no "Database Index" file
    IndexUnreadable, // there, but unreadable or not a whole encrypted file
    // The password proof, on an installation that has had one, is missing, can't be read, or is
    // not this installation's: no password can be proved, and nothing is written.
    ProofDamaged,
};

struct PasswordTestResult {
    PasswordVerdict verdict = PasswordVerdict::Rejected;
    // For Accepted: the files in use that the key does not open, each named as damaged; empty
    // when every file opens. For Rejected: the files in use that open under no key (cut short,
    // or not encrypted at all), each named as damaged; empty when there are none. For
    // IndexUnreadable and ProofDamaged: the message for the user.
    std::string reason;
};

// The one test of a password. The password proof (crypto/PasswordProof.h) decides wherever it is
// this build's: the key is the one in force exactly when the proof holds under it. Where there is
// no proof yet, or the reset left it empty, a Database Index whose records read whole under the key
// proves it, or, where the index holds no record, a stored file in use that reads whole under it;
// with nothing stored under any password, it is a first password. A kept copy, an index set aside,
// a file's time or a share of readable text never proves a key, and the index's own repair is a
// step of its own (DatabaseIndexRepairUnder). broughtUp: whether this build's one-time bring-up
// has run on the installation, after which a missing proof, or an earlier build's, is damage and
// never a sign of age. An earlier build's proof is read only before then. A proof that can't be
// looked at is named, whatever else is stored. Writes nothing.
PasswordTestResult TestPasswordKey(const std::string& indexPath, const crypto::FileKey& key,
                                   const crypto::Iv& iv, const KeyedFilesInUse& inUse = {},
                                   bool broughtUp = false);

// Once a key is proved the key in force (by the proof, the index or a file in use; never a first
// password, which nothing stored proves yet): writes the password proof beside the index under it,
// unless it already holds under it. Throws platform::FileError when it can't be written.
void KeepPasswordProof(const std::string& indexPath, const crypto::FileKey& key);

// What the Database Index needs under a key already proved.
enum class IndexRepairOffer {
    None,            // it reads whole, or holds no record
    PutBackCopy,     // it fails, but its last good copy reads whole
    KeepWholeRecords, // neither reads whole, but records that do show they are under the key
    Missing,         // no index and no copy to put back
    Unreadable,      // no whole encrypted file, and no copy to put back
    NotUnderKey,     // neither it nor its copy reads under the key at all
};

struct IndexRepair {
    IndexRepairOffer offer = IndexRepairOffer::None;
    // For PutBackCopy: what is wrong with the index and the question whether to put its copy
    // back. For KeepWholeRecords: both files named, how many records read whole and the question
    // whether to keep them. For Unreadable and NotUnderKey: the message for the user. For None:
    // the records kept of kinds this build lacks, named, or nothing.
    std::string question;
};

// Reads the Database Index and its copy under a key the password test proved (in memory: no plain
// copy reaches the disk) and tells what, if anything, can be done for them. Proves nothing about
// the key, and writes nothing.
IndexRepair DatabaseIndexRepairUnder(const std::string& indexPath, const crypto::FileKey& key,
                                     const crypto::Iv& iv);

// Asks the question of a PutBackCopy repair and, on Yes, puts the copy back in place of the
// index. True when it was put back; a failure is told to the user and changes nothing.
bool OfferDatabaseIndexCopy(const std::string& indexPath, const IndexRepair& damaged,
                            ui::Prompter& prompter);

// Asks the question of a KeepWholeRecords repair and, on Yes, keeps the records that read whole
// as the index and its copy. The damaged files are first copied aside (NameAside, label
// "damaged"), so nothing they hold is lost. True when the records were kept; a failure is told to
// the user and leaves the index as it was.
bool OfferWholeDatabaseIndexRecords(const std::string& indexPath, const crypto::FileKey& key,
                                    const crypto::Iv& iv, const IndexRepair& damaged,
                                    ui::Prompter& prompter, std::time_t now);

// A Database Index found damaged during a session, where it no longer gives the record of a
// database: names it and offers, under the session's key (the one start-up proved), its last good
// copy in its place, or the records that still read whole. Where neither can be offered, only
// names it.
void OfferDatabaseIndexRepair(const std::string& indexPath, const crypto::FileKey& key,
                              const crypto::Iv& iv, ui::Prompter& prompter, std::time_t now);

} // namespace session
