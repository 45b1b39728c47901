/*
 * Builds the dialog that combines the size, time, extension, attribute, contents and ability
 * criteria with a location. Apart from the extension field, each criterion is a helper object that
 * owns its widgets, while the values lie in this class's public members. Data goes from widgets to
 * members in exchangeOwn and from members to AddCriteria in criteria; setCriteria fills the
 * members the other way. A new criterion therefore needs a member and a line in each of these
 * three methods.
 */
#include "filecontents/select/CAddcombo.h"

#include "filecontents/select/UpperCaseValidator.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
using Box = AttributeChecks::Box;
} // namespace

CAddcombo::CAddcombo(QWidget* parent)
    : CAddcombo({"addcombo", "   Add files.", "addcombo.html", 534,
                 "Add all files which are:", "add", true},
                "Of extension type [ e.g. EXE ]", AttributeChecks::Stops::PlainBoxes, parent) {}

// The helpers take this as parent, which works because the base class is built before the members.
// They are built in the order the header declares them, whatever the order written here.
CAddcombo::CAddcombo(const DialogFace& face, const char* extensionTitle,
                     AttributeChecks::Stops stops, QWidget* parent)
    : CriteriaDialog(face, parent), m_size(this, 1080), m_time(this, 1148),
      m_attributes(this, 1135, stops), m_contents(this),
      m_abilities(this, "The ability to communicate across a network, the internet, ",
                  "or with other applications on your system."),
      m_extension(new QLineEdit(this)) {
    m_extension->setObjectName("extension1102");
    m_extension->setMaxLength(kExtensionLimit);
    // The field is the validator's parent, so Qt deletes the validator with it.
    m_extension->setValidator(new UpperCaseValidator(m_extension));

    auto* typeGroup = new QGroupBox(extensionTitle, this);
    auto* typeLayout = new QVBoxLayout(typeGroup);
    typeLayout->addWidget(m_extension);
    // The %1 leaves room for the verb, so a dialog with another face can use the same sentence.
    typeLayout->addWidget(new QLabel(note("NOTE: Leaving this field blank will %1 any file which "
                                          "does\nnot have an extension.  Enter * for any "
                                          "extension."),
                                     typeGroup));
    // The groups share grid rows and can be stretched to a neighbour's height; this takes up the
    // spare space and keeps the contents at the top.
    typeLayout->addStretch(1);

    auto* textGroup = new QGroupBox("Containing text   [ Enter * for any ].", this);
    auto* textLayout = new QGridLayout(textGroup);
    textLayout->addWidget(m_contents.text(), 0, 0, 1, 2);
    textLayout->addWidget(m_contents.matchCase(), 1, 0);
    textLayout->addWidget(m_contents.wholeWord(), 1, 1);
    // The ids are the values of m_bTextOnly: 1 searches text files only, 0 all files. The
    // text-only button is shown first.
    textLayout->addWidget(m_contents.scope()->button(1), 2, 0, 1, 2);
    textLayout->addWidget(m_contents.scope()->button(0), 3, 0, 1, 2);
    // Row 4 is empty and exists to take the spare height.
    textLayout->setRowStretch(4, 1);

    auto* abilityGroup = new QGroupBox("Which have the follwing abilities / functionality", this);
    auto* abilityLayout = new QVBoxLayout(abilityGroup);
    abilityLayout->setSpacing(4);
    abilityLayout->addWidget(m_abilities.communicate());
    abilityLayout->addWidget(m_abilities.continuation());
    abilityLayout->addWidget(m_abilities.coreSystem());
    abilityLayout->addWidget(m_abilities.cookieIndex());
    abilityLayout->addStretch(1);

    auto* attributeGroup = new QGroupBox("With the following attributes", this);
    auto* attributeGrid = new QGridLayout(attributeGroup);
    attributeGrid->setVerticalSpacing(2);
    const int anyRow = m_attributes.addPairs(
        attributeGrid, 0,
        {Box::ReadOnly, Box::Hidden, Box::System, Box::Archive, Box::Compressed, Box::Encrypted});
    attributeGrid->addWidget(m_attributes.box(Box::Any), anyRow, 0);
    // The note sits one row below "Any" and spans three columns, so its length does not widen the
    // first one.
    attributeGrid->addWidget(new QLabel(note(AttributeChecks::kNoBoxNote), attributeGroup),
                             anyRow + 1, 0, 1, 3);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    grid->addWidget(m_size.makeGroup(face.heading), 0, 0);
    grid->addWidget(m_time.makeGroup("Which were:"), 1, 0);
    grid->addWidget(attributeGroup, 2, 0);
    grid->addWidget(typeGroup, 0, 1);
    grid->addWidget(textGroup, 1, 1);
    grid->addWidget(abilityGroup, 2, 1);
    grid->addWidget(makeLocationGroup("Which are located in", kLocationLimit, 1101), 3, 0, 1, 2);
    body()->addLayout(grid);
    // The notify boxes concern adding, so a face that does not add files goes without them.
    if (face.addsFiles)
        addNotifyChecks(true);
    setFirstFocus(m_size.firstField());
    // Sets the fields' first state before the user changes a choice. Called from a constructor,
    // this runs CAddcombo's own version even if a derived class overrides it.
    syncEnabling();
}

