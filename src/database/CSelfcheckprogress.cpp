/*
 * Builds the window with OK disabled, so it can't be acknowledged before a caller enables the
 * button; the customised flags leave a title without a close button.
 */
#include "database/CSelfcheckprogress.h"

CSelfcheckprogress::CSelfcheckprogress(QWidget* owner, bool themedBars)
    : ProgressWindow(owner, themedBars) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    addIconAndText(ui::progress_ids::kStatus);
    setText(ui::progress_ids::kStatus, "Self check...");
    addBar(QColor(255, 255, 100));
    addButtons(tr("OK"), false);
    enableOk(false);
    finishLayout();
}
