#pragma once

#include "windows/CheckWindow.h"

#include <array>

// The ten kinds of difference a directory-structure check counts, in their colours, as its window
// and the complete-system check window show them.
inline constexpr std::array<CheckWindow::CountRow, 10> kDirectoryCounts = {{
    {"Files Added:", ui::progress_ids::kFilesAdded, CheckWindow::kAdded},
    {"Files Removed:", ui::progress_ids::kFilesRemoved, CheckWindow::kRemoved},
    {"Files Moved To Recycle Bin: ", ui::progress_ids::kFilesTrashed, CheckWindow::kTrashed},
    {"Files Created Then Moved To Recycle Bin Between Checks:", ui::progress_ids::kFilesMadeTrashed,
     CheckWindow::kMadeThenTrashed},
    {"Directories Added:", ui::progress_ids::kFoldersAdded, CheckWindow::kAdded},
    {"Directories Removed:", ui::progress_ids::kFoldersRemoved, CheckWindow::kRemoved},
    {"Directories Moved To Recycle Bin:", ui::progress_ids::kFoldersTrashed, CheckWindow::kTrashed},
    {"Directories Created Then Moved To Recycle Bin Between Checks:",
     ui::progress_ids::kFoldersMadeTrashed, CheckWindow::kMadeThenTrashed},
    {"Alternate Data Streams Added:", ui::progress_ids::kStreamsAdded, CheckWindow::kGreen},
    {"Alternate Data Streams Removed:", ui::progress_ids::kStreamsRemoved, CheckWindow::kDarkGreen},
}};

// The window of a directory-structure check: the mount and file being walked, the ten kinds of
// difference counted so far in their colours, a yellow bar, the phase, and View Report, Cancel and
// Help. View Report is the second button: the check enables it at the end and waits for it.
class CDirscheck : public CheckWindow {
    Q_OBJECT

public:
    explicit CDirscheck(QWidget* owner = nullptr, bool themedBars = false);
};
