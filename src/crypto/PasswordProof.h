#pragma once

#include "crypto/FileKey.h"

#include <optional>
#include <string>
#include <string_view>

// The password proof beside the Database Index: where it exists, it alone tells the key in force.
// It is a seal file (KeyedSeal.h) whose one line names the installation it belongs to, sealed under
// the key in force, so that it holds for no other key and, copied from another installation, for
// no key here. The installation's identity is a random number kept in a file of its own beside the
// proof, made once, with the first proof this build writes, and never changed: a password change
// or a reset leaves it as it is.
//
// An earlier build wrote the proof as a fixed text under the key and the index vector, the same
// on every installation. Such a proof is read only until this build has brought the installation
// up, and is then written anew in the sealed form. The reset leaves the proof empty: no key is
// proved until the next one is.
namespace crypto {

inline constexpr std::string_view kInstallationIdentityName = "Installation Identity";
// The path of the installation's identity beside the proof (or the index) at path.
std::string InstallationIdentityPath(std::string_view proofPath);

// The installation's identity: nothing when it has none yet. Throws platform::FileError when it
// can't be read, and ui::DamagedFile when it does not read as written.
std::optional<std::string> ReadInstallationIdentity(const std::string& proofPath);

enum class ProofForm {
    Missing,
    Empty,   // left by the reset
    Sealed,  // written by this build
    Earlier, // anything else: an earlier build's fixed text, or a proof spoilt
};

struct PasswordProofFile {
    ProofForm form = ProofForm::Missing;
    std::string identity; // for Sealed: the installation it names
    std::string seal;     // for Sealed
};

// What lies at the proof's path. Throws platform::FileError when it can't be looked at or read,
// a folder or any other file that is no regular file included.
PasswordProofFile ReadPasswordProof(const std::string& path);

// Whether a sealed proof holds under key for the installation whose identity is given.
bool SealedProofHolds(const PasswordProofFile& proof, std::string_view identity,
                      const FileKey& key);

// Whether an earlier build's proof at path decrypts under key to its fixed text. One that can't
// be read opens under no key.
bool EarlierProofOpens(const std::string& path, const FileKey& key);

// Whether the proof at path is this build's and holds under key for this installation. One that
// is missing, or can't be read, holds for no key.
bool PasswordProofOpens(const std::string& path, const FileKey& key);

// Replaces the proof at path, atomically, with a sealed proof under key for the installation of
// the folder of path, whose identity is made first where it has none. Throws platform::FileError,
// and ui::DamagedFile when the identity does not read as written.
void StorePasswordProof(const std::string& path, const FileKey& key);

} // namespace crypto
