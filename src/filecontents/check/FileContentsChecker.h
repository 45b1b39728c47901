#pragma once

#include "crypto/DatabaseIndex.h"
#include "crypto/DigestAlgorithm.h"
#include "crypto/FileDigest.h"
#include "database/FileContentsEntry.h"
#include "database/StoredDatabase.h"
#include "platform/OrderedPipeline.h"
#include "platform/SafeFile.h"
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
    std::optional<database::FileContentsEntry> entry; // none when the line does not parse
    std::string recordedDigest;
    double recordedSize = 0;
    crypto::FileDigest now; // the digest and the facts of the file as it was read
    crypto::DigestAlgorithm algorithm = crypto::DigestAlgorithm::Md5;
    bool isDatabaseIndex = false; // the backup folder's own Database Index
};

using FileContentsObserver = ui::CheckObserver<FileContentsChange>;

// The open database: its plain lines and what they were recorded with.
struct CheckedDatabase {
    std::string path;
    std::vector<std::string> lines;
    crypto::DigestAlgorithm algorithm = crypto::DigestAlgorithm::Md5;
    std::string databaseIndexPath;
};

// Where an update asked for by the observer is written.
struct CheckedDatabaseStore {
    crypto::DatabaseIndexAccess index;
    database::StoredDatabase& stored; // takes the rewritten lines after each update
    std::string backupFolder;
    std::optional<int64_t> backupNumber; // the database's backup store, when it has one
    ui::Prompter& prompter;
    session::Settings& settings;
    ui::StatusBar& status;
    std::function<void()> pump; // lets the window breathe while an update is written
};

// The sum of the sizes the lines record.
double RecordedTotalSize(const std::vector<std::string>& lines);

class FileContentsChecker {
public:
    // digestWorkers: the threads that digest entries ahead of the one in hand; 0 for one per
    // online CPU.
    FileContentsChecker(CheckedDatabase database, CheckedDatabaseStore store,
                        std::size_t digestWorkers = 0)
        : database_(std::move(database)), store_(std::move(store)), digestWorkers_(digestWorkers) {}

    // Reports each listed file to the observer in the order the database lists them, and carries
    // out each update it decides on, in the database and its backup store. A pool of workers
    // digests the files a bounded distance ahead; the observer is called on this thread only.
    // Once a change is answered with a restore or an update, what was digested ahead is dropped
    // and digested again, so no later file is compared as it was before the answer.
    ui::CheckTotals run(FileContentsObserver& observer);

    // Some entry was brought up to date: the list should be shown again.
    bool entriesRewritten() const { return entriesRewritten_; }

private:
    struct Finding;
    struct DigestJob;
    class Lookahead;
    // Where the check goes on after an entry was settled. When files were written (an update, a
    // restore), what was digested ahead of it may be stale.
    struct Resume {
        size_t index = 0;
        bool filesWritten = false;
    };

    // The worker's part: digests each entry of the job in turn.
    std::vector<Finding> digestJob(DigestJob& job, const platform::StopFlag& stop) const;
    Finding digestEntry(const std::string& line, std::atomic<uint64_t>* bytesRead,
                        const platform::StopFlag& stop) const;
    // The committer's part: reports the finding and carries out what the observer decides.
    Resume settle(size_t index, const Finding& finding, FileContentsObserver& observer,
                  ui::CheckTotals& totals);
    // The index of the entry to take up next, the current one unchanged when the update was not
    // made.
    size_t updateEntry(size_t index, const FileContentsChange& change,
                       const platform::OpenedFile& digested, ui::CheckDecision decision);

    CheckedDatabase database_;
    CheckedDatabaseStore store_;
    std::size_t digestWorkers_ = 0;
    bool entriesRewritten_ = false;
};

} // namespace filecontents
