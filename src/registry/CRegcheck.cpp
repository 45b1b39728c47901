#include "registry/CRegcheck.h"

#include "session/DatabaseKind.h"

namespace {

namespace ids = ui::progress_ids;

const QColor kAdded(0, 0, 255);
const QColor kRemoved(0, 180, 0);
const QColor kChanged(255, 0, 0);

} // namespace

CRegcheck::CRegcheck(QWidget* owner, bool themedBars) : ProgressWindow(owner, themedBars) {
    setWindowTitle(tr("Checking Registry Database:"));
    beginGroup(tr("Checking Registry Database:"));
    addLabelledPath(tr("Scanning Registry Key:"), ids::kRegistryRoot);
    addLabelledPath(tr("Registry Subkey: "), ids::kRegistryKey);
    addLabelledText(tr("New Registry Subkeys:"), ids::kRegistryAdded, kAdded);
    addLabelledText(tr("Removed Registry Subkeys:"), ids::kRegistryRemoved, kRemoved);
    addLabelledText(tr("Changed Registry Values:"), ids::kRegistryChanged, kChanged);
    addLabelledText(tr("Total Number Of Registry Entries Checked:"), ids::kRegistryTotal);
    endGroup();
    addBar(QColor(255, 255, 0));
    addStatusLine(ids::kRegistryStatus, kChanged);
    addButtons(tr("Cancel"), tr("View Report"),
               std::string(session::KindRow(session::Kind::Registry).checkHelpTopic));
    // Laid out for the widest texts the figures take, so none is cut: a count of 32 bits, and
    // "Complete." at the end.
    const int figures[] = {ids::kRegistryAdded, ids::kRegistryRemoved, ids::kRegistryChanged,
                           ids::kRegistryTotal};
    for (const int id : figures)
        setText(id, "4294967295");
    setText(ids::kRegistryTotal, "Complete.  ");
    finishLayout();
    for (const int id : figures)
        setText(id, "");
}

void CRegcheck::reject() {
    if (cancelHook_)
        cancelHook_();
    ProgressWindow::reject();
}
