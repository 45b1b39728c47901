#pragma once

#include "filecontents/check/CheckEngine.h"
#include "filecontents/list/ListviewCommands.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class KindHost;
class QWidget;

// The command "Check All Files In The Open Database" of the file-contents list: the list view
// hands over what it holds and takes back the counts and whether it must list the database again.
struct CheckAllFilesState {
    std::string databasePath;
    int64_t entryCount = 0;
    double totalSize = 0;
    int countdownSeconds = 0;
};

// Runs the check with the program's windows and reports a file error that ends it. Never throws.
filecontents::CheckResult RunCheckAllFiles(KindHost& host, QWidget* owner,
                                           CheckAllFilesState& state);

// The program's windows of a check with prompts of the database (its progress window, dialogs,
// sounds and status bar), alive while run runs.
void WithCheckWindows(KindHost& host, QWidget* owner, const std::string& databasePath,
                      const std::function<void(filecontents::CheckEnvironment& env)>& run);
// The progress window of a check, shown, with its caption.
std::unique_ptr<ui::Progress> OpenCheckProgress(QWidget* owner, const std::string& caption);

namespace filecontents {

// Registers "Check All Files In The Open Database" (command 32774) on the list view.
void RegisterCheckCommands(ListviewCommandTable& table);

} // namespace filecontents
