#pragma once

#include "filecontents/select/CriteriaDialog.h"

// "According to Type": the files of one extension below a folder.
class CAddtype : public CriteriaDialog {
    Q_OBJECT

public:
    explicit CAddtype(QWidget* parent = nullptr);

    filecontents::AddCriteria criteria() const override;
    void setCriteria(const filecontents::AddCriteria& criteria) override;

    std::string m_strExtension;

    static constexpr int kLocationLimit = 260;
    static constexpr int kExtensionLimit = 30;

protected:
    // The layout under another face, with the extension field's control number and limit.
    CAddtype(const DialogFace& face, int extensionId, int extensionLimit, QWidget* parent);

    void exchangeOwn(bool save) override;

private:
    QLineEdit* m_extension;
};
