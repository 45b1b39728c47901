#include "filecontents/select/CAddattributes.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
using Box = AttributeChecks::Box;
} // namespace

CAddattributes::CAddattributes(QWidget* parent)
    : CriteriaDialog("Add files to the database according to their attributes.",
                     "addattributes.html", 531, parent),
      m_boxes(this, 1136, true) {
    setObjectName("addattributes");

    auto* fat = new QGroupBox("FAT32 and NT File Systems", this);
    auto* fatGrid = new QGridLayout(fat);
    const int anyRow =
        m_boxes.addPairs(fatGrid, 0, {Box::ReadOnly, Box::Hidden, Box::System, Box::Archive});
    fatGrid->addWidget(m_boxes.box(Box::Any), anyRow, 0);

    auto* nt = new QGroupBox("NT File System only", this);
    auto* ntGrid = new QGridLayout(nt);
    m_boxes.addPairs(ntGrid, 0, {Box::Compressed, Box::Encrypted});
    // The columns of both boxes line up.
    for (QGridLayout* grid : {fatGrid, ntGrid})
        grid->setColumnMinimumWidth(0, 150);

    auto* note = new QLabel("NOTE: Leaving all the boxes unchecked will \n"
                            "add any file which does not have any attributes set.",
                            this);

    body()->addWidget(fat);
    body()->addWidget(nt);
    body()->addWidget(note);
    QGroupBox* location = makeLocationGroup("Which are located in:", 0, 1105);
    body()->addWidget(location);
    addNotifyChecks(true);
    setFirstFocus(location->findChild<QLineEdit*>());
}

void CAddattributes::exchangeOwn(bool save) {
    m_boxes.exchange(save, AttributeChecks::MembersOf(*this));
}

filecontents::AddCriteria CAddattributes::criteria() const {
    filecontents::AddCriteria criteria;
    fillShared(criteria);
    criteria.attributes = AttributeChecks::Choice(AttributeChecks::MembersOf(*this));
    return criteria;
}

void CAddattributes::setCriteria(const filecontents::AddCriteria& criteria) {
    takeShared(criteria);
    AttributeChecks::Take(criteria.attributes, AttributeChecks::MembersOf(*this));
}
