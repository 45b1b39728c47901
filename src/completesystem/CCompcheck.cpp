#include "completesystem/CCompcheck.h"

#include "session/DatabaseKind.h"

#include <QGroupBox>

namespace {

namespace ids = ui::progress_ids;

// The value controls of the sections that no engine writes yet keep the window's own ids.
constexpr int kPermissionsChanged = 1330;
constexpr int kRegistryNew = 1331;
constexpr int kRegistryRemoved = 307;
constexpr int kRegistryChanged = 1332;
constexpr int kRegistryStatus = 1358;
constexpr int kServicesNew = 1369;
constexpr int kServicesRemoved = 1370;
constexpr int kServicesChanged = 1333;
constexpr int kDirectoryMark = 1201;

const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);
const QColor kDarkRed(180, 0, 0);
const QColor kViolet(200, 0, 255);
const QColor kGreen(0, 240, 0);
const QColor kDarkGreen(0, 180, 0);
const QColor kBar(255, 255, 100);

} // namespace

CCompcheck::CCompcheck(QWidget* owner, bool themedBars) : ProgressWindow(owner, themedBars) {
    setWindowTitle(tr("Checking Complete System Database:"));
    beginGroup(tr("Checking Complete System Database:"));
    addLabelledPath(tr("Scanning Drive:"), ids::kScanDrive);
    addLabelledPath(tr("File:"), ids::kScanFile);
    addLabelledText(tr("Total Number Of Files:"), ids::kScanTotal);
    endGroup();

    beginGroup(tr("File Contents:"));
    addLabelledText(tr("Changed Files:"), ids::kFilesChanged, kRed);
    addMark(ids::kFilesMark);
    addBar(kBar, ids::kFilesCheckBar);
    sections_[0] = endGroup();

    beginGroup(tr("Directory Structure:"));
    addLabelledText(tr("Files Added:"), ids::kFilesAdded, kBlue);
    addLabelledText(tr("Files Removed:"), ids::kFilesRemoved, kRed);
    addLabelledText(tr("Files Moved To Recycle Bin: "), ids::kFilesTrashed, kDarkRed);
    addLabelledText(tr("Files Created Then Moved To Recycle Bin Between Checks:"),
                    ids::kFilesMadeTrashed, kViolet);
    addLabelledText(tr("Directories Added:"), ids::kFoldersAdded, kBlue);
    addLabelledText(tr("Directories Removed:"), ids::kFoldersRemoved, kRed);
    addLabelledText(tr("Directories Moved To Recycle Bin:"), ids::kFoldersTrashed, kDarkRed);
    addLabelledText(tr("Directories Created Then Moved To Recycle Bin Between Checks:"),
                    ids::kFoldersMadeTrashed, kViolet);
    addLabelledText(tr("Alternate Data Streams Added:"), ids::kStreamsAdded, kGreen);
    addLabelledText(tr("Alternate Data Streams Removed:"), ids::kStreamsRemoved, kDarkGreen);
    addMark(kDirectoryMark);
    addBar(kBar, ids::kDirectoryCheckBar);
    sections_[1] = endGroup();

    beginGroup(tr("Permissions:"));
    addLabelledText(tr("Total Number Of Files With Changed Permissions:"), kPermissionsChanged,
                    kRed);
    addMark(ids::kPermissionsMark);
    addBar(kBar, ids::kPermissionsCheckBar);
    sections_[2] = endGroup();

    beginGroup(tr("Registry:"));
    addLabelledText(tr("New Registry Subkeys:"), kRegistryNew, kBlue);
    addLabelledText(tr("Removed Registry Subkeys:"), kRegistryRemoved, kDarkGreen);
    addLabelledText(tr("Changed Registry Values:"), kRegistryChanged, kRed);
    addStatusLine(kRegistryStatus, kRed);
    addMark(ids::kRegistryMark);
    addBar(kBar, ids::kRegistryCheckBar);
    sections_[3] = endGroup();

    beginGroup(tr("Services:"));
    addLabelledText(tr("New Services:"), kServicesNew, kBlue);
    addLabelledText(tr("Removed Sevices:"), kServicesRemoved, kDarkGreen);
    addLabelledText(tr("Changed Services:"), kServicesChanged, kRed);
    addMark(ids::kServicesMark);
    addBar(kBar, ids::kServicesCheckBar);
    sections_[4] = endGroup();

    addButtons(tr("Cancel"), tr("View Report"),
               std::string(session::KindRow(session::Kind::CompleteSystem).checkHelpTopic));
    finishLayout();
}

void CCompcheck::showChosen(const completesystem::ComponentChoice& chosen) {
    for (size_t i = 0; i < sections_.size(); ++i)
        sections_[i]->setEnabled(chosen[i]);
}

void CCompcheck::reject() {
    if (cancelHook_)
        cancelHook_();
    ProgressWindow::reject();
}
