#pragma once

#include "filecontents/check/CheckDialogBase.h"
#include "filecontents/check/CheckDialogs.h"

#include <QIcon>
#include <functional>

class QButtonGroup;

// "Changed file details.": the recorded and the current values of a changed file side by side,
// each compared pair marked, and the choice of what to do with it. OK takes the chosen button;
// Escape and the close box leave the engine's preset.
class CFilechanges : public CheckDialogBase {
    Q_OBJECT

public:
    CFilechanges(const filecontents::ChangedFileDetails& details, const QIcon& fileIcon,
                 QWidget* parent = nullptr);

    // The choice in force: the preset until OK reads the buttons.
    int m_nAction = -1;

    // Called by "Further analysis" and "Help".
    std::function<void(const std::string& path)> onFurtherAnalysis;
    std::function<void()> onHelp;

    void accept() override;
    void OnFurtherAnalysis();

private:
    void addComparedRow(int row, const QString& addedCaption, const QString& nowCaption,
                        const std::string& added, const std::string& now, int markId,
                        const QString& suffix = {});

    filecontents::ChangedFileDetails m_details;
    QButtonGroup* m_choices;
};
