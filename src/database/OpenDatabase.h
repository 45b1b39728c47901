#pragma once

#include "crypto/DatabaseIndex.h"
#include "session/DatabaseKind.h"
#include "session/OpenDatabaseState.h"
#include "ui/Progress.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {
class Prompter;
}

// Opening a database of any kind: which registered databases the open dialog offers, the
// self-check of the stored file against its seal in the Database Index, and what the frame keeps
// of it for the list view and the check drivers.
namespace database {

// The self-check's verdict, kept in the frame's m_sealState for the list view and the check
// drivers: 0 intact (or not checked), 1 changed, 2 the file does not exist.
enum class SelfCheckResult : int { Intact = 0, Changed = 1, Missing = 2 };

inline constexpr std::string_view kSelfCheckStartText = "Self check...";
inline constexpr std::string_view kSelfCheckOkText = "Database File Integrity Self Check...OK";
inline constexpr std::string_view kSelfCheckChangedText = "Self check...Database File Changed!";
inline constexpr std::string_view kIntegrityPaneText = "Database File Integrity ";
inline constexpr std::string_view kNotRegisteredText =
    " is either a backup database or an old database that is no longer valid.";

// The databases of a kind as the open dialog lists them, in index order: for file contents every
// record with a backup number (file contents and complete systems), for a kind with a letter the
// records of that letter that are no complete system's component, for a complete system those
// whose record is followed by the whole records of all its components, in their order.
std::vector<std::string> DatabasesOfKind(std::string_view indexText, session::Kind kind);

// The digest digit of the database's record, when the record carries one.
std::optional<char> DigestDigitOf(std::string_view indexText, std::string_view path);

// "Database: " followed by the file name.
std::string SelfCheckCaption(const std::string& path);

// Makes the self-check window with its caption.
using SelfCheckWindowFactory =
    std::function<std::shared_ptr<ui::Progress>(const std::string& caption)>;

// How the Database Index is reached for the self-check, and where its result goes.
struct OpenContext {
    const crypto::DatabaseIndexAccess& index;
    session::OpenDatabaseState frame;
    SelfCheckWindowFactory makeWindow;
};

// The self-check of an existing stored database, empty or not: its MD5 is computed in the window
// (the bar fills with the bytes read), compared with the seal of its record, and the verdict is
// shown until the user acknowledges it. Sets the frame's integrity state; Changed also sets
// m_sealState. Throws platform::FileError when the stored file cannot be read.
SelfCheckResult RunSelfCheck(const std::string& path, const OpenContext& context);

// What the open step does once a database has been chosen: the frame's open path, page 1 of 1,
// the hand-over cleared, the digit of its record, and the self-check whenever the file exists.
// Returns the result, also left in m_sealState.
SelfCheckResult CheckChosenDatabase(const std::string& path, const OpenContext& context);

// Opening a file-contents database by path (the recent-database list): the path must have a
// record with a digest digit, else the "is either a backup database" message and false; an index
// that no longer gives the record is named as damaged, with its copy offered, and gives false too.
// The integrity display is reset first.
bool CheckDatabaseFromPath(const std::string& path, const OpenContext& context,
                           ui::Prompter& prompter);

// Where the Create and Open dialogs start: the folder a database was last created or opened in
// this session, else the installation's "Databases" folder; empty when neither is a folder (the
// dialogs never fall back on the folder the program was started from).
std::string DatabaseDialogFolder(const std::string& lastDatabaseFolder);

} // namespace database
