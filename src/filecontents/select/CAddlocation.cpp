/*
 * Builds the dialog that picks files by location alone; its criteria hold just what fillShared
 * sets, and the rest keeps the defaults of AddCriteria.
 */
#include "filecontents/select/CAddlocation.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

CAddlocation::CAddlocation(QWidget* parent)
    : CAddlocation({"addlocation", "Add files to the database according to their location.",
                    "addlocation.html", 245,
                    "Add to the database all the files which are located in:", "add", true},
                   1105, parent) {}

CAddlocation::CAddlocation(const DialogFace& face, int locationId, QWidget* parent)
    : CriteriaDialog(face, parent) {
    QGroupBox* location = makeLocationGroup(heading(), kLocationLimit, locationId);
    body()->addWidget(location);
    if (face.addsFiles)
        addNotifyChecks(true);
    // Takes the group's line edit by type, so the group must already hold it, and a second one
    // could make the choice unclear.
    setFirstFocus(location->findChild<QLineEdit*>());
}

filecontents::AddCriteria CAddlocation::criteria() const {
    filecontents::AddCriteria criteria;
    fillShared(criteria);
    return criteria;
}

void CAddlocation::setCriteria(const filecontents::AddCriteria& criteria) {
    takeShared(criteria);
}
