/*
 * Edits a single number, the count of files on one database page. The constructor shows the value
 * held, and takeValues() accepts the field only if TakeNumber() returns a number for it.
 */
#include "app/CPrpPagesz.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

CPrpPagesz::CPrpPagesz(database::ConfigurationValues& values, QWidget* parent)
    : ConfigurationPage(values, "configpagesize.html", parent) {
    auto* group = new QGroupBox(QStringLiteral("Page Size"));
    auto* row = new QHBoxLayout(group);
    m_rows = DigitsField("rowsPerPage", 80);
    row->addWidget(new QLabel(QStringLiteral("Limit each page of the database to:  ")));
    row->addWidget(m_rows);
    row->addWidget(new QLabel(QStringLiteral("files.")));
    row->addStretch(1);
    body()->addWidget(group);
    showValues();
}

void CPrpPagesz::showValues() {
    ShowNumber(m_rows, m_values.rowsPerPage);
}

bool CPrpPagesz::takeValues(ui::Prompter& prompter) {
    // Without a number the old rowsPerPage stays, and the false returned below tells the caller
    // that the page was refused.
    const std::optional<int64_t> rows = TakeNumber(m_rows, database::kRowsPerPageEntry, prompter);
    if (rows)
        m_values.rowsPerPage = *rows;
    return rows.has_value();
}
