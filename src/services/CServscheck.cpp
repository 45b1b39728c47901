#include "services/CServscheck.h"

#include "session/DatabaseKind.h"

namespace {

namespace ids = ui::progress_ids;

const QColor kAdded(0, 0, 255);
const QColor kRemoved(0, 180, 0);
const QColor kChanged(255, 0, 0);

} // namespace

CServscheck::CServscheck(QWidget* owner, bool themedBars) : ProgressWindow(owner, themedBars) {
    setWindowTitle(tr("Checking services database:"));
    beginGroup(tr("Checking Services Database:"));
    addLabelledText(tr("Service Name:"), ids::kServiceName);
    addLabelledPath(tr("File:"), ids::kServiceFile);
    addLabelledText(tr("New Services:"), ids::kServiceAdded, kAdded);
    addLabelledText(tr("Removed Sevices:"), ids::kServiceRemoved, kRemoved);
    addLabelledText(tr("Changed Services:"), ids::kServiceChanged, kChanged);
    addLabelledText(tr("Total Number Of Services Checked:"), ids::kServiceTotal);
    endGroup();
    addBar(QColor(255, 255, 0));
    addStatusLine(ids::kServiceStatus);
    addButtons(tr("Cancel"), tr("View Report"),
               std::string(session::KindRow(session::Kind::Services).checkHelpTopic));
    // Laid out for the widest texts the figures take, so none is cut: a count of 32 bits, and
    // "Complete." at the end.
    const int figures[] = {ids::kServiceAdded, ids::kServiceRemoved, ids::kServiceChanged,
                           ids::kServiceTotal};
    for (const int id : figures)
        setText(id, "4294967295");
    setText(ids::kServiceTotal, "Complete.  ");
    finishLayout();
    for (const int id : figures)
        setText(id, "0");
    setText(ids::kServiceTotal, "");
}

void CServscheck::reject() {
    if (cancelHook_)
        cancelHook_();
    ProgressWindow::reject();
}
