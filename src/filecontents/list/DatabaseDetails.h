#pragma once

#include <array>
#include <string>

namespace session {
struct StoreContext;
}

// What the details dialog shows about the open file-contents database.
namespace filecontents {

struct ShownDatabase;

struct DatabaseDetailsTexts {
    std::string created;
    std::string digestValue;
    std::string fileCount;
    std::string totalSize;
    std::string modified;
    std::array<std::string, 3> pathLines;
    std::string lastChecked;
};

// The path on up to three lines of 92 characters; the third takes whatever is left.
std::array<std::string, 3> DetailsPathLines(const std::string& path);

// Reads the shown file's modification time, its record in the Database Index and its entries
// (decrypted in memory, a shown backup copy under its database's vector). A file without a record,
// as the backup copy is, shows empty created and digest texts and "Unchecked". Throws
// platform::FileError when the file itself cannot be read.
DatabaseDetailsTexts ReadDatabaseDetails(const ShownDatabase& shown,
                                         const session::StoreContext& store);

} // namespace filecontents
