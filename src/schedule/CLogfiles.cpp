/*
 * Lays out the log viewer and carries out its buttons. The keptLog flag picks the title, the text
 * handed to the rows and the wording of both radios, while imported greys the radios out. OK turns
 * the radio choice into m_nLogAction before the dialog closes. Export works from the stored path,
 * not from the rows on display, and both Export and Help go through the callbacks in Services.
 */
#include "schedule/CLogfiles.h"

#include "platform/FileError.h"
#include "schedule/LogDocument.h"
#include "schedule/LogFiles.h"
#include "schedule/QtLogRows.h"
#include "ui/FailureText.h"
#include "ui/Prompter.h"
#include "windows/BannerStrip.h"
#include "windows/LazyRowsView.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
constexpr int kColumnWidth = 1024;
} // namespace

CLogfiles::CLogfiles(const schedule::LogDocument& log, const schedule::LogViewerShown& shown,
                     bool invertedColours, Services services, QWidget* parent)
    : QDialog(parent), m_storedPath(shown.storedPath), m_services(std::move(services)) {
    setObjectName(QStringLiteral("logfiles"));
    setWindowTitle(shown.keptLog ? QStringLiteral("Scheduled Checking Log.")
                                 : QStringLiteral("Scheduled Checking Summary."));

    m_list = new LazyRowsView(this);
    m_list->setObjectName(QStringLiteral("list1251"));
    m_rows = new QtLogRows(
        log, shown.keptLog ? QStringLiteral("     Log file.") : QStringLiteral("     Summary."),
        this);
    // The model goes in before the header is touched: without it the header has no section 0, and
    // the resize would do nothing.
    m_list->setModel(m_rows);
    // A stretched last section follows the width of the view, which would override the fixed width
    // when column 0 is the last.
    m_list->header()->setStretchLastSection(false);
    m_list->header()->resizeSection(0, kColumnWidth);
    // Base and Text change as a pair, so the lines stay readable either way: white on black when
    // inverted, black on white otherwise.
    QPalette colours = m_list->palette();
    colours.setColor(QPalette::Base, invertedColours ? Qt::black : Qt::white);
    colours.setColor(QPalette::Text, invertedColours ? Qt::white : Qt::black);
    m_list->setPalette(colours);
    m_list->viewport()->setAutoFillBackground(true);

    m_append = new QRadioButton(shown.keptLog ? QStringLiteral("Leave unchanged.")
                                              : QStringLiteral("Append to log file."));
    m_append->setObjectName(QStringLiteral("radio1248"));
    m_overwrite = new QRadioButton(shown.keptLog ? QStringLiteral("Delete log file.")
                                                 : QStringLiteral("Overwrite exsisting log file."));
    m_overwrite->setObjectName(QStringLiteral("radio1249"));
    auto* choices = new QButtonGroup(this);
    choices->addButton(m_append, 0);
    choices->addButton(m_overwrite, 1);
    // Preselecting the first radio makes 0 the result of an untouched OK, and the only possible
    // one for an imported log, whose radios are disabled.
    m_append->setChecked(true);
    // What becomes of the log does not arise for a file the user chose.
    m_append->setEnabled(!shown.imported);
    m_overwrite->setEnabled(!shown.imported);

    auto* exportButton = new QPushButton(QStringLiteral("Export"));
    exportButton->setObjectName(QStringLiteral("button1313"));
    // A push button in a QDialog is auto-default unless told otherwise; turning that off here and
    // on Help keeps Enter on OK when one of them has the focus.
    exportButton->setAutoDefault(false);
    auto* helpButton = new QPushButton(QStringLiteral("Help"));
    helpButton->setObjectName(QStringLiteral("button1193"));
    helpButton->setAutoDefault(false);
    auto* okButton = new QPushButton(QStringLiteral("OK"));
    okButton->setObjectName(QStringLiteral("button1"));
    okButton->setDefault(true);
    connect(exportButton, &QPushButton::clicked, this, &CLogfiles::OnExport);
    connect(helpButton, &QPushButton::clicked, this, &CLogfiles::OnHelp);
    connect(okButton, &QPushButton::clicked, this, &CLogfiles::accept);

    auto* row = new QHBoxLayout;
    row->addWidget(m_append);
    row->addWidget(m_overwrite);
    row->addStretch(1);
    row->addWidget(exportButton);
    row->addWidget(helpButton);
    row->addWidget(okButton);
    auto* column = new QVBoxLayout;
    column->addWidget(m_list, 1);
    column->addLayout(row);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(column, 1);
    layout->addWidget(new BannerStrip);
    resize(900, 560);
}

void CLogfiles::accept() {
    // Read before the base class closes the dialog, so the caller finds it set when the dialog
    // returns. 1 stands for the second radio under either wording: delete for a kept log,
    // overwrite for a summary.
    m_nLogAction = m_overwrite->isChecked() ? 1 : 0;
    QDialog::accept();
}

void CLogfiles::OnExport() {
    if (!m_services.chooseExportPath)
        return;
    const std::optional<std::string> target = m_services.chooseExportPath(this);
    if (!target)
        return;
    // A file failure is caught here, so the viewer stays open and the user can export again to
    // another place.
    try {
        schedule::ExportLog(m_storedPath, *target);
    } catch (const platform::FileError& error) {
        if (m_services.prompter)
            m_services.prompter->error(ui::CouldntText("export", error.path(), error.causeName()));
    }
}

void CLogfiles::OnHelp() {
    if (m_services.openHelp)
        m_services.openHelp(this);
}
