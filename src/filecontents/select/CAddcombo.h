#pragma once

#include "filecontents/select/AbilityChecks.h"
#include "filecontents/select/AttributeChecks.h"
#include "filecontents/select/ContentsChoice.h"
#include "filecontents/select/CriteriaDialog.h"
#include "filecontents/select/SizeChoice.h"
#include "filecontents/select/TimeChoice.h"

#include <QDateTime>

// "Combination": the files below a folder that pass every criterion at once: size, time,
// extension, attributes, contents and abilities.
class CAddcombo : public CriteriaDialog {
    Q_OBJECT

public:
    explicit CAddcombo(QWidget* parent = nullptr);

    filecontents::AddCriteria criteria() const override;
    void setCriteria(const filecontents::AddCriteria& criteria) override;

    QDateTime m_tFirstDate = TimeChoice::StartValue();
    QDateTime m_tFirstTime = TimeChoice::StartValue();
    int m_nTimeTest = -1;
    int m_nTimeKind = -1;
    int32_t m_nSizeFirst = 0;
    int m_nSizeTest = -1;
    std::string m_strExtension;
    int m_bHidden = 0;
    int m_bArchive = 0;
    int m_bArchivePlus = 0;
    int m_bHiddenPlus = 0;
    int m_bReadOnly = 0;
    int m_bReadOnlyPlus = 0;
    int m_bSystem = 0;
    int m_bSystemPlus = 0;
    int m_bAnyAttributes = 0;
    int32_t m_nSizeSecond = 0;
    QDateTime m_tSecondDate = TimeChoice::StartValue();
    QDateTime m_tSecondTime = TimeChoice::StartValue();
    int m_bCoreSystem = 0;
    int m_bCommunicate = 0;
    std::string m_strText;
    int m_bTextOnly = 1;
    int m_bMatchCase = 0;
    int m_bWholeWord = 0;
    int m_bCookieIndex = 0;
    int m_bCompressed = 0;
    int m_bCompressedPlus = 0;
    int m_bEncrypted = 0;
    int m_bEncryptedPlus = 0;

    static constexpr int kLocationLimit = 260;
    static constexpr int kExtensionLimit = 260;

protected:
    // The layout under another face; the face's heading titles the size's group. extensionTitle
    // titles the extension's group; stops: which attribute boxes of the first set end in a full
    // stop.
    CAddcombo(const DialogFace& face, const char* extensionTitle, AttributeChecks::Stops stops,
              QWidget* parent);

    void exchangeOwn(bool save) override;
    bool validateOwn() override;
    void syncEnabling() override;

private:
    SizeChoice m_size;
    TimeChoice m_time;
    AttributeChecks m_attributes;
    ContentsChoice m_contents;
    AbilityChecks m_abilities;
    QLineEdit* m_extension;
};
