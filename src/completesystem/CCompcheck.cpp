/*
 * Builds the check window of a complete system and answers questions about its sections. The
 * constructor keeps the group box that each endGroup returns: one for the shared rows, then five
 * in component order. After that, showChosen and placeOf work by position in that array, so the
 * order of the groups is a rule and not just a matter of looks. packSections then tightens the
 * finished layout.
 */
#include "completesystem/CCompcheck.h"

#include "dirstructure/CDirscheck.h"
#include "session/DatabaseKind.h"

#include <QGridLayout>
#include <QGroupBox>

namespace {

namespace ids = ui::progress_ids;

// A section's frame around its lines, and the gap between two sections.
constexpr QMargins kSectionMargins(8, 2, 8, 4);
constexpr int kSectionGap = 2;
// The sections' bars are as long as in the window's template, which is wider than tall.
constexpr int kSectionBarWidth = 548;
// packSections uses the control of each id without a null test, so an id belongs here only if the
// constructor adds its bar.
constexpr int kSectionBars[] = {ids::kFilesCheckBar, ids::kDirectoryCheckBar,
                                ids::kPermissionsCheckBar, ids::kRegistryCheckBar,
                                ids::kServicesCheckBar};

// The sections' bars are paler than a check window's own.
constexpr QColor kSectionBar(255, 255, 100);

// Each row is a caption, the id its count is written by, and the colour of the count.
constexpr CheckWindow::CountRow kRegistryCounts[] = {
    {"New Registry Subkeys:", ids::kRegistrySectionAdded, CheckWindow::kAdded},
    {"Removed Registry Subkeys:", ids::kRegistrySectionRemoved, CheckWindow::kDarkGreen},
    {"Changed Registry Values:", ids::kRegistrySectionChanged, CheckWindow::kChanged},
};

constexpr CheckWindow::CountRow kServicesCounts[] = {
    {"New Services:", ids::kServiceAdded, CheckWindow::kAdded},
    {"Removed Sevices:", ids::kServiceRemoved, CheckWindow::kDarkGreen},
    {"Changed Services:", ids::kServiceSectionChanged, CheckWindow::kChanged},
};

} // namespace

CCompcheck::CCompcheck(QWidget* owner, bool themedBars) : CheckWindow(owner, themedBars) {
    setWindowTitle(tr("Checking Complete System Database:"));
    beginGroup(tr("Checking Complete System Database:"));
    addLabelledPath(tr("Scanning Drive:"), ids::kScanDrive, ids::kCheckRowLabels[0]);
    addLabelledPath(tr("File:"), ids::kScanFile, ids::kCheckRowLabels[1]);
    addLabelledText(tr("Total Number Of Files:"), ids::kScanTotal, {}, ids::kCheckRowLabels[2]);
    head_ = endGroup();

    // From here the position in sections_ must match kComponents: showChosen pairs sections_[i]
    // with chosen[i], so two groups swapped here would grey out the wrong section.
    beginGroup(tr("File Contents:"));
    addLabelledText(tr("Changed Files:"), ids::kFilesChanged, kChanged);
    addMark(ids::kFilesMark);
    addBar(kSectionBar, ids::kFilesCheckBar);
    sections_[0] = endGroup();

    beginGroup(tr("Directory Structure:"));
    addCountRows(kDirectoryCounts);
    addMark(ids::kDirectoryMark);
    addBar(kSectionBar, ids::kDirectoryCheckBar);
    sections_[1] = endGroup();

    beginGroup(tr("Permissions:"));
    addLabelledText(tr("Total Number Of Files With Changed Permissions:"), ids::kChangedCount,
                    kChanged);
    addMark(ids::kPermissionsMark);
    addBar(kSectionBar, ids::kPermissionsCheckBar);
    sections_[2] = endGroup();

    beginGroup(tr("Registry:"));
    addCountRows(kRegistryCounts);
    addStatusLine(ids::kRegistrySectionStatus, kChanged);
    addMark(ids::kRegistryMark);
    addBar(kSectionBar, ids::kRegistryCheckBar);
    sections_[3] = endGroup();

    beginGroup(tr("Services:"));
    addCountRows(kServicesCounts);
    addMark(ids::kServicesMark);
    addBar(kSectionBar, ids::kServicesCheckBar);
    sections_[4] = endGroup();

    addButtonColumn(tr("Cancel"), tr("View Report"),
                    std::string(session::KindRow(session::Kind::CompleteSystem).checkHelpTopic));
    // Runs once all groups and bars exist, because it finds them by searching the window's
    // children; a group added later would keep its wider spacing.
    packSections();
    finishLayout();
}

// Six sections of twenty-four lines and five bars: the lines close together, as in the window's
// template, keep the window wider than tall and within a screen 800 pixels high.
void CCompcheck::packSections() {
    for (QGroupBox* group : findChildren<QGroupBox*>()) {
        group->layout()->setContentsMargins(kSectionMargins);
        for (QGridLayout* lines : group->findChildren<QGridLayout*>())
            lines->setVerticalSpacing(0);
    }
    // Direct children only: a full search would also reach the line grids inside the groups and
    // replace the zero spacing just set.
    for (QGridLayout* sections : findChildren<QGridLayout*>(Qt::FindDirectChildrenOnly))
        sections->setVerticalSpacing(kSectionGap);
    for (const int bar : kSectionBars)
        control(bar)->setMinimumWidth(kSectionBarWidth);
}

// Disabling a group box disables the controls in it. A choice of true, false, true, false, false
// leaves File Contents and Permissions enabled; the shared rows are not touched.
void CCompcheck::showChosen(const completesystem::ComponentChoice& chosen) {
    for (size_t i = 0; i < sections_.size(); ++i)
        sections_[i]->setEnabled(chosen[i]);
}

// Finds the section by widget ancestry, so no table of ids has to be kept in step with the
// constructor. The services bar gives 4, and the shared drive row gives kHeadRows, one past the
// last section.
std::optional<size_t> CCompcheck::placeOf(int controlId) const {
    const QWidget* shown = control(controlId);
    if (!shown)
        return std::nullopt;
    for (size_t i = 0; i < sections_.size(); ++i)
        if (sections_[i]->isAncestorOf(shown))
            return i;
    if (head_->isAncestorOf(shown))
        return kHeadRows;
    // The control exists but lies in no group; the caller gets the same answer as for an unknown
    // id.
    return std::nullopt;
}
