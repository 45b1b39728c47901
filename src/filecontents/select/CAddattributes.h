#pragma once

#include "filecontents/select/AttributeChecks.h"
#include "filecontents/select/CriteriaDialog.h"

// "According to Attributes": the files below a folder whose attributes match the boxes ticked.
class CAddattributes : public CriteriaDialog {
    Q_OBJECT

public:
    explicit CAddattributes(QWidget* parent = nullptr);

    filecontents::AddCriteria criteria() const override;
    void setCriteria(const filecontents::AddCriteria& criteria) override;

    int m_bHidden = 0;
    int m_bArchive = 0;
    int m_bReadOnly = 0;
    int m_bSystem = 0;
    int m_bArchivePlus = 0;
    int m_bHiddenPlus = 0;
    int m_bReadOnlyPlus = 0;
    int m_bSystemPlus = 0;
    int m_bAnyAttributes = 0;
    int m_bCompressed = 0;
    int m_bCompressedPlus = 0;
    int m_bEncrypted = 0;
    int m_bEncryptedPlus = 0;

protected:
    // The layout under another face; anyId: the control number of "Any "; stops: which of the
    // first set's boxes end in a full stop.
    CAddattributes(const DialogFace& face, int anyId, AttributeChecks::Stops stops,
                   QWidget* parent);

    void exchangeOwn(bool save) override;

private:
    AttributeChecks m_boxes;
};
