#pragma once

#include "crypto/FileKey.h"

#include <string>
#include <string_view>

// Texts kept encrypted in the settings (the recent-database list): 16 characters per block,
// floor(L / 16) + 1 blocks for L characters, every cipher byte 0x00 stored as 0x7F. A decrypted
// text ends at its first character outside 32 to 126; callers end every text with an LF.
namespace crypto {

// Encrypts the text. Bytes outside 32 to 126, and "%", are written as "%XX" first so that any path
// (UTF-8 included) survives; a final LF stays as the terminator.
std::string EncryptString(std::string_view text, const FileKey& key, const Iv& iv);

// The text of a stored string (without its terminating LF), "%XX" decoded. A stored 0x7F may stand
// for a cipher byte 0x00 or 0x7F; the reading that decrypts to a whole text is kept.
std::string DecryptString(std::string_view stored, const FileKey& key, const Iv& iv);

} // namespace crypto
