/*
 * Adds coloured count rows, reserves width by filling in the widest texts before the layout is
 * finished, and runs the optional cancel hook ahead of the base class's reject.
 */
#include "windows/CheckWindow.h"

#include "ui/Completion.h"

void CheckWindow::addCountRows(std::span<const CountRow> rows) {
    for (const CountRow& row : rows)
        addLabelledText(tr(row.label), row.controlId, row.colour);
}

void CheckWindow::finishLayoutWithRoomFor(std::initializer_list<int> figures, int completeId) {
    for (const int id : figures)
        setText(id, "4294967295");
    setText(completeId, std::string(ui::kCompleteText) + "  ");
    finishLayout();
    for (const int id : figures)
        setText(id, "");
}

void CheckWindow::reject() {
    // Calling an empty std::function throws, so a window without a hook skips it.
    if (cancelHook_)
        cancelHook_();
    ProgressWindow::reject();
}
