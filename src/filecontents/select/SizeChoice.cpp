/*
 * Creates the controls for a size test, lays them out and carries their values to and from
 * criteria. A button's id from 0 to 3 is at once its index in kTestTexts, its grid row and the
 * number cast to SizeTest, so all of these must keep the same order. The constructor makes the
 * widgets as children of the owner, and makeGroup then places them.
 */
#include "filecontents/select/SizeChoice.h"

#include "filecontents/select/CriteriaDialog.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {
constexpr int kFirstRadioId = 5075;
const char* const kTestTexts[] = {"Larger than", "Smaller than", "Equal to", "Between"};
} // namespace

SizeChoice::SizeChoice(QWidget* owner, int secondFieldId)
    : m_owner(owner), m_group(new QButtonGroup(owner)), m_first(new QLineEdit(owner)),
      m_second(new QLineEdit(owner)), m_and(new QLabel("And", owner)),
      m_secondBytes(new QLabel("Bytes", owner)) {
    for (int test = 0; test < 4; ++test) {
        auto* radio = new QRadioButton(kTestTexts[test], owner);
        radio->setObjectName(QString("radio%1").arg(kFirstRadioId + test));
        m_group->addButton(radio, test);
    }
    m_first->setObjectName("size1078");
    m_second->setObjectName(QString("size%1").arg(secondFieldId));
    m_and->setObjectName("and1147");
    m_secondBytes->setObjectName("bytes1146");
    for (QLineEdit* field : {m_first, m_second}) {
        MakeDigitsOnly(field);
        field->setFixedWidth(120);
    }
    // The owner is the context, so Qt drops the connection when it is destroyed. The lambda holds
    // this, so the SizeChoice must stay in place for as long as the buttons can toggle.
    QObject::connect(m_group, &QButtonGroup::idToggled, owner, [this] { syncEnabling(); });
}

// Meant to be called once: the layout takes the existing buttons and fields and makes them
// children of the new group box.
QGroupBox* SizeChoice::makeGroup(const char* title) const {
    auto* group = new QGroupBox(title, m_owner);
    group->setObjectName("sizeGroup");
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(10);
    for (int test = 0; test < 4; ++test)
        grid->addWidget(m_group->button(test), test, 0);
    grid->setColumnMinimumWidth(1, 12);
    grid->addWidget(m_first, 0, 3);
    grid->addWidget(new QLabel("Bytes", group), 0, 4);
    // Row 3 is the row of "Between", which puts the second bound beside the button that needs it.
    grid->addWidget(m_and, 3, 2, Qt::AlignRight);
    grid->addWidget(m_second, 3, 3);
    grid->addWidget(m_secondBytes, 3, 4);
    grid->setColumnStretch(5, 1);
    return group;
}

void SizeChoice::exchange(bool save, int& test, int32_t& first, int32_t& second) const {
    Exchange(save, m_first, first);
    Exchange(save, m_group, test);
    Exchange(save, m_second, second);
}

void SizeChoice::syncEnabling() const {
    // With no button checked the id is -1, which disables the second bound too. Widgets start
    // enabled, so this must run once even if no button toggles.
    const bool between = m_group->checkedId() == 3;
    for (QWidget* widget : {static_cast<QWidget*>(m_second), static_cast<QWidget*>(m_and),
                            static_cast<QWidget*>(m_secondBytes)})
        widget->setEnabled(between);
}

void SizeChoice::Fill(filecontents::AddCriteria& criteria, int test, int32_t first,
                      int32_t second) {
    criteria.sizeTest = static_cast<filecontents::SizeTest>(test);
    criteria.sizeFirst = first;
    criteria.sizeSecond = second;
}

// The inverse of Fill: values taken from criteria and filled back leave them unchanged.
void SizeChoice::Take(const filecontents::AddCriteria& criteria, int& test, int32_t& first,
                      int32_t& second) {
    test = static_cast<int>(criteria.sizeTest);
    first = criteria.sizeFirst;
    second = criteria.sizeSecond;
}
