#pragma once

#include "crypto/FileKey.h"

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The seal file of the lists kept beside a database (its companions), written in the commit that
// writes them with the database: one line for each list, in the kind row's order, holding the seal
// of its stored file (as SealOfFile gives it), and the keyed seal of those lines together with the
// database's own seal, so that it holds only beside the commit of the database that wrote them.
SealFile CompanionSealFile(const FileKey& key, std::string_view databaseSeal,
                           const std::vector<std::string>& listSeals);
// The seals of the count lists that the file ties to the database whose seal is given: nothing
// when its seal does not hold under key for that database, or it names another number of lists.
std::optional<std::vector<std::string>> SealedListSeals(const SealFile& file, const FileKey& key,
                                                        std::string_view databaseSeal,
                                                        size_t count);

// Writes the seal file at path, atomically.
void WriteSealFile(const std::string& path, const SealFile& file);
// Writes the seal file as the new version of the one at path (planned in commit), which the commit
// puts in place with the files it seals.
void PrepareSealFile(const std::string& path, const SealFile& file, PreparedCommit& commit);

} // namespace crypto
