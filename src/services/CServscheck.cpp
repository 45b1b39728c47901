/*
 * Lays out the window of a services check from top to bottom: the service in hand, the counts, the
 * bar, the status line and the buttons. The changing texts are tied to ids, through which they are
 * set later.
 */
#include "services/CServscheck.h"

#include "session/DatabaseKind.h"

namespace {

namespace ids = ui::progress_ids;

// Each row joins a caption, the id its number is set by and a colour; the total is given no colour
// of its own.
constexpr CheckWindow::CountRow kCounts[] = {
    {"New Services:", ids::kServiceAdded, CheckWindow::kAdded},
    {"Removed Sevices:", ids::kServiceRemoved, CheckWindow::kDarkGreen},
    {"Changed Services:", ids::kServiceChanged, CheckWindow::kChanged},
    {"Total Number Of Services Checked:", ids::kServiceTotal, {}},
};

} // namespace

CServscheck::CServscheck(QWidget* owner, bool themedBars) : CheckWindow(owner, themedBars) {
    setWindowTitle(tr("Checking services database:"));
    beginGroup(tr("Checking Services Database:"));
    addLabelledText(tr("Service Name:"), ids::kServiceName);
    addLabelledPath(tr("File:"), ids::kServiceFile);
    addCountRows(kCounts);
    endGroup();
    addBar(kBar);
    addStatusLine(ids::kServiceStatus);
    // The help topic comes from the services row of the kind table, so it is not repeated here.
    addButtons(tr("Cancel"), tr("View Report"),
               std::string(session::KindRow(session::Kind::Services).checkHelpTopic));
    finishLayoutWithRoomFor(
        {ids::kServiceAdded, ids::kServiceRemoved, ids::kServiceChanged, ids::kServiceTotal},
        ids::kServiceTotal);
    // The counts start at 0; the total shows once the first service is checked.
    for (const int id : {ids::kServiceAdded, ids::kServiceRemoved, ids::kServiceChanged})
        setText(id, "0");
}
