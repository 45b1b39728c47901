#pragma once

#include "filecontents/list/FileContentsEntry.h"
#include "filecontents/list/FileContentsListing.h"
#include "filecontents/select/Criterion.h"
#include "session/StoreContext.h"
#include "store/BackupCopy.h"
#include "ui/Progress.h"
#include "ui/Prompter.h"
#include "ui/StatusBar.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The removal of entries from an open file-contents database: the guard, a first pass that
// decides every line once, a second that leaves out what it decided, the backup store rebuilt once
// without the copies of the paths no longer listed, and one journalled commit of the database, the
// store, the re-sealed Database Index and the backup database copy. Until that commit every stored
// file stays byte for byte as it was.
namespace filecontents {

inline constexpr const char* kSelectFilesFirstText = "Select files from the list first.";
inline constexpr const char* kRemovingFilesStatusText = "Removing Files...";
inline constexpr const char* kRemovalWindowTitle = "Removing files from: ";

// Opens the removal window (CRemoveprogress) with its title.
using RemoveWindowFactory = std::function<std::unique_ptr<ui::Progress>(const std::string& title)>;

// What every removal is given besides its criterion.
struct RemovalContext {
    filecontents::ShownDatabase shown;
    int64_t entryCount = 0; // what the list counted; 0: the command does nothing
    const session::StoreContext& store;
    store::BackupCopySettings copies; // the backup database copy
    RemoveWindowFactory openWindow;
    ui::StatusBar* status = nullptr;
    // Rebuilds the list once entries have left the database, before the summary is shown.
    std::function<void()> refreshList;
};

// One line of the database as a removal judges it.
struct ListedLine {
    int64_t number = 0;    // from 0, in file order: the page offset plus the row
    std::string_view text; // without its line end
    // The parsed entry; null for a damaged line, which no criterion takes.
    const filecontents::FileContentsEntry* entry = nullptr;
};

using LineTest = std::function<Verdict(const ListedLine& line, const CriterionContext& context)>;
// Shows what a finished removal removed (each command words its own).
using RemovalSummary = std::function<void(int64_t removed, ui::Prompter& prompter)>;

struct RemovalCommand {
    LineTest test;
    RemovalSummary summary;
    bool readyAfter = false; // the status pane says "Ready" afterwards (the size command)
};

// The test of a criterion on the listed entries: a damaged line never matches. modeNow: the
// criterion asks whether a file is a program, so the file now at each path is looked at.
LineTest EntriesMatching(Criterion criterion, bool modeNow);

enum class RemoveEnd {
    NotRun,    // nothing to do, or the user declined before anything was read
    Cancelled, // cancelled in the first pass: nothing changed
    Removed,   // entries left the database
    NoneRemoved,
    Failed, // refused, or a stored file could not be read or written; the user was told why
};

struct RemovalOutcome {
    RemoveEnd end = RemoveEnd::NotRun;
    int64_t removed = 0;
};

// Whether the removal may go ahead on the shown database: it has entries, the database itself is
// shown (not its backup copy, which the command refuses before it comes here), it has a Database
// Index record with a backup number and it still matches its seal. Says why not, when it may not
// (nothing without entries or on the copy), and leaves in refused how the command then ends.
bool MayRemoveFrom(const RemovalContext& context, RemovalOutcome& refused);

// The removal of what the command's test takes, in the removal window. A Cancel in the first pass
// changes nothing; one in the second keeps the line in hand and every later line.
RemovalOutcome RunRemoval(const RemovalContext& context, const RemovalCommand& command);

// "All Files": the database becomes empty and its backup store is emptied, with no window and no
// Cancel; the status bar shows the progress.
RemovalOutcome RemoveAllFiles(const RemovalContext& context);
// Said after the sentence naming the damaged file of a store that All Files emptied.
inline constexpr const char* kDamagedStoreEmptiedText =
    "The backup store was emptied with the database: every backup copy it held is given up.";

// A row selected in the list: its line number, and the path and digest it shows, which the line
// must still carry to be removed.
struct SelectedRow {
    int64_t line = 0;
    std::string path;
    std::string digest; // empty for a damaged line
};

// "Selected Files": the rows in any order; each removes at most its own line.
RemovalOutcome RemoveSelectedFiles(const RemovalContext& context,
                                   const std::vector<SelectedRow>& rows);

} // namespace filecontents
