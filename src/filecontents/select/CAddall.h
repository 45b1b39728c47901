#pragma once

#include "filecontents/select/CriteriaDialog.h"

// "All Files": every file of the system into an empty database, with the backup choice for this
// run. It has no location and does not ask about listed files.
class CAddall : public CriteriaDialog {
    Q_OBJECT

public:
    explicit CAddall(QWidget* parent = nullptr);

    filecontents::AddCriteria criteria() const override;
    void setCriteria(const filecontents::AddCriteria& criteria) override;

    // -1 none chosen, 0 no backups, 1 backups, 2 encrypted backups.
    int m_nBackupMode = -1;

protected:
    // The texts a dialog with this body words its own way.
    struct Texts {
        const char* title;
        const char* helpTopic;
        const char* objectName;
        const char* caption;
        const char* radios[3]; // no backups, backups, encrypted backups
        // "Notify if files cannot be added.", where adding a file that cannot be added asks.
        bool offersNotify = true;
    };
    CAddall(const Texts& texts, QWidget* parent);

    void exchangeOwn(bool save) override;

private:
    QButtonGroup* m_backup;
};
