/*
 * Builds the dialog page that picks files by creation or modification time and carries its choices
 * between controls, members and criteria. The base's UpdateData reaches the controls through
 * exchangeOwn, whereas criteria() and setCriteria() touch the members alone, so an edit in a
 * control shows up in criteria() only after UpdateData(true) has succeeded.
 */
#include "filecontents/select/CAddtime.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

CAddtime::CAddtime(QWidget* parent)
    : CAddtime({"addtime",
                "   Add files to the database according to their creation / modification time.",
                "addtime.html", 530, "Add all files which were:", "add", true},
               parent) {}

CAddtime::CAddtime(const DialogFace& face, QWidget* parent)
    : CriteriaDialog(face, parent), m_time(this, 1147) {
    body()->addWidget(m_time.makeGroup(face.heading));
    QLineEdit* location = addWalkedLocation(kLocationLimit);
    // A face without addsFiles gets a null location from addWalkedLocation, and the focus then
    // starts on OK.
    setFirstFocus(fieldOrOk(location));
    m_time.syncEnabling();
}

void CAddtime::exchangeOwn(bool save) {
    m_time.exchange(save, m_nTimeTest, m_nTimeKind, m_tFirstDate, m_tFirstTime, m_tSecondDate,
                    m_tSecondTime);
}

filecontents::AddCriteria CAddtime::criteria() const {
    filecontents::AddCriteria criteria;
    fillShared(criteria);
    TimeChoice::Fill(criteria, m_nTimeTest, m_nTimeKind, m_tFirstDate, m_tFirstTime, m_tSecondDate,
                     m_tSecondTime);
    return criteria;
}

void CAddtime::setCriteria(const filecontents::AddCriteria& criteria) {
    takeShared(criteria);
    TimeChoice::Take(criteria, m_nTimeTest, m_nTimeKind, m_tFirstDate, m_tFirstTime, m_tSecondDate,
                     m_tSecondTime);
}