// A failure in the first field ends the test, so the second is not checked until the first passes.
bool CAddcombo::validateOwn() {
    return checkNumber(m_size.firstField()) && checkNumber(m_size.secondField());
}

void CAddcombo::syncEnabling() {
    m_size.syncEnabling();
    m_time.syncEnabling();
}

// The arguments go by position, and neighbours often share a type: swapping m_nTimeTest with
// m_nTimeKind, or a date with a time, would still compile. The same holds for the Fill and Take
// calls below.
void CAddcombo::exchangeOwn(bool save) {
    m_time.exchange(save, m_nTimeTest, m_nTimeKind, m_tFirstDate, m_tFirstTime, m_tSecondDate,
                    m_tSecondTime);
    m_size.exchange(save, m_nSizeTest, m_nSizeFirst, m_nSizeSecond);
    Exchange(save, m_extension, m_strExtension);
    m_attributes.exchange(save, AttributeChecks::MembersOf(*this));
    m_abilities.exchange(save, m_bCommunicate, m_bCoreSystem, m_bCookieIndex);
    m_contents.exchange(save, m_strText, m_bMatchCase, m_bWholeWord, m_bTextOnly);
}

filecontents::AddCriteria CAddcombo::criteria() const {
    filecontents::AddCriteria criteria;
    fillShared(criteria);
    SizeChoice::Fill(criteria, m_nSizeTest, m_nSizeFirst, m_nSizeSecond);
    TimeChoice::Fill(criteria, m_nTimeTest, m_nTimeKind, m_tFirstDate, m_tFirstTime, m_tSecondDate,
                     m_tSecondTime);
    // Passed on as it stands: by the note in the dialog, blank means files without an extension
    // and * means any extension.
    criteria.extension = m_strExtension;
    criteria.attributes = AttributeChecks::Choice(AttributeChecks::MembersOf(*this));
    ContentsChoice::Fill(criteria, m_strText, m_bMatchCase, m_bWholeWord, m_bTextOnly);
    AbilityChecks::Fill(criteria, m_bCommunicate, m_bCoreSystem, m_bCookieIndex);
    return criteria;
}

// Each value that criteria writes needs its counterpart here; a member left out would keep what it
// held before.
void CAddcombo::setCriteria(const filecontents::AddCriteria& criteria) {
    takeShared(criteria);
    SizeChoice::Take(criteria, m_nSizeTest, m_nSizeFirst, m_nSizeSecond);
    TimeChoice::Take(criteria, m_nTimeTest, m_nTimeKind, m_tFirstDate, m_tFirstTime, m_tSecondDate,
                     m_tSecondTime);
    m_strExtension = criteria.extension;
    AttributeChecks::Take(criteria.attributes, AttributeChecks::MembersOf(*this));
    ContentsChoice::Take(criteria, m_strText, m_bMatchCase, m_bWholeWord, m_bTextOnly);
    AbilityChecks::Take(criteria, m_bCommunicate, m_bCoreSystem, m_bCookieIndex);
}
