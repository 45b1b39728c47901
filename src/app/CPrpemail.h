#pragma once

#include "app/ConfigurationPage.h"

#include <vector>

class QButtonGroup;
class QCheckBox;
class QLineEdit;

// The Email page: mail after scheduled checks, what it carries, where it goes and how long the
// program waits for the mail program.
class CPrpemail : public ConfigurationPage {
    Q_OBJECT

public:
    explicit CPrpemail(database::ConfigurationValues& values, QWidget* parent = nullptr);

    void showValues() override;
    bool takeValues(ui::Prompter& prompter) override;

    void OnEmailNotification();

    QCheckBox* m_notification; // 1314
    QButtonGroup* m_when;      // 1315 = 0, 1204 = 1
    QButtonGroup* m_form;      // 1316 = 0, 1206 = 1
    QLineEdit* m_recipient;    // 1317
    QLineEdit* m_timeout;      // 1320

private:
    // The controls that follow 1314.
    std::vector<QWidget*> m_dependents;
};
