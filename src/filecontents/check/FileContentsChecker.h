#pragma once

#include "crypto/DatabaseIndex.h"
#include "crypto/DigestAlgorithm.h"
#include "crypto/FileDigest.h"
#include "database/FileContentsEntry.h"
#include "database/StoredDatabase.h"
#include "platform/SafeFile.h"
#include "ui/CheckObserver.h"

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
    FileContentsChecker(CheckedDatabase database, CheckedDatabaseStore store)
        : database_(std::move(database)), store_(std::move(store)) {}

    // Digests each listed file in turn and reports it to the observer; carries out each update it
    // decides on, in the database and its backup store.
    ui::CheckTotals run(FileContentsObserver& observer);

    // Some entry was brought up to date: the list should be shown again.
    bool entriesRewritten() const { return entriesRewritten_; }

private:
    struct Finding;
    Finding digestEntry(std::string_view line, FileContentsObserver& observer) const;
    size_t settle(size_t index, const Finding& finding, FileContentsObserver& observer,
                  ui::CheckTotals& totals);
    // The index of the entry to take up next, the current one unchanged when the update was not
    // made.
    size_t updateEntry(size_t index, const FileContentsChange& change,
                       const platform::OpenedFile& digested, ui::CheckDecision decision);

    CheckedDatabase database_;
    CheckedDatabaseStore store_;
    bool entriesRewritten_ = false;
};

} // namespace filecontents
