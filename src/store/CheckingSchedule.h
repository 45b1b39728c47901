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
namespace store {

// The database path of a line (with or without its line end): the text before its first 0x7F,
// decoded; the whole line when it has none.
std::string ScheduleLinePath(std::string_view line);
// The line an Add appends: the path escaped, 0x7F, CR LF.
std::string ScheduleLineFor(std::string_view path);
// Whether the text reads as the schedule is written: every line an escaped absolute path, 0x7F and
// any further fields in escaped text, ended by CR LF (the last line too); an empty line names
// nothing. Anything else is a damaged file, never a list of paths.
bool ScheduleReadsAsWritten(std::string_view scheduleText);
// The path of every line, in file order; empty lines name nothing and are passed over.
std::vector<std::string> SchedulePaths(std::string_view scheduleText);
// Whether a line names the path, compared exactly.
bool ScheduleLists(std::string_view scheduleText, std::string_view path);
// The text without the lines that name any of the paths; every other line is kept byte for byte,
// its line end included.
std::string ScheduleWithout(std::string_view scheduleText, const std::vector<std::string>& paths);

// What a walk says after the sentence that names a damaged schedule.
inline constexpr std::string_view kDamagedScheduleChecksNothing =
    "No database is checked from it. The Checking Schedule command offers to start it anew.";

// What the Checking Schedule dialog asks after the sentence that names a damaged schedule.
inline constexpr std::string_view kStartScheduleAnewQuestion =
    "Start the schedule anew? It then lists no database until you add them again.";

// "Database Checking Schedule" in the schedule folder, under the schedule vector. missing says what
// a missing file does when it is read (its message); it then reads as empty, and the first Add
// creates it. A file that exists but cannot be read or decrypted throws platform::FileError, one
// that does not read as written throws ui::DamagedFile, and nothing is written from either.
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
    // Replaces the schedule, whatever it holds, with an empty one: the way out of a damaged file,
    // taken only when the user says so.
    void startAnew() const;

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

} // namespace store
