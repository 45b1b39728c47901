#pragma once

#include "app/ConfigurationPage.h"

class QCheckBox;
class QLabel;
class QLineEdit;

// The Interface page: the recent-database list, the info bars' refresh, the progress bars' look
// and the program folders' icon.
class CMru : public ConfigurationPage {
    Q_OBJECT

public:
    // themesAvailable: the themed progress bars can be chosen (always, on this system).
    CMru(database::ConfigurationValues& values, bool themesAvailable, QWidget* parent = nullptr);

    void showValues() override;
    bool takeValues(ui::Prompter& prompter) override;

    void OnRecentListOn();

    QCheckBox* m_recentListOn;       // 1158
    QLineEdit* m_recentListLength;   // 1159
    QWidget* m_recentListUpDown;     // 1167
    QLabel* m_recentListLabel;       // 1168
    QLineEdit* m_infoBarSeconds;     // 1161
    QCheckBox* m_themedProgressBars; // 1295
    QCheckBox* m_folderIcons;        // 1360
};
