#include "filecontents/check/CFileanalysis.h"

#include "filecontents/check/CheckMarks.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using filecontents::AnalysisForm;
using filecontents::AnalysisRow;
using filecontents::RowMark;

namespace {

QTreeWidget* MakeList(QWidget* parent, const char* name) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return list;
}

void SetColumns(QTreeWidget* list, AnalysisForm form) {
    list->clear();
    if (form == AnalysisForm::Text) {
        list->setHeaderLabels({"Offset", "ASCII"});
        list->setColumnWidth(0, 80);
    } else {
        list->setHeaderLabels({"Offset", "Bytes [Hex]", "ASCII"});
        list->setColumnWidth(0, 80);
        list->setColumnWidth(1, 560);
    }
}

QTreeWidgetItem* RowItem(AnalysisForm form, const AnalysisRow& row) {
    QStringList texts{QString::fromStdString(row.offset)};
    if (form == AnalysisForm::Hex)
        texts << QString::fromStdString(row.hex);
    texts << QString::fromLatin1(row.ascii.data(), static_cast<int>(row.ascii.size()));
    return new QTreeWidgetItem(texts);
}

QIcon MarkIcon(RowMark mark) {
    switch (mark) {
    case RowMark::Equal:
        return QIcon(checkmarks::MarkPixmap(checkmarks::Mark::Tick, 16));
    case RowMark::Different:
        return QIcon(checkmarks::MarkPixmap(checkmarks::Mark::Cross, 16));
    case RowMark::NotBackedUp:
        break;
    }
    return QIcon(checkmarks::MarkPixmap(checkmarks::Mark::Warning, 16));
}

} // namespace

CFileanalysis::CFileanalysis(Inputs inputs, QWidget* parent)
    : QDialog(parent), m_inputs(std::move(inputs)) {
    setWindowTitle("File Analysis: " + QString::fromStdString(m_inputs.filePath));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(1000, 640);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Backup file:", this));
    m_listBackup = MakeList(this, "list1238");
    layout->addWidget(m_listBackup, 1);
    layout->addWidget(new QLabel("File now:", this));
    m_listFileNow = MakeList(this, "list1237");
    layout->addWidget(m_listFileNow, 1);

    auto* buttons = new QHBoxLayout;
    m_hex = new QPushButton("Hex Display", this);
    m_text = new QPushButton("Text Display", this);
    m_ok = new QPushButton("OK", this);
    auto* cancel = new QPushButton("Cancel", this);
    auto* help = new QPushButton("Help", this);
    buttons->addWidget(m_hex);
    buttons->addWidget(m_text);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    layout->addLayout(buttons);
    m_ok->setDefault(true);
    connect(m_hex, &QPushButton::clicked, this, &CFileanalysis::OnHexDisplay);
    connect(m_text, &QPushButton::clicked, this, &CFileanalysis::OnTextDisplay);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &CFileanalysis::OnStopListing);
    connect(help, &QPushButton::clicked, this, [this] {
        if (onHelp)
            onHelp();
    });
}

void CFileanalysis::list(AnalysisForm form) {
    for (QPushButton* button : {m_ok, m_hex, m_text})
        button->setEnabled(false);
    SetColumns(m_listBackup, form);
    SetColumns(m_listFileNow, form);
    // A stop is seen between rows; the dialog keeps answering while rows are read.
    const auto stop = [this] {
        QApplication::processEvents();
        return m_bStopListing != 0;
    };
    const filecontents::AnalysisListing listing =
        filecontents::AnalyseFile({m_inputs.databasePath, m_inputs.filePath, form}, m_inputs.key,
                                  m_inputs.indexIv, *m_inputs.prompter, stop, m_inputs.status);

    QList<QTreeWidgetItem*> backupItems;
    if (listing.backedUp) {
        for (const AnalysisRow& row : listing.backupRows)
            backupItems << RowItem(form, row);
    } else {
        auto* notBackedUp = new QTreeWidgetItem(QStringList{{}, "File was not backed up."});
        notBackedUp->setIcon(1, MarkIcon(RowMark::NotBackedUp));
        backupItems << notBackedUp << new QTreeWidgetItem(QStringList{})
                    << new QTreeWidgetItem(QStringList{
                           {},
                           "To enable comparison in future, change your settings with the "
                           "'Configuration' menu."});
    }
    m_listBackup->addTopLevelItems(backupItems);

    QList<QTreeWidgetItem*> nowItems;
    for (size_t i = 0; i < listing.nowRows.size(); ++i) {
        QTreeWidgetItem* item = RowItem(form, listing.nowRows[i]);
        item->setIcon(0, MarkIcon(listing.marks[i]));
        nowItems << item;
    }
    if (!listing.nowError.empty())
        nowItems << new QTreeWidgetItem(QStringList{{}, QString::fromStdString(listing.nowError)});
    m_listFileNow->addTopLevelItems(nowItems);

    m_bStopListing = 0;
    for (QPushButton* button : {m_ok, m_hex, m_text})
        button->setEnabled(true);
}
