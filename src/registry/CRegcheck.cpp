/*
 * Lays out the registry check window once, in its constructor, and adds no state of its own. Each
 * text row and the status line is tied to a progress id. The comparison finds them through the
 * same ids in kCheckWindowIds, so the two lists must agree.
 */
#include "registry/CRegcheck.h"

#include "session/DatabaseKind.h"

namespace {

namespace ids = ui::progress_ids;

// The total is no kind of change, so its colour is left empty.
constexpr CheckWindow::CountRow kCounts[] = {
    {"New Registry Subkeys:", ids::kRegistryAdded, CheckWindow::kAdded},
    {"Removed Registry Subkeys:", ids::kRegistryRemoved, CheckWindow::kDarkGreen},
    {"Changed Registry Values:", ids::kRegistryChanged, CheckWindow::kChanged},
    {"Total Number Of Registry Entries Checked:", ids::kRegistryTotal, {}},
};

} // namespace

CRegcheck::CRegcheck(QWidget* owner, bool themedBars) : CheckWindow(owner, themedBars) {
    setWindowTitle(tr("Checking Registry Database:"));
    beginGroup(tr("Checking Registry Database:"));
    addLabelledPath(tr("Scanning Registry Key:"), ids::kRegistryRoot);
    addLabelledPath(tr("Registry Subkey: "), ids::kRegistryKey);
    addCountRows(kCounts);
    endGroup();
    addBar(kBar);
    addStatusLine(ids::kRegistryStatus, kChanged);
    addButtons(tr("Cancel"), tr("View Report"),
               std::string(session::KindRow(session::Kind::Registry).checkHelpTopic));
    finishLayoutWithRoomFor(
        {ids::kRegistryAdded, ids::kRegistryRemoved, ids::kRegistryChanged, ids::kRegistryTotal},
        ids::kRegistryTotal);
}
