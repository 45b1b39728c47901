#include "dirstructure/CDirscreate.h"

namespace {

namespace ids = ui::progress_ids;

// The completion mark at the left of the lines.
constexpr int kCompletionMark = 1202;

} // namespace

// No bar, so the bar style does not matter.
CDirscreate::CDirscreate(QWidget* owner) : ProgressWindow(owner, false) {
    setWindowTitle(tr("Creating a new directory structure database."));
    beginGroup(tr("Creating New Directory Structure Database:"));
    addLeadingMark(kCompletionMark);
    addLabelledPath(tr("Scanning Drive:"), ids::kScanDrive);
    addLabelledPath(tr("File:"), ids::kScanFile);
    addLabelledText(tr("Total Number Of Files:"), ids::kScanTotal);
    addLabelledText(tr("Total Number Of Alternate Data Streams:"), ids::kStreamsAdded);
    endGroup();
    addStatusLine(ids::kScanStatus);
    addButtons(tr("Cancel"), tr("OK"));
    finishLayout();
}
