#pragma once

#include "app/ConfigurationPage.h"

class QCheckBox;

// The Background Checking page: the start at logon and the tray icon of background checking.
class CPrpBakgrndCk : public ConfigurationPage {
    Q_OBJECT

public:
    explicit CPrpBakgrndCk(database::ConfigurationValues& values, QWidget* parent = nullptr);

    void showValues() override;
    bool takeValues(ui::Prompter& prompter) override;

    QCheckBox* m_startUp;         // 1198
    QCheckBox* m_trayProgressBar; // 1272
    QCheckBox* m_animatedIcon;    // 1297
};
