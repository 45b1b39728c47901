/*
 * Fills the shared progress window with the rows of a database check, a yellow bar and a Cancel
 * button, and finishes the layout last.
 */
#include "database/CCheckprogress.h"

CCheckprogress::CCheckprogress(QWidget* owner, bool themedBars)
    : ProgressWindow(owner, themedBars) {
    setWindowTitle(tr("Checking all files in database."));
    addIconAndText(ui::progress_ids::kCheckFile);
    addLabelledText(tr("Remaining number of files to check:"), ui::progress_ids::kFilesLeft);
    addLabelledText(tr("Remaining quantity of data to process:"), ui::progress_ids::kDataLeft);
    addBar(QColor(255, 255, 0));
    addButtons(tr("Cancel"), false);
    finishLayout();
}
