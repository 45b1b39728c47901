#pragma once

#include "crypto/FileKey.h"
#include "crypto/StorePaths.h"

#include <string>
#include <vector>

// The one-time bring-up of the files an earlier build left in an installation (crypto/BroughtUp.h
// tells whether it has run): every backup store that no build sealed is proved as it can be and
// sealed, or named and left as it is; the password proof is written; the mark goes last, all in one
// journalled commit, with the seal of the lists kept beside each database where an earlier build
// kept none. From then on a store or lists without their seal are damage.
namespace ui {
class Prompter;
}

namespace store {

// Runs the bring-up under key, the key the password screen accepted. Returns a sentence for each
// store that it could not prove, each naming the file at fault: such a store is left unsealed, and
// so nothing is ever written from it. Throws platform::FileError when the proof or the commit can't
// be written: then no mark is written, and the next start runs the bring-up again.
std::vector<std::string> BringUpEarlierFiles(const crypto::InstallationPaths& folders,
                                             const crypto::FileKey& key);

// At start-up, once the password is accepted and before anything else writes: runs the bring-up
// where it is still to run and tells the prompter what it could not bring up (or, when it could
// not be written, why); where a witness that it has run is missing or spoilt, names it and brings
// nothing up again.
void BringUpEarlierFilesOnce(const crypto::InstallationPaths& folders, const crypto::FileKey& key,
                             ui::Prompter& prompter);

// What the user is told of a witness of the bring-up that is missing or spoilt (the path).
std::string BringUpWitnessLostText(const std::string& path);

// What the user is told of a store the bring-up left unsealed, after the sentence that names it.
inline constexpr const char* kLeftUnsealedText =
    "Its backup store is left as it is, and no copy is kept, moved or cut on its word.";

} // namespace store
