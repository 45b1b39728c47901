#include "permissions/CPermscreate.h"

namespace {

namespace ids = ui::progress_ids;

// The completion mark at the left of the lines.
constexpr int kCompletionMark = 1202;

} // namespace

// No bar, so the bar style does not matter.
CPermscreate::CPermscreate(QWidget* owner) : ProgressWindow(owner, false) {
    setWindowTitle(tr("Creating a new permissions database."));
    beginGroup(tr("Creating New Permissions Database:"));
    addLeadingMark(kCompletionMark);
    addLabelledPath(tr("Scanning Drive:"), ids::kScanDrive);
    addLabelledPath(tr("File:"), ids::kScanFile);
    addLabelledText(tr("Total Number Of Files:"), ids::kScanTotal);
    endGroup();
    addStatusLine(ids::kScanStatus);
    addButtons(tr("Cancel"), tr("OK"));
    finishLayout();
}
