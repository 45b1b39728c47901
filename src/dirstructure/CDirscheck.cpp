/*
 * Lays out the window of a directory-structure check in its constructor: the rows for the walk,
 * the ten difference counts, then bar, status line and buttons. The rows carry the progress ids
 * under which a running check sets their text.
 */
#include "dirstructure/CDirscheck.h"

#include "session/DatabaseKind.h"

namespace {

namespace ids = ui::progress_ids;

} // namespace

CDirscheck::CDirscheck(QWidget* owner, bool themedBars) : CheckWindow(owner, themedBars) {
    setWindowTitle(tr("Checking the directory structure."));
    beginGroup(tr("Checking The Directory Structure:"));
    addLabelledPath(tr("Scanning Drive:"), ids::kScanDrive);
    addLabelledPath(tr("File:"), ids::kScanFile);
    addLabelledText(tr("Total Number Of Files:"), ids::kScanTotal);
    endGroup();

    beginGroup(tr("Differences Detected:"));
    addCountRows(kDirectoryCounts);
    endGroup();

    addBar(kBar);
    addStatusLine(ids::kScanStatus);
    addButtons(tr("Cancel"), tr("View Report"),
               std::string(session::KindRow(session::Kind::DirectoryStructure).checkHelpTopic));
    finishLayout();
}
