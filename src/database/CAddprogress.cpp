/*
 * Fills the shared progress window with the rows of an add, a blue bar and a Cancel button, and
 * finishes the layout last.
 */
#include "database/CAddprogress.h"

CAddprogress::CAddprogress(QWidget* owner, bool themedBars) : ProgressWindow(owner, themedBars) {
    setWindowTitle(tr("Adding files."));
    addIconAndText(ui::progress_ids::kFile);
    addLabelledText(tr("Remaining number of files to add:"), ui::progress_ids::kFilesLeft);
    addLabelledText(tr("Remaining quantity of data to process:"), ui::progress_ids::kDataLeft);
    addBar(QColor(0, 0, 255));
    addButtons(tr("Cancel"), false);
    finishLayout();
}
