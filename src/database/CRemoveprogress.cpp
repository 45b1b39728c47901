/*
 * Sets up the window's fixed parts in its constructor, ending with finishLayout once every text,
 * bar and button has been added; later updates address the texts by their ids.
 */
#include "database/CRemoveprogress.h"

CRemoveprogress::CRemoveprogress(QWidget* owner, bool themedBars)
    : ProgressWindow(owner, themedBars) {
    setWindowTitle(tr("Removing Files"));
    addIconAndText(ui::progress_ids::kFile);
    addLabelledText(tr("Remaining number of files to remove:"), ui::progress_ids::kFilesLeft);
    addBar(QColor(255, 0, 0));
    addSecondaryBar(tr("Reconstructing backup files."), QColor(0, 0, 255));
    addButtons(tr("Cancel"), false);
    finishLayout();
}
