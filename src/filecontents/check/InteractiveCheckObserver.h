#pragma once

#include "filecontents/check/CheckDialogs.h"
#include "filecontents/check/FileContentsChecker.h"
#include "filecontents/check/RestoreFile.h"
#include "ui/ProgressMeter.h"
#include "ui/SoundPlayer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class Progress;
class Prompter;
} // namespace ui

namespace filecontents {

// The check's window: every file is shown as it is taken up; the bar and the data left move by
// strides of the recorded total, counted in whole 64-byte chunks of each file.
ui::ProgressMeter CheckProgressMeter(ui::Progress* progress, int64_t listed, double recordedTotal);

// The check with prompts: the progress window follows the files, and at each change the change
// sound, the message, the details with their choices and, when chosen, the restore; at the end
// the summary.
class InteractiveCheckObserver : public FileContentsObserver {
public:
    struct Setup {
        std::string databasePath;
        std::string lastChecked; // the words for when the database was last checked
        int64_t listed = 0;
        double recordedTotal = 0;
        std::optional<ui::SoundRequest> changeSound;
        ui::Prompter& prompter;
        CheckDialogs& dialogs;
        ui::SoundPlayer& sound;
        std::function<std::string(const std::string& path)> fileTypeText;
        RestoreEnvironment restore; // its pump is this observer's
        RestorePlace restorePlace = RestorePlace::CheckAllFiles;
    };
    InteractiveCheckObserver(Setup setup, std::unique_ptr<ui::Progress> progress);
    // The restore's pump points back at this observer.
    InteractiveCheckObserver(const InteractiveCheckObserver&) = delete;
    InteractiveCheckObserver& operator=(const InteractiveCheckObserver&) = delete;

    void onItem(const std::string& name) override;
    void onRead(uint64_t bytesRead) override;
    bool cancelRequested() override;
    ui::CheckDecision onChange(const FileContentsChange& change) override;
    void onUnreadable(const std::string& name, const platform::FileError& error) override;
    void onFinished(const ui::CheckTotals& totals) override;

    // Lets the window breathe during the long steps of an update or a restore.
    void pump();

private:
    ChangedFileDetails detailsOf(const FileContentsChange& change) const;
    void restore(const FileContentsChange& change, const NameLines& name);
    void showSummary(const ui::CheckTotals& totals);

    Setup setup_;
    std::unique_ptr<ui::Progress> progress_;
    ui::ProgressMeter meter_;
    uint64_t chunksOfFile_ = 0; // whole 64-byte chunks of the file in hand shown on the bar
};

} // namespace filecontents
