/*
 * Writes the end of a run into a window through its Progress calls: the mark first, then the
 * texts.
 */
#include "ui/Completion.h"

#include "ui/Progress.h"

#include <string>

namespace ui {

void ShowCompletion(Progress& window, const Completion& completion) {
    // An empty markId is unequal to 0 and fails the second test too, so no mark is set.
    if (completion.markId == 0)
        window.setStatusIcon(Progress::StatusIcon::Complete);
    else if (completion.markId)
        window.setStatusIconAt(*completion.markId, Progress::StatusIcon::Complete);
    for (const int field : completion.fields)
        window.setText(field, std::string(kCompleteText));
    if (completion.emptiedId != 0)
        window.setText(completion.emptiedId, "");
}

} // namespace ui
