#include "filecontents/select/CAddtype.h"

#include "filecontents/select/UpperCaseValidator.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CAddtype::CAddtype(QWidget* parent)
    : CriteriaDialog("   Add files of a specific type to the database", "addtype.html", 529,
                     parent),
      m_extension(new QLineEdit(this)) {
    setObjectName("addtype");
    m_extension->setObjectName("extension1107");
    m_extension->setMaxLength(kExtensionLimit);
    m_extension->setValidator(new UpperCaseValidator(m_extension));
    m_extension->setFixedWidth(160);

    auto* typeGroup = new QGroupBox("Add to the database all files of extension type: [e.g. EXE]");
    auto* typeLayout = new QVBoxLayout(typeGroup);
    typeLayout->addWidget(m_extension);
    auto* note = new QLabel("NOTE: Leaving this field blank will add any file which does not have\n"
                            "an extension.  Enter * for any extension.");
    typeLayout->addWidget(note);

    body()->addWidget(typeGroup);
    body()->addWidget(makeLocationGroup("Which are located in:", kLocationLimit, 1105));
    addNotifyChecks(true);
    setFirstFocus(m_extension);
}

void CAddtype::exchangeOwn(bool save) {
    Exchange(save, m_extension, m_strExtension);
}

filecontents::AddCriteria CAddtype::criteria() const {
    filecontents::AddCriteria criteria;
    fillShared(criteria);
    criteria.extension = m_strExtension;
    return criteria;
}

void CAddtype::setCriteria(const filecontents::AddCriteria& criteria) {
    takeShared(criteria);
    m_strExtension = criteria.extension;
}
