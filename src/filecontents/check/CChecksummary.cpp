/*
 * Builds the whole summary dialog in its constructor: the database's name, time and total first,
 * then the counts, each judged good or not and given a matching mark and colour. The values arrive
 * as text and are compared as text. Nothing changes after construction, and OK just accepts the
 * dialog.
 */
#include "filecontents/check/CChecksummary.h"

#include "filecontents/check/CheckMarks.h"
#include "windows/Pictures.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kApplicationIcon = 128;
// The main window's own icon, where the program has no separate application icon.
constexpr int kFrameIcon = 412;

} // namespace

CChecksummary::CChecksummary(const filecontents::CheckSummary& summary, QWidget* parent)
    : CheckDialogBase(parent, "Checking Summary.") {
    QGridLayout* grid = body();
    QIcon icon = IconResource(kApplicationIcon);
    if (icon.isNull())
        icon = IconResource(kFrameIcon);
    addNameRows(0, "Database:", summary.name, icon.pixmap(32, 32));
    grid->addWidget(new QLabel("Checked:", this), 1, 1);
    grid->addWidget(new QLabel(Text(summary.checkedTime), this), 1, 2);
    grid->addWidget(new QLabel("Total number of files listed:", this), 2, 1);
    grid->addWidget(new QLabel(Text(summary.totalListed), this), 2, 2);

    using checkmarks::Mark;
    // With 12 listed, 10 checked, 2 unchecked, 9 identical and 1 changed, the rows show warning,
    // warning, tick and cross. One identical file is enough for a tick in its row. Equal counts
    // must be written alike, since "012" would not match "12". The values are references into
    // summary, so the table is only good within this constructor.
    const struct {
        const char* label;
        const std::string& value;
        bool good;
        Mark otherwise;
        QColor otherColour;
        int markId;
    } rows[] = {
        {"Files Checked:", summary.filesChecked, summary.filesChecked == summary.filesListed,
         Mark::Warning, checkmarks::kRed, 1219},
        {"Files Unchecked:", summary.filesUnchecked, summary.filesUnchecked == "0", Mark::Warning,
         checkmarks::kYellow, 1224},
        {"Files Identical:", summary.filesIdentical, summary.filesIdentical != "0", Mark::Cross,
         checkmarks::kRed, 1220},
        {"Files Changed:", summary.filesChanged, summary.filesChanged == "0", Mark::Cross,
         checkmarks::kRed, 1221},
    };
    // Grid rows 0 to 2 are taken by the entries above.
    int row = 3;
    for (const auto& r : rows) {
        auto* mark = new QLabel(this);
        // The object name and the "good" property let a mark be found and its verdict read without
        // comparing pictures.
        mark->setObjectName(QString("mark%1").arg(r.markId));
        mark->setPixmap(checkmarks::MarkPixmap(r.good ? Mark::Tick : r.otherwise));
        mark->setProperty("good", r.good);
        grid->addWidget(mark, row, 0, Qt::AlignCenter);
        grid->addWidget(new QLabel(r.label, this), row, 1);
        auto* value = new QLabel(Text(r.value), this);
        QPalette palette = value->palette();
        palette.setColor(QPalette::WindowText, r.good ? checkmarks::kBlue : r.otherColour);
        value->setPalette(palette);
        grid->addWidget(value, row, 2);
        ++row;
    }
    // Spare width goes to the values, which keeps the marks and labels close together.
    grid->setColumnStretch(2, 1);

    auto* ok = new QPushButton("OK", this);
    ok->setDefault(true);
    buttonRow()->addStretch(1);
    buttonRow()->addWidget(ok);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
