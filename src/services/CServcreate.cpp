#include "services/CServcreate.h"

#include "services/ServiceCreation.h"

namespace {

// The mark at the left of the lines: the completion tick once the database is stored.
constexpr int kCompletionMark = 1202;

} // namespace

// No bar, so the bar style does not matter.
CServcreate::CServcreate(QWidget* owner) : ProgressWindow(owner, false) {
    const services::ServiceCreationFields fields = services::kCreationWindowFields;
    setWindowTitle(tr("Creating a new services database."));
    beginGroup(tr("Creating New Services Database:"));
    addLeadingMark(kCompletionMark);
    addLabelledText(tr("Service Name:"), fields.name);
    addLabelledPath(tr("File:"), fields.file);
    addLabelledText(tr("Total Number Of Services:"), fields.total);
    endGroup();
    addLabelledText(QString(), fields.status);
    addButtons(tr("Cancel"), tr("OK"));
    finishLayout();
}
