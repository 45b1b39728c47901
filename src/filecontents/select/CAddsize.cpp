/*
 * Builds the dialog that picks files by size: m_size owns the widgets, exchangeOwn ties them to
 * the test and its two numbers, and criteria and setCriteria convert those members.
 */
#include "filecontents/select/CAddsize.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

CAddsize::CAddsize(QWidget* parent)
    : CAddsize({"addsize", "   Add files of a specific size from the database.", "addsize.html",
                172, "Add all files which are:", "add", true},
               1079, parent) {}

CAddsize::CAddsize(const DialogFace& face, int secondFieldId, QWidget* parent)
    : CriteriaDialog(face, parent), m_size(this, secondFieldId) {
    body()->addWidget(m_size.makeGroup(face.heading));
    addWalkedLocation(kLocationLimit);
    setFirstFocus(m_size.firstField());
    // Matches the fields to the initial choice before the dialog is used.
    m_size.syncEnabling();
}

// Both numbers are checked here whichever size test is chosen, the second only once the first has
// passed.
bool CAddsize::validateOwn() {
    return checkNumber(m_size.firstField()) && checkNumber(m_size.secondField());
}

void CAddsize::exchangeOwn(bool save) {
    m_size.exchange(save, m_nSizeTest, m_nSizeFirst, m_nSizeSecond);
}

filecontents::AddCriteria CAddsize::criteria() const {
    filecontents::AddCriteria criteria;
    fillShared(criteria);
    SizeChoice::Fill(criteria, m_nSizeTest, m_nSizeFirst, m_nSizeSecond);
    return criteria;
}

void CAddsize::setCriteria(const filecontents::AddCriteria& criteria) {
    takeShared(criteria);
    SizeChoice::Take(criteria, m_nSizeTest, m_nSizeFirst, m_nSizeSecond);
}
