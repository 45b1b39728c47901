/*
 * Lays out the creation window of a complete system once, in the constructor, from top to bottom
 * in the order of the calls. Rows added between beginGroup and endGroup belong to that section,
 * and each is given a control id. The class keeps no pointers and no state: the id is the only
 * link between a running component and its row.
 */
#include "completesystem/CCompadding.h"

namespace {

namespace ids = ui::progress_ids;

const QColor kBarBlue(0, 0, 255);
const QColor kNoticeRed(255, 0, 0);

} // namespace

CCompadding::CCompadding(QWidget* owner, bool themedBars) : ProgressWindow(owner, themedBars) {
    setWindowTitle(tr("Adding files."));

    beginGroup(tr("Creating File Contents Database:"));
    // This section's mark id goes in with the icon row; the other four add theirs with addMark.
    addIconAndText(ids::kFile, ids::kFilesMark);
    addLabelledText(tr("Remaining Number Of Files To Add:"), ids::kFilesLeft);
    addLabelledText(tr("Remaining Quantity Of Data To Process:"), ids::kDataLeft);
    addBar(kBarBlue, ids::kFilesCreationBar);
    endGroup();

    beginGroup(tr("Creating Directory Structure Database:"));
    addMark(ids::kDirectoryMark);
    addLabelledPath(tr("Scanning Drive:"), ids::kScanDrive);
    addLabelledPath(tr("File:"), ids::kScanFile);
    addLabelledText(tr("Total Number Of Files:"), ids::kScanTotal);
    addLabelledText(tr("Total Number Of Alternate Data Streams:"), ids::kStreamsAdded);
    addBar(kBarBlue, ids::kDirectoryCreationBar);
    endGroup();

    beginGroup(tr("Creating Permissions Database:"));
    addMark(ids::kPermissionsMark);
    // The caption repeats the directory section's, so the separate id is what keeps the two walks'
    // rows apart.
    addLabelledPath(tr("Scanning Drive:"), ids::kPermissionsDrive);
    addLabelledPath(tr("File:"), ids::kPermissionsFile);
    addLabelledText(tr("Total Number Of Files:"), ids::kPermissionsTotal);
    addBar(kBarBlue, ids::kPermissionsCreationBar);
    endGroup();

    beginGroup(tr("Creating Registry Database:"));
    addMark(ids::kRegistryMark);
    addLabelledPath(tr("Scanning Registry Key:"), ids::kRegistryComponentKey);
    addLabelledPath(tr("Registry Subkey: "), ids::kRegistryComponentSubkey);
    addLabelledText(tr("Total Number Of Registry Entries:"), ids::kRegistryComponentTotal);
    endGroup();

    beginGroup(tr("Creating Services Database:"));
    addMark(ids::kServicesMark);
    addLabelledPath(tr("Service Name:"), ids::kServicesComponentName);
    addLabelledPath(tr("File:"), ids::kServicesComponentFile);
    addLabelledText(tr("Total Number Of Services:"), ids::kServicesTotal);
    endGroup();

    // Added after the last endGroup, so the notice stands outside the five section frames.
    addStatusLine(ids::kRegistryComponentNotice, kNoticeRed);
    addButtons(tr("Cancel"), tr("OK"));
    finishLayout();
}
