#pragma once

#include "filecontents/check/CheckDialogBase.h"
#include "filecontents/check/CheckDialogs.h"

#include <QIcon>
#include <functional>

class QButtonGroup;

// "File restore from backup.": whether the changed file is deleted or moved to the Changed Files
// folder when its backup copy is put back. OK takes the chosen button; Cancel, Escape and the
// close box leave the preset (move).
class CFilerestore : public CheckDialogBase {
    Q_OBJECT

public:
    CFilerestore(const filecontents::RestoreChoice& choice, const QIcon& fileIcon,
                 QWidget* parent = nullptr);

    int m_nChangedFileAction = 1;
    std::function<void()> onHelp;

    void accept() override;

private:
    QButtonGroup* m_choices;
};
