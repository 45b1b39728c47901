#pragma once

#include "crypto/DigestAlgorithm.h"
#include "filecontents/check/CheckEngine.h"
#include "filecontents/check/FileContentsChecker.h"
#include "filecontents/check/RestoreFile.h"
#include "schedule/ComparisonPass.h"
#include "schedule/PassFeedback.h"
#include "schedule/ScheduledPass.h"
#include "session/StoreContext.h"
#include "store/Comparison.h"
#include "store/StoredDatabase.h"
#include "ui/ProgressMeter.h"
#include "ui/StatusBar.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace schedule {
class PassTray;
}

namespace ui {
class Progress;
class SoundPlayer;
} // namespace ui

// The scheduled passes over a file-contents database. The standard pass is the check of all files
// with its prompts; the continuous and background passes are the same checker reported to the
// log, inside the frame every logging pass shares.
namespace filecontents {

struct LoggedPassSetup {
    session::StoreContext store;
    session::Settings& settings;
    ui::SoundPlayer& sound;
    // The type text of a file, from its name.
    std::function<std::string(const std::string& path)> fileTypeText;
    RestoreEnvironment restore;
    // The continuous pass's window, whose Cancel stops the pass; none in the background pass.
    std::function<std::unique_ptr<ui::Progress>(const std::string& caption)> openProgress;
    schedule::PassTray* tray = nullptr;
    std::function<bool()> sessionEnding;
    // The background pass always words its totals in the plural.
    bool pluralTotals = false;
    std::size_t digestWorkers = 0; // 0 for one per online CPU
};

// The comparison of a file-contents database with the files as they are now, read only: the
// checker of every way of checking, handed whatever observer the frame gives.
class FileContentsComparison : public store::Comparison<FileContentsChange> {
public:
    struct Setup {
        ui::Prompter& prompter;
        session::Settings& settings;
        std::size_t digestWorkers = 0; // 0 for one per online CPU
    };
    explicit FileContentsComparison(Setup setup) : setup_(setup) {}

    // Needs the record (its digest digit) and the plain copy.
    int64_t prepare(store::OpenedDatabase& opened) override;
    void compare(ui::CheckObserver<FileContentsChange>& observer) override;

    const std::string& path() const { return path_; }
    const ListedEntries& listed() const { return listed_; }

private:
    Setup setup_;
    std::string path_;
    std::optional<crypto::DatabaseIndexAccess> index_;
    std::optional<int64_t> backupNumber_;
    std::optional<store::StoredDatabase> stored_;
    ListedEntries listed_;
    crypto::DigestAlgorithm algorithm_ = crypto::DigestAlgorithm::Md5;
    ui::NoStatusBar noStatus_;
};

// The file-contents kind of a logging pass: its comparison run through the adapter every kind's
// pass shares. Each changed file gets its block of lines and, when the settings say so, is
// restored from its backup copy; the database itself is never changed.
class LoggedFileContentsPass : public schedule::PassKind, private schedule::PassShow {
public:
    explicit LoggedFileContentsPass(LoggedPassSetup setup);

    session::Kind kind() const override { return session::Kind::FileContents; }
    int64_t prepare(schedule::PassDatabase& database) override { return pass_.prepare(database); }
    schedule::KindOutcome check(schedule::ScheduledLogEntry& entry) override;

private:
    schedule::PassFeedback::Setup open(const std::string& databasePath, int64_t entries) override;
    void logChange(const FileContentsChange& change, schedule::ScheduledLogEntry& entry);
    void restoreAutomatically(const FileContentsChange& change, schedule::ScheduledLogEntry& entry);
    std::vector<std::string> totals(const schedule::LoggedCounts& counts) const;

    LoggedPassSetup setup_;
    FileContentsComparison comparison_;
    schedule::ComparisonPass<FileContentsChange> pass_;
    // The continuous pass's window and its meter, for the pass's length.
    std::unique_ptr<ui::Progress> window_;
    std::optional<ui::ProgressMeter> meter_;
};

// The standard-mode pass: the check of all files, with its prompts and summary, of a database no
// list shows. Each entry is checked once, a restore keeps its copy beside the file when it can't
// be put in place, and the time of the check is recorded also after Cancel.
void CheckScheduledFilesStandard(CheckEnvironment env, const std::string& databasePath);

} // namespace filecontents
