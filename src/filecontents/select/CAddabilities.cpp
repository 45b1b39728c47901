/*
 * Builds the dialog that picks files by ability and turns its three check boxes into search
 * criteria. The public constructor only supplies texts and numbers; the protected one does the
 * layout, so a derived dialog can reuse it. Values pass through the public int members:
 * exchangeOwn moves them between boxes and members, while criteria and setCriteria convert between
 * members and AddCriteria.
 */
#include "filecontents/select/CAddabilities.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CAddabilities::CAddabilities(QWidget* parent)
    : CAddabilities({"addabilities", "Add files according to their abilities / functionality.",
                     "addabilities.html", 533,
                     "Add files which have the following abilities / functionality:", "add", true},
                    parent) {}

CAddabilities::CAddabilities(const DialogFace& face, QWidget* parent)
    : CriteriaDialog(face, parent),
      m_abilities(this, "The ability to communicate across a network, the internet, or with other",
                  "applications on your system.") {
    auto* group = new QGroupBox(heading(), this);
    auto* layout = new QVBoxLayout(group);
    layout->setSpacing(4);
    // Adding a box to this layout also makes the group its Qt parent in place of the dialog.
    layout->addWidget(m_abilities.communicate());
    layout->addWidget(m_abilities.continuation());
    layout->addSpacing(6);
    layout->addWidget(m_abilities.coreSystem());
    layout->addSpacing(6);
    layout->addWidget(m_abilities.cookieIndex());

    body()->addWidget(group);
    QLineEdit* location = addWalkedLocation(0);
    setFirstFocus(fieldOrOk(location));
}

void CAddabilities::exchangeOwn(bool save) {
    m_abilities.exchange(save, m_bCommunicate, m_bCoreSystem, m_bCookieIndex);
}

filecontents::AddCriteria CAddabilities::criteria() const {
    filecontents::AddCriteria criteria;
    fillShared(criteria);
    AbilityChecks::Fill(criteria, m_bCommunicate, m_bCoreSystem, m_bCookieIndex);
    return criteria;
}

// The abilities reach only the members here; the boxes follow when exchangeOwn runs.
void CAddabilities::setCriteria(const filecontents::AddCriteria& criteria) {
    takeShared(criteria);
    AbilityChecks::Take(criteria, m_bCommunicate, m_bCoreSystem, m_bCookieIndex);
}
