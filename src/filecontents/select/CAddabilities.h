#pragma once

#include "filecontents/select/AbilityChecks.h"
#include "filecontents/select/CriteriaDialog.h"

// "According to Abilities / Functionality": the files below a folder that have at least one of
// the abilities ticked.
class CAddabilities : public CriteriaDialog {
    Q_OBJECT

public:
    explicit CAddabilities(QWidget* parent = nullptr);

    filecontents::AddCriteria criteria() const override;
    void setCriteria(const filecontents::AddCriteria& criteria) override;

    int m_bCommunicate = 0;
    int m_bCoreSystem = 0;
    int m_bCookieIndex = 0;

protected:
    // The layout under another face; the face's heading titles the boxes' group.
    CAddabilities(const DialogFace& face, QWidget* parent);

    void exchangeOwn(bool save) override;

private:
    AbilityChecks m_abilities;
};
