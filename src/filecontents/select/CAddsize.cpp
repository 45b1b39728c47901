#include "filecontents/select/CAddsize.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

CAddsize::CAddsize(QWidget* parent)
    : CriteriaDialog("   Add files of a specific size from the database.", "addsize.html", 172,
                     parent),
      m_size(this, 1079) {
    setObjectName("addsize");
    body()->addWidget(m_size.makeGroup("Add all files which are:"));
    body()->addWidget(makeLocationGroup("Which are located in:", kLocationLimit, 1105));
    addNotifyChecks(true);
    setFirstFocus(m_size.firstField());
    m_size.syncEnabling();
}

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
