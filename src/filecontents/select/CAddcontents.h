#pragma once

#include "filecontents/select/ContentsChoice.h"
#include "filecontents/select/CriteriaDialog.h"

// "According to Contents": the files below a folder that contain a typed text.
class CAddcontents : public CriteriaDialog {
    Q_OBJECT

public:
    explicit CAddcontents(QWidget* parent = nullptr);

    filecontents::AddCriteria criteria() const override;
    void setCriteria(const filecontents::AddCriteria& criteria) override;

    int m_bMatchCase = 0;
    std::string m_strText;
    int m_bTextOnly = 1; // 1 "Search files which only contain text.", 0 "Search all files."
    int m_bWholeWord = 0;

protected:
    // The layout under another face; the face's heading titles the text's group.
    CAddcontents(const DialogFace& face, QWidget* parent);

    void exchangeOwn(bool save) override;

private:
    ContentsChoice m_contents;
};
