#include "dirstructure/CDirscheck.h"

#include "session/DatabaseKind.h"

namespace {

namespace ids = ui::progress_ids;

const QColor kAdded(0, 0, 255);
const QColor kRemoved(255, 0, 0);
const QColor kTrashed(180, 0, 0);
const QColor kMadeThenTrashed(200, 0, 255);
const QColor kStreamsAdded(0, 240, 0);
const QColor kStreamsRemoved(0, 180, 0);

} // namespace

CDirscheck::CDirscheck(QWidget* owner, bool themedBars) : ProgressWindow(owner, themedBars) {
    setWindowTitle(tr("Checking the directory structure."));
    beginGroup(tr("Checking The Directory Structure:"));
    addLabelledPath(tr("Scanning Drive:"), ids::kScanDrive);
    addLabelledPath(tr("File:"), ids::kScanFile);
    addLabelledText(tr("Total Number Of Files:"), ids::kScanTotal);
    endGroup();

    beginGroup(tr("Differences Detected:"));
    addLabelledText(tr("Files Added:"), ids::kFilesAdded, kAdded);
    addLabelledText(tr("Files Removed:"), ids::kFilesRemoved, kRemoved);
    addLabelledText(tr("Files Moved To Recycle Bin: "), ids::kFilesTrashed, kTrashed);
    addLabelledText(tr("Files Created Then Moved To Recycle Bin Between Checks:"),
                    ids::kFilesMadeTrashed, kMadeThenTrashed);
    addLabelledText(tr("Directories Added:"), ids::kFoldersAdded, kAdded);
    addLabelledText(tr("Directories Removed:"), ids::kFoldersRemoved, kRemoved);
    addLabelledText(tr("Directories Moved To Recycle Bin:"), ids::kFoldersTrashed, kTrashed);
    addLabelledText(tr("Directories Created Then Moved To Recycle Bin Between Checks:"),
                    ids::kFoldersMadeTrashed, kMadeThenTrashed);
    addLabelledText(tr("Alternate Data Streams Added:"), ids::kStreamsAdded, kStreamsAdded);
    addLabelledText(tr("Alternate Data Streams Removed:"), ids::kStreamsRemoved, kStreamsRemoved);
    endGroup();

    addBar(QColor(255, 255, 0));
    addStatusLine(ids::kScanStatus);
    addButtons(tr("Cancel"), tr("View Report"),
               std::string(session::KindRow(session::Kind::DirectoryStructure).checkHelpTopic));
    finishLayout();
}
