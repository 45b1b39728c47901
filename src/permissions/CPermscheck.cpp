/*
 * Puts together the window of a permissions check from the building blocks of CheckWindow. The
 * labelled fields are added between beginGroup and endGroup, and finishLayout closes the sequence.
 * The ids given here tie the fields to later updates, so each must match its row.
 */
#include "permissions/CPermscheck.h"

#include "session/DatabaseKind.h"

namespace {

namespace ids = ui::progress_ids;

} // namespace

CPermscheck::CPermscheck(QWidget* owner, bool themedBars) : CheckWindow(owner, themedBars) {
    setWindowTitle(tr("Checking permissions database:"));
    beginGroup(tr("Checking Permissions Database:"));
    addLabelledPath(tr("Scanning Drive:"), ids::kScanDrive);
    addLabelledPath(tr("File:"), ids::kScanFile);
    addLabelledText(tr("Total Number Of Files Checked:"), ids::kScanTotal);
    addLabelledText(tr("Total Number Of Files With Changed Permissions:"), ids::kChangedCount,
                    kChanged);
    endGroup();
    addBar(kBar);
    addStatusLine(ids::kScanStatus);
    addButtons(tr("Cancel"), tr("View Report"),
               std::string(session::KindRow(session::Kind::Permissions).checkHelpTopic));
    finishLayout();
}
