#pragma once

#include "crypto/DigestAlgorithm.h"
#include "filecontents/add/AddRequest.h"
#include "platform/MountTable.h"
#include "store/BackupCopy.h"
#include "store/DatabaseStore.h"
#include "ui/Progress.h"
#include "ui/Prompter.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The add pipeline that every Add command runs after its front end: go through the files its
// pre-scan counted (or walk the location when it kept no record of them), digest and list each new
// file, copy it into the backup store, and end by storing, re-sealing and summing up, or by the
// cancel question.
namespace filecontents {

struct AddSettings {
    std::string databasePath;
    crypto::DigestAlgorithm algorithm = crypto::DigestAlgorithm::Md5;
    bool backupFiles = false;             // Config5 is 1
    std::string storageText;              // Config17: "N" encrypts the copies
    store::BackupCopySettings backupCopy; // Config1 to Config4
    // Files that the creation around the add holds beside the add's own (a complete system's
    // other files, made empty before the walk): left out of the walk as the add's own are.
    std::vector<std::string> heldFiles;
    // For an add that others run beside (a complete system's creation): told once the run's own
    // files are made (its backup store), before the walk; and waited for before the store, which
    // it lets go on or, false, drops.
    std::function<void()> filesMade;
    std::function<bool()> mayStore;
    // Threads that open and digest files ahead of the one that lists them; 0: one per online CPU.
    // The database and backup files come out the same whatever the count.
    std::size_t digestWorkers = 0;
    // Bytes the workers may hold between them in encrypted backup copies made while they digest,
    // until the backup store's writing thread has written them. The walk takes each file's room in
    // walk order, waiting while the pool is full, and a copy takes at most half of it: the rest of
    // a larger one is made here from the file. The backup files come out the same whatever the
    // figure. Enough for the workers to keep ahead of this thread while it waits for a file of a
    // few megabytes that one of them is still copying, while an add on every core stays within
    // 96 MB.
    uint64_t copyBufferBytes = uint64_t(32) << 20;
    // In an add that goes through the pre-scan's record, a file of at least this many bytes that
    // alone holds more than half what each worker digests is digested from the start, beside the
    // workers, so that it is not read alone at the end while they wait. The database and backup
    // files come out the same.
    uint64_t largeFileBytes = uint64_t(8) << 20;
    // In such an add that also makes backup copies, a file of at least this many bytes is
    // digested from the start too, whatever its share: made on one worker, its copy would keep
    // the listing waiting while the copies made behind it fill the pool. The same files come out.
    uint64_t largeCopyBytes = uint64_t(4) << 20;
};

enum class AddEnd {
    Finished,
    CancelledKept,
    CancelledDropped,
    Failed,   // a stored file could not be read or written; the user was told why
    NoRecord, // the database has no Database Index record; nothing was touched
};

struct AddOutcome {
    AddEnd end = AddEnd::Failed;
    int64_t filesAdded = 0;
    int64_t filesListed = 0;
    // The files found and not added, by the cause of their failure (a file-error cause).
    std::map<int, int64_t> filesLeftOut;
    // The database file changed, so the list is rebuilt.
    bool databaseChanged = false;
};

// Shows the summary of a finished run (each command words its own).
using AddSummary =
    std::function<void(const AddRequest& request, const AddOutcome& outcome, ui::Prompter&)>;
// Opens the add window with its title.
using AddWindowFactory = std::function<std::unique_ptr<ui::Progress>(const std::string& title)>;

// The summary of "According to Location".
void ShowLocationSummary(const AddRequest& request, const AddOutcome& outcome,
                         ui::Prompter& prompter);

// "N File listed previously." (or "Files"), the paragraph that ends a summary when files found
// were listed already.
std::string ListedPreviouslyText(int64_t files);

inline constexpr const char* kKeepQuestion =
    "Would you like to keep the files added before you pressed Cancel?";

// The words after the data remaining in the add window: each command has its own.
struct AddUnits {
    std::string stepped = " Bytes.";   // after a step of the bar, in a run of 64,000 bytes or more
    std::string perBlock = " Bytes.";  // in a smaller run, whose bar moves with every block
    std::string finished = "0 bytes."; // the whole text once the add is done
};

struct AddCommand {
    // Called only when the add walks the location itself, on the thread that walks, beside this
    // one: its tests must touch no window. What they have to tell is shown here, in walk order,
    // and Cancel reaches them as a stop of the walk. The files of a pre-scan's record are not
    // tested again.
    Criterion criterion = EveryFile();
    // Empty: the run is part of a creation that ends with its own words, and nothing is said of
    // what it added or left out.
    AddSummary summary = ShowLocationSummary;
    AddUnits units;
    // What Cancel does with the files added so far: asks whether to keep them, or, in a creation
    // that Cancel ends whole, drops them without a question (the creation's clean-up follows).
    enum class OnCancel { AskToKeep, DropCreation };
    OnCancel onCancel = OnCancel::AskToKeep;
};

// Runs the add of a request that its front end left uncancelled.
AddOutcome RunAdd(const AddRequest& request, const AddCommand& command, const AddSettings& settings,
                  store::DatabaseStore& storage, const platform::MountTable& mounts,
                  ui::Prompter& prompter, const AddWindowFactory& openWindow);

} // namespace filecontents
