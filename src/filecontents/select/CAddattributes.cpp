/*
 * Builds the dialog that picks files by their attributes and converts its boxes to and from an
 * AttributeChoice. The boxes belong to m_boxes, and this class only places them in two groups.
 * AttributeChecks::MembersOf gives the helper access to the int members, and the exchange and both
 * conversions go through it, so all three use the same pairing of boxes and members.
 */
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
    : CAddattributes({"addattributes", "Add files to the database according to their attributes.",
                      "addattributes.html", 531, "", "add", true},
                     1136, AttributeChecks::Stops::Everywhere, parent) {}

CAddattributes::CAddattributes(const DialogFace& face, int anyId, AttributeChecks::Stops stops,
                               QWidget* parent)
    : CriteriaDialog(face, parent), m_boxes(this, anyId, stops) {
    auto* fat = new QGroupBox("FAT32 and NT File Systems", this);
    auto* fatGrid = new QGridLayout(fat);
    // The row returned is where "Any" goes, so it follows the pairs even if the list grows.
    const int anyRow =
        m_boxes.addPairs(fatGrid, 0, {Box::ReadOnly, Box::Hidden, Box::System, Box::Archive});
    fatGrid->addWidget(m_boxes.box(Box::Any), anyRow, 0);

    auto* nt = new QGroupBox("NT File System only", this);
    auto* ntGrid = new QGridLayout(nt);
    m_boxes.addPairs(ntGrid, 0, {Box::Compressed, Box::Encrypted});
    // The columns of both boxes line up.
    for (QGridLayout* grid : {fatGrid, ntGrid})
        grid->setColumnMinimumWidth(0, 150);

    auto* boxNote = new QLabel(note(AttributeChecks::kNoBoxNote), this);

    body()->addWidget(fat);
    body()->addWidget(nt);
    body()->addWidget(boxNote);
    QLineEdit* location = addWalkedLocation(0);
    setFirstFocus(fieldOrOk(location));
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

// The attributes are written to the members through MembersOf; the boxes change only when
// exchangeOwn runs.
void CAddattributes::setCriteria(const filecontents::AddCriteria& criteria) {
    takeShared(criteria);
    AttributeChecks::Take(criteria.attributes, AttributeChecks::MembersOf(*this));
}
