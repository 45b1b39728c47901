#pragma once

#include "filecontents/select/CriteriaDialog.h"
#include "filecontents/select/TimeChoice.h"

#include <QDateTime>

// "According to Time": the files below a folder created or modified before, after, at or between
// chosen moments.
class CAddtime : public CriteriaDialog {
    Q_OBJECT

public:
    explicit CAddtime(QWidget* parent = nullptr);

    filecontents::AddCriteria criteria() const override;
    void setCriteria(const filecontents::AddCriteria& criteria) override;

    int m_nTimeTest = -1; // 0 Before, 1 After, 2 At, 3 Between
    int m_nTimeKind = -1; // 0 Created, 1 Modified
    QDateTime m_tFirstDate = TimeChoice::StartValue();
    QDateTime m_tFirstTime = TimeChoice::StartValue();
    QDateTime m_tSecondDate = TimeChoice::StartValue();
    QDateTime m_tSecondTime = TimeChoice::StartValue();

    static constexpr int kLocationLimit = 260;

protected:
    // The layout under another face.
    CAddtime(const DialogFace& face, QWidget* parent);

    void exchangeOwn(bool save) override;
    void syncEnabling() override { m_time.syncEnabling(); }

private:
    TimeChoice m_time;
};
