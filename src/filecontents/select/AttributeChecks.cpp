/*
 * Builds the thirteen attribute boxes, lays out the exact and plus boxes in pairs, and converts
 * their states. The enum Box is the shared index: the text table, the widgets, the member pointers
 * and the criteria fields all follow its order. exchange links widgets and ints, while Choice and
 * Take convert between ints and an AttributeChoice without touching a widget.
 */
#include "filecontents/select/AttributeChecks.h"

#include "filecontents/select/CriteriaDialog.h"

#include <QCheckBox>
#include <QGridLayout>

namespace {

struct BoxText {
    int id;
    const char* text;
};

// Row i belongs to the box with value i in Box, so the two must be reordered together. The 0 for
// "Any " is never used, as the constructor puts anyId there.
constexpr BoxText kBoxes[AttributeChecks::BoxCount] = {
    {1126, "Hidden."},
    {1125, "Archive."},
    {1124, "Read-only."},
    {1127, "System."},
    {1129, "Archive plus any others."},
    {1130, "Hidden plus any others."},
    {1128, "Read-only plus any others."},
    {1131, "System plus any others."},
    {0, "Any "},
    {1291, "Compressed"},
    {1289, "Compressed plus any others."},
    {1288, "Encrypted"},
    {1290, "Encrypted plus any others."},
};

bool HasStop(int box, AttributeChecks::Stops stops) {
    if (box > AttributeChecks::SystemPlus)
        return true; // the second set reads the same in every dialog
    switch (stops) {
    case AttributeChecks::Stops::Everywhere:
        return true;
    case AttributeChecks::Stops::PlainBoxes:
        // Box values 0 to 3 are the plain boxes and 4 to 7 their plus forms, so this comparison
        // depends on the enum's order.
        return box < AttributeChecks::ArchivePlus;
    case AttributeChecks::Stops::Nowhere:
        break;
    }
    return false;
}

// The fields of a choice in the order of the boxes.
std::array<bool filecontents::AttributeChoice::*, AttributeChecks::BoxCount> ChoiceFields() {
    using C = filecontents::AttributeChoice;
    // The order differs from the declaration order in AttributeChoice. All fields are bool, so the
    // compiler would not notice two swapped entries.
    return {&C::hidden,         &C::archive,      &C::readOnly,     &C::system, &C::archivePlus,
            &C::hiddenPlus,     &C::readOnlyPlus, &C::systemPlus,   &C::any,    &C::compressed,
            &C::compressedPlus, &C::encrypted,    &C::encryptedPlus};
}

} // namespace

AttributeChecks::AttributeChecks(QWidget* owner, int anyId, Stops stops) {
    for (int i = 0; i < BoxCount; ++i) {
        QString text = kBoxes[i].text;
        if (!HasStop(i, stops) && text.endsWith('.'))
            text.chop(1);
        m_boxes[i] = new QCheckBox(text, owner);
        // The name carries the control number: Hidden becomes "check1126".
        m_boxes[i]->setObjectName(QString("check%1").arg(i == Any ? anyId : kBoxes[i].id));
    }
}

int AttributeChecks::addPairs(QGridLayout* grid, int firstRow,
                              std::initializer_list<Box> attributes) const {
    const auto plusOf = [](Box exact) {
        switch (exact) {
        case Hidden:
            return HiddenPlus;
        case Archive:
            return ArchivePlus;
        case ReadOnly:
            return ReadOnlyPlus;
        case System:
            return SystemPlus;
        case Compressed:
            return CompressedPlus;
        // Stands for Encrypted, but takes every other value as well, so pass only exact boxes to
        // addPairs.
        default:
            return EncryptedPlus;
        }
    };
    grid->setHorizontalSpacing(24);
    int row = firstRow;
    for (const Box exact : attributes) {
        grid->addWidget(m_boxes[exact], row, 0);
        grid->addWidget(m_boxes[plusOf(exact)], row, 1);
        ++row;
    }
    // The empty third column takes the spare width, which keeps both box columns together at the
    // left.
    grid->setColumnStretch(2, 1);
    return row;
}

void AttributeChecks::exchange(bool save, const Members& members) const {
    // Every pointer in members is dereferenced, so all thirteen must be set.
    for (int i = 0; i < BoxCount; ++i)
        Exchange(save, m_boxes[i], *members[i]);
}

filecontents::AttributeChoice AttributeChecks::Choice(const ConstMembers& members) {
    filecontents::AttributeChoice choice;
    const auto fields = ChoiceFields();
    for (int i = 0; i < BoxCount; ++i)
        choice.*fields[i] = *members[i] != 0;
    return choice;
}

void AttributeChecks::Take(const filecontents::AttributeChoice& choice, const Members& members) {
    const auto fields = ChoiceFields();
    // Writes all thirteen members, 0 for unticked fields too, so no earlier value survives.
    for (int i = 0; i < BoxCount; ++i)
        *members[i] = choice.*fields[i] ? 1 : 0;
}
