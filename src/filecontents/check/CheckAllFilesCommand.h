#pragma once

#include "database/ListviewCommands.h"
#include "filecontents/check/CheckEngine.h"

#include <cstdint>
#include <string>

class CMainFrame;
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
filecontents::CheckResult RunCheckAllFiles(CMainFrame& frame, QWidget* owner,
                                           CheckAllFilesState& state);

namespace filecontents {

// Registers "Check All Files In The Open Database" (command 32774) on the list view.
void RegisterCheckCommands(ListviewCommandTable& table);

} // namespace filecontents
