#pragma once

#include "crypto/FileKey.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

// The keyed seal of a stored file that nothing else authenticates (a backup store, the lists kept
// beside a database): HMAC-SHA-256 under a key derived from the file key, so no one without the
// password can make a seal that holds. A seal lies in a small file of its own beside what it
// seals, written in the same journalled commit as the files it covers.
namespace crypto {

class PreparedCommit;

// The seal of the parts, in order, each framed by its length so that no two lists of parts give
// the same message: 64 lower-case hexadecimal digits. purpose tells the kinds of sealed file apart,
// so a seal of one kind never holds for another.
std::string KeyedSeal(const FileKey& key, std::string_view purpose,
                      std::initializer_list<std::string_view> parts);

// A seal file: the lines the seal covers besides the files it seals (none for a backup store),
// then the seal on a line of its own.
struct SealFile {
    std::string body; // whole lines, each ending LF
    std::string seal;
};

// The seal file at path: nothing when there is no file there (what it would seal was written by
// no build that seals); an empty seal, which holds for nothing, when the file does not end in a
// seal line. Throws platform::FileError when it can't be read.
std::optional<SealFile> ReadSealFile(const std::string& path);

// Writes the seal file at path, atomically.
void WriteSealFile(const std::string& path, const SealFile& file);
// Writes the seal file as the new version of the one at path (planned in commit), which the commit
// puts in place with the files it seals.
void PrepareSealFile(const std::string& path, const SealFile& file, PreparedCommit& commit);

} // namespace crypto
