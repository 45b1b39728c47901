#include "filecontents/select/CAddlocation.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

CAddlocation::CAddlocation(QWidget* parent)
    : CriteriaDialog("Add files to the database according to their location.", "addlocation.html",
                     245, parent) {
    setObjectName("addlocation");
    QGroupBox* location = makeLocationGroup(
        "Add to the database all the files which are located in:", kLocationLimit, 1105);
    body()->addWidget(location);
    addNotifyChecks(true);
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
