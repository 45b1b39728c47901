/*
 * Creates three check boxes and the label that carries on the first one's text, and moves their
 * states between widgets, a dialog's int members and AddCriteria. The widgets are children of
 * owner, which deletes them, but the caller still has to place them in a layout. exchange links
 * boxes and ints, while Fill and Take convert between ints and criteria without touching a widget.
 */
#include "filecontents/select/AbilityChecks.h"

#include "filecontents/select/CriteriaDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QStyle>

AbilityChecks::AbilityChecks(QWidget* owner, const char* communicateText, const char* continuation)
    : m_communicate(new QCheckBox(communicateText, owner)),
      m_continuation(new QLabel(continuation, owner)),
      m_coreSystem(new QCheckBox("Core operating system functionality. ", owner)),
      m_cookieIndex(new QCheckBox("Cookie Index Files.", owner)) {
    m_communicate->setObjectName("check1176");
    m_coreSystem->setObjectName("check1255");
    m_cookieIndex->setObjectName("check1257");
    // The continuation lines up with the box's text rather than with the box.
    const int indent = owner->style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                       owner->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    m_continuation->setIndent(indent);
    m_continuation->setBuddy(m_communicate);
    // A fixed height keeps the label from taking spare vertical room and drifting away from its
    // box.
    m_continuation->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void AbilityChecks::exchange(bool save, int& communicate, int& coreSystem, int& cookieIndex) const {
    Exchange(save, m_communicate, communicate);
    Exchange(save, m_coreSystem, coreSystem);
    Exchange(save, m_cookieIndex, cookieIndex);
}

void AbilityChecks::Fill(filecontents::AddCriteria& criteria, int communicate, int coreSystem,
                         int cookieIndex) {
    // Any nonzero int counts as ticked, so 2 gives true and Take later returns it as 1.
    criteria.communicate = communicate != 0;
    criteria.coreSystem = coreSystem != 0;
    criteria.cookieIndex = cookieIndex != 0;
}

void AbilityChecks::Take(const filecontents::AddCriteria& criteria, int& communicate,
                         int& coreSystem, int& cookieIndex) {
    communicate = criteria.communicate ? 1 : 0;
    coreSystem = criteria.coreSystem ? 1 : 0;
    cookieIndex = criteria.cookieIndex ? 1 : 0;
}
