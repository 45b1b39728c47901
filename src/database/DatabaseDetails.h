#pragma once

#include <array>
#include <string>

struct MainFrameState;

namespace ui {
class Prompter;
}

// What the details dialog shows about the open file-contents database.
namespace database {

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

// Reads the stored file's modification time, the database's record in the Database Index and its
// entries (decrypted in memory). A database without a record shows empty created and digest texts
// and "Unchecked". Throws platform::FileError when the database itself cannot be read.
DatabaseDetailsTexts ReadDatabaseDetails(const std::string& databasePath, MainFrameState& frame,
                                         ui::Prompter& prompter);

} // namespace database
