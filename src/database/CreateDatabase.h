#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct MainFrameState;

namespace ui {
class Prompter;
}

// Creating a database: the checks on the typed name and location, the backup number, the record in
// the Database Index, the empty database file and, for the kinds that keep backup copies of their
// files, the empty backup store. One call is one pass of the creation dialog.
namespace database {

// The database modes, as the main window numbers them.
namespace mode {
inline constexpr int kFileContents = 0;
inline constexpr int kDirectoryStructure = 1;
inline constexpr int kPermissions = 2;
inline constexpr int kRegistry = 3;
inline constexpr int kCompleteSystem = 4;
inline constexpr int kServices = 5;
} // namespace mode

// The nine characters no database name may hold, in the order the message lists them.
inline constexpr std::string_view kForbiddenNameCharacters = "\\/:*?\"<>|";
inline constexpr std::string_view kForbiddenNameMessage =
    "The name of the database should not contain \\/:*?\"<>|";
inline constexpr std::string_view kLengthMessage =
    "The name of the database plus the location for the database must total less than 260 "
    "characters.";
// Location and name together must stay below this many characters.
inline constexpr size_t kMaxPathLength = 260;

// Files that belong to a database besides its own file are named by appending one of these to its
// path (the components of a complete system, the companions of a directory structure), so no new
// database may take such a name beside an existing one, nor the other way round.
inline constexpr std::string_view kAttachedSuffixes[] = {"D", "P",  "R",  "S",  "d",
                                                         "a", "Bn", "Dd", "Da", "DBn"};

// True when the name holds one of the nine characters, a DEL, a CR or an LF.
bool HasForbiddenNameCharacter(std::string_view name);

// The location as a folder path ending in "/".
std::string NormaliseLocation(std::string_view location);

// A location is an absolute path of an existing folder.
bool IsValidLocation(std::string_view location);

// True when one path is the other or names a file attached to it.
bool PathsCollide(std::string_view newPath, std::string_view registeredPath);

// The registered database (a record of the plain index text) that a file written at path would
// overwrite: the database itself or one of its attached files.
std::optional<std::string> RegisteredDatabaseAt(std::string_view path, std::string_view indexText);

// Whether a database has a backup store (file contents and complete system).
inline bool ModeHasBackupStore(int databaseMode) {
    return databaseMode == mode::kFileContents || databaseMode == mode::kCompleteSystem;
}

// The kind field of a new record: "D", "P", "R" or "S", or the backup number.
std::string KindField(int databaseMode, int64_t backupNumber);

// The next unused backup number after the counter's value: a number whose "Backup File N" or
// "Backup Index N" already lies in the backup folder is passed over.
int64_t NextBackupNumber(int64_t counter, const std::string& backupFolder);

// What was typed in one showing of the creation dialog.
struct NewDatabaseRequest {
    std::string location;
    std::string name;
    int mode = mode::kFileContents;
    char digestDigit = '0'; // file contents and complete system only
};

// What the dialog does next.
struct NewDatabaseOutcome {
    bool created = false; // leave the dialog loop; the database and its record exist
    bool clearName = false;
    bool clearLocation = false;
    std::string databasePath;
    int64_t backupNumber = 0;
};

// One pass: checks the request, and when it is accepted gives the database its backup number and,
// unless a database or file of that name exists, creates the empty database file, its backup
// store and its record. Messages go to the prompter. Nothing is created when the pass is refused
// or fails; the counter advances for every accepted name. On success the frame's open path, page
// and page count (and for file contents and complete system its digest digit) are set.
NewDatabaseOutcome CreateDatabasePass(const NewDatabaseRequest& request, MainFrameState& frame,
                                      ui::Prompter& prompter);

} // namespace database
