#pragma once

#include "filecontents/select/CriteriaDialog.h"

// "According to Location": every file below one folder, or on every file system for "*".
//
//     CAddlocation dlg(parent);
//     if (dlg.exec() == QDialog::Accepted)
//         criteria = dlg.criteria();
class CAddlocation : public CriteriaDialog {
    Q_OBJECT

public:
    explicit CAddlocation(QWidget* parent = nullptr);

    filecontents::AddCriteria criteria() const override;
    void setCriteria(const filecontents::AddCriteria& criteria) override;

    static constexpr int kLocationLimit = 260;

protected:
    // The layout under another face, with the location field's control number; the face's
    // heading titles the location's group.
    CAddlocation(const DialogFace& face, int locationId, QWidget* parent);

    void exchangeOwn(bool) override {}
};
