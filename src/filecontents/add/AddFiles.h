#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace session {
class Settings;
struct StoreContext;
} // namespace session

namespace ui {
class Progress;
}

// Adding chosen files to the open file-contents database: the one file of the "Specific File"
// command, and the files of a drop or a paste. Each file is digested once, its entry comes from the
// descriptor that was digested, and its backup copy and backup-index line go in as one unit.
namespace filecontents {

// The open file-contents database.
struct OpenDatabase {
    std::string path;
    char digestDigit = '0';
};

enum class AddStatus { Added, AlreadyListed, NotAdded, Cancelled };

// What a drop or a paste did.
struct AddFilesSummary {
    int added = 0;         // entries written
    int alreadyListed = 0; // listed before (or earlier in the same gesture)
    int notAdded = 0;      // could not be read or copied; each was reported
};

// What every add says when the stored database no longer matches the seal of its record: nothing
// is added to it, and neither its seal nor its backup copy is renewed from it.
std::string ChangedDatabaseAddMessage(const std::string& databasePath);

// What an add with backup copies on says, once, of a database whose record names no backup store
// (or that has no record): its files are added without copies.
std::string NoBackupStoreAddMessage(const std::string& databasePath);

// The one summary of a drop or a paste (possibly empty).
std::string AddSummaryText(const AddFilesSummary& summary, bool pasted);

// The "Specific File" command after its dialog: adds one file, showing its progress in the add
// window, which the caller created and titled. Cancel during the digest leaves the database as it
// was.
AddStatus AddSpecificFile(const OpenDatabase& database, const std::string& filePath,
                          ui::Progress& progress, const session::StoreContext& store,
                          session::Settings& settings);

// A drop or a paste: the database is decrypted and encrypted once for all the paths, each path is
// added or reported, and the progress window counts the files down. Cancel stops before the next
// file; what was added stays.
AddFilesSummary AddFilesByPath(const OpenDatabase& database, const std::vector<std::string>& paths,
                               ui::Progress& progress, const session::StoreContext& store,
                               session::Settings& settings);

} // namespace filecontents
