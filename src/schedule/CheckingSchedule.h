#pragma once

#include "crypto/EncryptedFile.h"
#include "crypto/FileKey.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace session {
struct StoreContext;
}

// The checking schedule: the databases scheduled checking visits, one line each, in the order they
// were added. A line's first field, up to its first 0x7F, is the database path (escaped); whatever
// follows plays no part and is kept as it stands. The file is read and rewritten in memory only.
namespace schedule {

// The database path of a line (with or without its line end): the text before its first 0x7F,
// decoded; the whole line when it has none.
std::string ScheduleLinePath(std::string_view line);
// The line an Add appends: the path escaped, 0x7F, CR LF.
std::string ScheduleLineFor(std::string_view path);
// The path of every line, in file order; empty lines name nothing and are passed over.
std::vector<std::string> SchedulePaths(std::string_view scheduleText);
// Whether a line names the path, compared exactly.
bool ScheduleLists(std::string_view scheduleText, std::string_view path);
// The text without the lines that name any of the paths; every other line is kept byte for byte,
// its line end included.
std::string ScheduleWithout(std::string_view scheduleText, const std::vector<std::string>& paths);

// "Database Checking Schedule" in the schedule folder, under the schedule vector. missing says what
// a missing file does when it is read (its message); it then reads as empty, and the first Add
// creates it. A file that exists but cannot be read or decrypted throws platform::FileError, and
// nothing is written.
class CheckingSchedule {
public:
    CheckingSchedule(std::string path, const crypto::FileKey& key, const crypto::Iv& iv,
                     crypto::StoreCall missing);

    const std::string& path() const { return path_; }
    std::string read() const;

    enum class AddResult { Added, AlreadyListed };
    // Appends a line for the path unless one names it already.
    AddResult add(std::string_view databasePath) const;
    // Drops the lines of the paths in one rewrite; a schedule they are not in is left untouched.
    void remove(const std::vector<std::string>& databasePaths) const;

private:
    std::string path_;
    const crypto::FileKey& key_;
    crypto::Iv iv_;
    crypto::StoreCall missing_;
};

// The installation's schedule as the caller's entry point reads it (its missing-file message);
// nothing when the schedule folder's value cannot be read, which the store has told the user.
std::optional<CheckingSchedule> ScheduleOf(const session::StoreContext& store,
                                           const crypto::StoreEntryPoint& entry);

} // namespace schedule
