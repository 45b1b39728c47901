#include "registry/CRegcreate.h"

#include "registry/RegistryCreation.h"

namespace {

// The completion mark beside the lines.
constexpr int kCompletionMark = 1202;

} // namespace

// No bar, so the bar style does not matter.
CRegcreate::CRegcreate(QWidget* owner) : ProgressWindow(owner, false) {
    const registry::RegistryCreationFields fields = registry::kCreationWindowFields;
    setWindowTitle(tr("Creating New Registry Structure Database."));
    beginGroup(tr("Creating New Registry Structure Database:"));
    addLabelledText(tr("Scanning Registry Key:"), fields.root);
    addMark(kCompletionMark);
    addLabelledPath(tr("Registry Subkey: "), fields.key);
    addLabelledText(tr("Total Number Of Registry Entries:"), fields.total);
    endGroup();
    addLabelledText(QString(), fields.notice, QColor(255, 0, 0));
    addButtons(tr("Cancel"), tr("OK"));
    finishLayout();
}
