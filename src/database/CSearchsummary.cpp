/*
 * Builds the window once in its constructor; the two figures get ids, by which their text can be
 * set later.
 */
#include "database/CSearchsummary.h"

CSearchsummary::CSearchsummary(QWidget* owner, bool themedBars)
    : ProgressWindow(owner, themedBars) {
    setWindowTitle(tr("Searching..."));
    addLabelledText(tr("Number of files to be added: "), ui::progress_ids::kFileCount);
    addLabelledText(tr("Total size of files to be added: "), ui::progress_ids::kTotalSize);
    addButtons(tr("Cancel"), true);
    finishLayout();
}
