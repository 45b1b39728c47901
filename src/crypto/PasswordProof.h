#pragma once

#include "crypto/FileKey.h"

#include <string>
#include <string_view>

// The password proof: a short fixed text beside the Database Index, under the key in force and the
// index vector. Every password change writes it under the new key in the commit that re-keys the
// rest, and start-up writes it under a key that the index has proved. With the index emptied it
// alone tells the key in force: a file left under an earlier key (a backup store that no record
// names, an index set aside) proves nothing, however its time reads. The reset leaves it empty: no
// key is proved until the next one is.
namespace crypto {

inline constexpr std::string_view kPasswordProofText = "Darirudizi password proof\n";

// Whether the proof at path decrypts under key to exactly its text. One that is missing or can't
// be read opens under no key.
bool PasswordProofOpens(const std::string& path, const FileKey& key);

// Replaces the proof at path, atomically, with its text under key. Throws platform::FileError.
void StorePasswordProof(const std::string& path, const FileKey& key);

} // namespace crypto
