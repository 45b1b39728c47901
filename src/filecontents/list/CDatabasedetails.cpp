/*
 * Builds a dialog that shows ready-made texts about a database and computes none of them itself.
 * The constructor lays out a grid of labels beside an icon, with an OK button below and a banner
 * at the left. Each value label is named after its control number, and shownText finds it again by
 * that name.
 */
#include "filecontents/list/CDatabasedetails.h"

#include "windows/BannerStrip.h"
#include "windows/PathLabel.h"
#include "windows/Pictures.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kDatabaseIcon = 128;

} // namespace

CDatabasedetails::CDatabasedetails(const filecontents::DatabaseDetailsTexts& texts, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle("Database Details.");
    setObjectName("databasedetails");

    auto* grid = new QGridLayout;
    int row = 0;
    QList<QLabel*> pathLines;
    // Only the path is split into lines; every other value is shown whole.
    const auto addRow = [&](const QString& label, int id, const std::string& text, bool path) {
        const QString shown = QString::fromStdString(text);
        QLabel* value = path ? WholePathLineLabel(shown, *this) : WholeTextLabel(shown);
        value->setObjectName(QString("text%1").arg(id));
        if (path)
            pathLines.append(value);
        if (!label.isEmpty())
            grid->addWidget(new QLabel(label), row, 0, Qt::AlignTop);
        grid->addWidget(value, row++, 1);
    };
    addRow("Database:", 1177, texts.pathLines[0], true);
    // An empty caption leaves the first column blank, so this line and the next read as a
    // continuation of the path above.
    addRow({}, 1178, texts.pathLines[1], true);
    addRow({}, 1179, texts.pathLines[2], true);
    addRow("Created:", 1223, texts.created, false);
    addRow("Modified: ", 1224, texts.modified, false);
    addRow("Last checked:", 1225, texts.lastChecked, false);
    addRow("Number of files listed: ", 1226, texts.fileCount, false);
    addRow("Total size of files listed:", 124, texts.totalSize, false);
    addRow("Digest value:", 1227, texts.digestValue, false);
    grid->setColumnStretch(1, 1);

    auto* icon = new QLabel;
    icon->setObjectName("icon1200");
    icon->setPixmap(IconResource(kDatabaseIcon).pixmap(32, 32));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(grid, 1);
    auto* column = new QVBoxLayout;
    column->addLayout(top);
    column->addStretch(1);
    column->addWidget(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(new BannerStrip);
    layout->addLayout(column, 1);
    // Comes last, when the layouts and all three path labels exist.
    FitDialogToScreen(*this, pathLines);
}

QString CDatabasedetails::shownText(int controlId) const {
    const auto* label = findChild<QLabel*>(QString("text%1").arg(controlId));
    // The break marks are taken out so that the caller gets the plain text. A number without a
    // label gives an empty string.
    return label ? WithoutBreakMarks(label->text()) : QString();
}
