#pragma once

#include "crypto/StorePaths.h"

#include <string>
#include <string_view>

// Whether this build's one-time bring-up of an earlier build's files has run in an installation.
//
// The bring-up seals every backup store that no build sealed yet (or names it), writes the password
// proof and seals the lists, all in one journalled commit; the last file that commit writes is the
// mark, in two places: "Brought Up" in the install folder and the same beside the Database Index in
// the backup folder. From then on a store, a proof or a lists' seal that is missing is damage and
// is named, never taken for a file of an earlier build.
//
// Deleting a file proves nothing. The mark is plain text: anyone may plant it, and planting it only
// makes the program stricter (every file must then carry its seal), which fails safe. Deleting one
// of the two marks leaves the other: the installation reads as damaged, naming the mark that is
// gone, and nothing is written until it is put back. Deleting both still leaves what only this
// build writes: a Backup Seal in the form this build writes (tied to its database, see
// BackupStore.h) in the backup folder; beside one, the installation reads as damaged, naming the
// install folder's mark. Only an installation with no mark and no file that only this build writes
// reads as not yet brought up, and that is what an earlier build leaves. Where even those are
// deleted, the bring-up that follows still writes nothing from a store it can't prove: it proves
// each store as it can and names what does not hold (an index that reads empty beside a Backup File
// that holds bytes included).
namespace crypto {

enum class BringUpState {
    NotYet,  // an earlier build's files (or none): the bring-up is still to run
    Done,    // both marks stand as written
    Damaged, // a witness of the bring-up is missing or spoilt: named, nothing is written
};

struct BringUp {
    BringUpState state = BringUpState::NotYet;
    std::string damagedPath; // for Damaged: the witness found missing or spoilt
};

// The mark in the install folder and the one beside the Database Index in the backup folder.
std::string BroughtUpMarkPath(std::string_view folder);

// Has this build's one-time bring-up run in the installation of these folders? An installation
// without a backup folder (none chosen yet) has nothing stored to bring up: Done.
BringUp BroughtUp(const InstallationPaths& folders);

class PreparedCommit;

// Writes both marks as new versions in commit (planning them), as the last files the bring-up's
// commit prepares: a run cut short before the commit leaves no mark, and the next start runs the
// bring-up again. Throws platform::FileError when a mark can't be written.
void MarkBroughtUp(const InstallationPaths& folders, PreparedCommit& commit);

} // namespace crypto
