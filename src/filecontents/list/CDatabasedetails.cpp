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
}

CDatabasedetails::CDatabasedetails(const filecontents::DatabaseDetailsTexts& texts, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle("Database Details.");
    setObjectName("databasedetails");

    auto* grid = new QGridLayout;
    int row = 0;
    const auto addRow = [&](const QString& label, int id, const std::string& text) {
        auto* value = new PathLabel(QString::fromStdString(text));
        value->setObjectName(QString("text%1").arg(id));
        if (!label.isEmpty())
            grid->addWidget(new QLabel(label), row, 0, Qt::AlignTop);
        grid->addWidget(value, row++, 1);
    };
    addRow("Database:", 1177, texts.pathLines[0]);
    addRow({}, 1178, texts.pathLines[1]);
    addRow({}, 1179, texts.pathLines[2]);
    addRow("Created:", 1223, texts.created);
    addRow("Modified: ", 1224, texts.modified);
    addRow("Last checked:", 1225, texts.lastChecked);
    addRow("Number of files listed: ", 1226, texts.fileCount);
    addRow("Total size of files listed:", 124, texts.totalSize);
    addRow("Digest value:", 1227, texts.digestValue);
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
}

QString CDatabasedetails::shownText(int controlId) const {
    const auto* label = findChild<PathLabel*>(QString("text%1").arg(controlId));
    return label ? label->fullText() : QString();
}
