#pragma once

#include "platform/Walker.h"
#include "session/DatabaseKind.h"

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
struct FileFacts;
}
namespace store {
struct BackupCopySettings;
}
namespace session {
class Settings;
struct StoreContext;
} // namespace session

// Deleting a database of any kind with everything that belongs to it: its records in the Database
// Index (a complete system's component records included), its backup store, its lines in the
// checking schedule, its recent-list entry, its files (companions and components included) and
// their backup database copies.
namespace database {

// The list view deletes the open file-contents database and wipes its files; the deletion dialog
// deletes any registered database and removes its files without overwriting them.
enum class DeleteRoute { ListView, Dialog };

inline constexpr std::string_view kListViewDeleteQuestion =
    "Are you sure you would like to delete this database, its backup, and the backups of the "
    "files listed within it?";

// The refusal to delete a complete system's component on its own.
std::string ComponentNotDeletedAloneText(const std::string& path,
                                         const std::string& completeSystem);

// The records and files that belong to one database.
struct DatabaseParts {
    std::string path;
    std::string kind;                 // field 2 of its record
    std::vector<std::string> records; // its record and the records of its components
    std::vector<std::string> files;   // its file, companions and components
};

// Every file a database of the kind at path has once it is whole: the path, its companions and
// the seal that ties them to it, and its components' files (theirs included).
std::vector<std::string> FamilyFiles(session::Kind kind, const std::string& path);
// FamilyFiles with the names of their backup copies: every file that a creation of the kind at
// path makes, holds or removes again when it does not complete.
std::vector<std::string> FamilyFilesAndCopies(session::Kind kind, const std::string& path,
                                              const store::BackupCopySettings& copies);

// The parts of the database at path in a Database Index held as text; empty records when the
// index has none.
DatabaseParts FindDatabaseParts(std::string_view indexText, const std::string& path);

enum class DeleteResult {
    NotDone,    // empty or unregistered path, unreadable index, or the answer No: nothing changed
    Deleted,    // everything went; the success message was shown
    Incomplete, // the record went but some part could not be removed; each failure was reported
};

// Asks, then deletes. removeRecent takes the path out of the recent-database list.
DeleteResult DeleteDatabase(const std::string& path, DeleteRoute route,
                            const session::StoreContext& store, session::Settings& settings,
                            const std::function<void(const std::string&)>& removeRecent);

// Removes what a creation that does not complete leaves behind, as a deletion removes it but
// without its question or messages: the records of the database at path (its own by its exact
// first field, and those of its components that follow it), its backup store, and the files of
// a database of the kind at path (companions, components and their files) with their backup
// copies that made gives as the creation's (it is given each file found at one of those names,
// never followed); any other stays where it is, unnamed, for it is not the database's. Records
// of other databases ("P2" beside "P") stay. A part that can't be removed is named in one error
// message. True when nothing is left.
//
// Before the records go, a record in the backup folder names each file to be removed by its
// device and inode, so that a run cut short once the records are gone leaves nothing that the
// next start can't find (RemoveCreationLeftBehind).
using MadeFile = std::function<bool(const platform::FileFacts& found)>;
bool CleanUpCreation(const std::string& path, session::Kind kind,
                     const session::StoreContext& store, session::Settings& settings,
                     const MadeFile& made);

// The one test by which a clean-up knows a file at one of a creation's names as the creation's:
// a regular file that is empty (every file a creation makes stays so until its commit, the
// create command's too), or one of stored, the files its finished components stored.
MadeFile MadeByCreation(const std::set<platform::FileId>& stored);

// At start, once nothing of ours is being written: the files that a creation's clean-up cut
// short after its records went had named in its record are removed, each only while the same
// file (device and inode, a regular file with no other name) stands at its name; then the record
// goes. While the database still has a record in indexText, its clean-up was cut short before it
// changed anything, and the record only goes. Best effort: what can't be reached stays.
void RemoveCreationLeftBehind(const std::string& backupFolder, std::string_view indexText);

} // namespace database
