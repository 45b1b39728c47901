#pragma once

#include "filecontents/select/CriteriaDialog.h"
#include "filecontents/select/SizeChoice.h"

// "According to Size": the files below a folder larger than, smaller than, equal to or between
// given numbers of bytes.
class CAddsize : public CriteriaDialog {
    Q_OBJECT

public:
    explicit CAddsize(QWidget* parent = nullptr);

    filecontents::AddCriteria criteria() const override;
    void setCriteria(const filecontents::AddCriteria& criteria) override;

    int32_t m_nSizeFirst = 0;
    int m_nSizeTest = -1; // 0 Larger than, 1 Smaller than, 2 Equal to, 3 Between
    int32_t m_nSizeSecond = 0;

    static constexpr int kLocationLimit = 260;

protected:
    // The layout under another face; secondFieldId: the second size's control number.
    CAddsize(const DialogFace& face, int secondFieldId, QWidget* parent);

    void exchangeOwn(bool save) override;
    bool validateOwn() override;
    void syncEnabling() override { m_size.syncEnabling(); }

private:
    SizeChoice m_size;
};
