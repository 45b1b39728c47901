#pragma once

#include "app/ConfigurationPage.h"

class QLineEdit;

// The Page Size page: how many rows one page of a database list or report shows.
class CPrpPagesz : public ConfigurationPage {
    Q_OBJECT

public:
    explicit CPrpPagesz(database::ConfigurationValues& values, QWidget* parent = nullptr);

    void showValues() override;
    bool takeValues(ui::Prompter& prompter) override;

    QLineEdit* m_rows; // 1093
};
