/*
 * Builds the dialog page that picks files by extension, with the wording, field number and length
 * limit given by the constructor's arguments. The extension passes as plain text from the field to
 * m_strExtension in exchangeOwn, and from there into the criteria; blank and * travel like any
 * other text and get no special treatment here.
 */
#include "filecontents/select/CAddtype.h"

#include "filecontents/select/UpperCaseValidator.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CAddtype::CAddtype(QWidget* parent)
    : CAddtype({"addtype", "   Add files of a specific type to the database", "addtype.html", 529,
                "Add to the database all files of extension type: [e.g. EXE]", "add", true},
               1107, kExtensionLimit, parent) {}

CAddtype::CAddtype(const DialogFace& face, int extensionId, int extensionLimit, QWidget* parent)
    : CriteriaDialog(face, parent), m_extension(new QLineEdit(this)) {
    m_extension->setObjectName(QString("extension%1").arg(extensionId));
    m_extension->setMaxLength(extensionLimit);
    // The validator has the field as its parent, so Qt deletes the two together.
    m_extension->setValidator(new UpperCaseValidator(m_extension));
    m_extension->setFixedWidth(160);

    auto* typeGroup = new QGroupBox(heading());
    auto* typeLayout = new QVBoxLayout(typeGroup);
    typeLayout->addWidget(m_extension);
    // The %1 takes the face's verb, so under the "add" face the note reads "will add any file".
    typeLayout->addWidget(new QLabel(note("NOTE: Leaving this field blank will %1 any file which "
                                          "does not have\nan extension.  Enter * for any "
                                          "extension.")));

    body()->addWidget(typeGroup);
    addWalkedLocation(kLocationLimit);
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
