#pragma once

#include "crypto/DatabaseIndex.h"
#include "crypto/DigestAlgorithm.h"
#include "crypto/FileDigest.h"
#include "crypto/PlainCopy.h"
#include "filecontents/list/FileContentsEntry.h"
#include "platform/OrderedPipeline.h"
#include "platform/SafeFile.h"
#include "store/StoredDatabase.h"
#include "ui/CheckObserver.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace session {
class Settings;
}

namespace ui {
class Prompter;
class StatusBar;
} // namespace ui

// The comparison of every file a file-contents database lists with the file as it is now.
namespace filecontents {

// What the check found for a file that no longer gives its recorded digest.
struct FileContentsChange {
    std::string path;
    std::optional<filecontents::FileContentsEntry> entry; // none when the line does not parse
    std::string recordedDigest;
    double recordedSize = 0;
    crypto::FileDigest now; // the digest and the facts of the file as it was read
    crypto::DigestAlgorithm algorithm = crypto::DigestAlgorithm::Md5;
    bool isDatabaseIndex = false; // the backup folder's own Database Index
};

using FileContentsObserver = ui::CheckObserver<FileContentsChange>;

// An entry recording one of the largest sizes: where its line starts in the plain copy, the line,
// and the size it records.
struct LargeEntry {
    uint64_t offset = 0;
    std::string line;
    double size = 0;
};

// The open database: what its entries were recorded with and how many there are. The entries
// themselves are read in order from the stored database's plain copy, never held whole.
struct CheckedDatabase {
    std::string path;
    crypto::DigestAlgorithm algorithm = crypto::DigestAlgorithm::Md5;
    std::string databaseIndexPath;
    int64_t listed = 0;
    // Stop once as many entries were taken up as were listed at the start, so an entry that an
    // update moved to the end is not digested a second time.
    bool eachEntryOnce = false;
    // The entries recording the largest sizes and the sum of all sizes (CountListedEntries): a
    // file of at least largeFileBytes that alone holds more than half what each worker digests
    // is digested from the start, beside the workers (see FileContentsChecker::run).
    std::vector<LargeEntry> largest = {};
    double recordedSize = 0;
    uint64_t largeFileBytes = uint64_t(8) << 20;
};

// Where an update asked for by the observer is written.
struct CheckedDatabaseStore {
    crypto::DatabaseIndexAccess index;
    store::StoredDatabase& stored; // holds the entries; takes the rewritten ones at each update
    std::string backupFolder;
    std::optional<int64_t> backupNumber; // the database's backup store, when it has one
    ui::Prompter& prompter;
    session::Settings& settings;
    ui::StatusBar& status;
    std::function<void()> pump; // lets the window breathe while an update is written
};

// How many entries a database's plain copy holds, the sum of the sizes they record, and the
// entries recording the largest sizes, largest first (at most kLargestEntriesKept).
struct ListedEntries {
    static constexpr std::size_t kLargestEntriesKept = 16;
    int64_t count = 0;
    double recordedSize = 0;
    std::vector<LargeEntry> largest;
};
ListedEntries CountListedEntries(const crypto::PlainCopy& entries);

class FileContentsChecker {
public:
    // digestWorkers: the threads that digest entries ahead of the one in hand; 0 for one per
    // online CPU.
    FileContentsChecker(CheckedDatabase database, CheckedDatabaseStore store,
                        std::size_t digestWorkers = 0)
        : database_(std::move(database)), store_(std::move(store)), digestWorkers_(digestWorkers) {}

    // Reports each listed file to the observer in the order the database lists them, and carries
    // out each update it decides on, in the database and its backup store. A pool of workers
    // digests the files a bounded distance ahead (with one worker, this thread digests each file
    // when it comes to it); the observer is called on this thread only.
    // Once a change is answered with a restore or an update, what was digested ahead is dropped
    // and digested again, so no later file is compared as it was before the answer. The largest
    // files are digested from the start, so that none is read alone at the end while the other
    // workers wait; what was digested of them is dropped as soon as anything is reported that
    // a file changed or can't be read, as the answer may take the user a while.
    ui::CheckTotals run(FileContentsObserver& observer);

    // Some entry was brought up to date: the list should be shown again.
    bool entriesRewritten() const { return entriesRewritten_; }

private:
    struct Finding;
    struct DigestJob;
    class Lookahead;
    // Where the check goes on after an entry was settled: the entry's index, and when files were
    // written (an update, a restore), so that what was digested ahead of it may be stale, the
    // offset in the plain copy at which that entry starts.
    struct Resume {
        size_t index = 0;
        std::optional<uint64_t> restartOffset;
    };

    // The worker's part: digests each entry of the job in turn.
    std::vector<Finding> digestJob(DigestJob& job, const platform::StopFlag& stop) const;
    // Digests one entry on whatever thread calls it; onBlock hears the bytes read and says
    // whether to go on. Entries taken in their order through one kept folder reach each folder
    // once, not once a file.
    Finding digestEntry(const std::string& line, const crypto::DigestProgress& onBlock,
                        platform::KeptFolder* folder = nullptr) const;
    // The committer's part: reports the finding and carries out what the observer decides.
    // nextOffset is where the entry after the one in hand starts.
    Resume settle(size_t index, uint64_t nextOffset, const Finding& finding,
                  FileContentsObserver& observer, ui::CheckTotals& totals);
    // Where the check goes on: after the update, or at the next entry when it was not made.
    Resume updateEntry(size_t index, uint64_t nextOffset, const FileContentsChange& change,
                       const platform::OpenedFile& digested, ui::CheckDecision decision);

    CheckedDatabase database_;
    CheckedDatabaseStore store_;
    std::size_t digestWorkers_ = 0;
    bool entriesRewritten_ = false;
};

} // namespace filecontents
