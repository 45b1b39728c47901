#pragma once

#include "session/DatabaseKind.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace session {
struct OpenDatabaseState;
class Settings;
struct StoreContext;
} // namespace session

// Creating a database: the checks on the typed name and location, the backup number, the record in
// the Database Index, the empty database file (with a complete system's first component file,
// also empty) and, for the kinds that keep backup copies of their files, the empty backup store.
// One call is one pass of the creation dialog.
namespace database {

// The nine characters no database name may hold, in the order the message lists them.
inline constexpr std::string_view kForbiddenNameCharacters = "\\/:*?\"<>|";
inline constexpr std::string_view kForbiddenNameMessage =
    "The name of the database should not contain \\/:*?\"<>|";
inline constexpr std::string_view kLengthMessage =
    "The name of the database plus the location for the database must total less than 260 "
    "characters.";
// Location and name together must stay below this many characters.
inline constexpr size_t kMaxPathLength = 260;

// True when the name holds one of the nine characters, a DEL, a CR or an LF.
bool HasForbiddenNameCharacter(std::string_view name);

// The location as a folder path ending in "/".
std::string NormaliseLocation(std::string_view location);

// A location is an absolute path of an existing folder.
bool IsValidLocation(std::string_view location);

// The kind field of a new record: the kind's letter, or the backup number for a kind without one.
std::string KindField(session::Kind kind, int64_t backupNumber);

// The next unused backup number after the counter's value: a number whose "Backup File N" or
// "Backup Index N" already lies in the backup folder is passed over.
int64_t NextBackupNumber(int64_t counter, const std::string& backupFolder);

// What was typed in one showing of the creation dialog.
struct NewDatabaseRequest {
    std::string location;
    std::string name;
    session::Kind kind = session::Kind::FileContents;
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
NewDatabaseOutcome CreateDatabasePass(const NewDatabaseRequest& request,
                                      const session::OpenDatabaseState& frame,
                                      const session::StoreContext& store,
                                      session::Settings& settings);

} // namespace database
