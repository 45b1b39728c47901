/*
 * Runs the dialog that deletes a database chosen from the registered ones or typed as a path. The
 * constructor builds the controls and then fills the list; OnDelete hands the path to
 * database::DeleteDatabase and fills the list again unless nothing was done. The dialog stays open
 * after a deletion, so several databases can be deleted in turn.
 */
#include "database/CDatabasesdelete.h"

#include "database/DeleteDatabase.h"
#include "session/MainFrameState.h"
#include "store/DatabaseAccess.h"
#include "windows/BannerStrip.h"
#include "windows/PathLabel.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CDatabasesdelete::CDatabasesdelete(MainFrameState& state, ui::Prompter& prompter,
                                   session::Settings& settings, QWidget* parent)
    : QDialog(parent), m_state(state), m_prompter(prompter), m_settings(settings) {
    setWindowTitle("Database Deletion. ");
    setObjectName("databasesdelete");

    m_list = new QComboBox;
    m_list->setObjectName("list1212");
    // A path that isn't in the list can be typed. NoInsert keeps Enter from adding it as an item.
    m_list->setEditable(true);
    m_list->setInsertPolicy(QComboBox::NoInsert);
    KeepPathComboNarrow(m_list);
    auto* box = new QGroupBox("Select a  Database To Be Deleted:");
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(m_list);

    auto* deleteButton = new QPushButton("Delete");
    deleteButton->setObjectName("delete1213");
    auto* helpButton = new QPushButton("Help");
    auto* cancelButton = new QPushButton("Cancel");
    connect(deleteButton, &QPushButton::clicked, this, &CDatabasesdelete::OnDelete);
    connect(helpButton, &QPushButton::clicked, this, &CDatabasesdelete::OnHelp);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(deleteButton);
    buttons->addWidget(helpButton);
    buttons->addWidget(cancelButton);

    auto* column = new QVBoxLayout;
    column->addWidget(box);
    column->addStretch(1);
    column->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(column, 1);
    layout->addWidget(new BannerStrip);
    // The list is filled last because OnInitDialog works on the combo box created above.
    OnInitDialog();
}

void CDatabasesdelete::OnInitDialog() {
    m_list->clear();
    // A complete system's components are deleted only with it.
    for (const std::string& path :
         store::ListRegisteredDatabases(StoreContextOf(m_state, m_prompter)))
        m_list->addItem(QString::fromStdString(path));
    // Qt makes the first item added to an empty combo box the current one. Clearing the index and
    // the text leaves nothing chosen, so Delete does nothing until the user picks or types a path.
    m_list->setCurrentIndex(-1);
    m_list->clearEditText();
}

void CDatabasesdelete::OnDelete() {
    // The text of the edit field counts, not the selected index, which is what lets typed paths
    // through.
    const std::string path = m_list->currentText().toStdString();
    if (path.empty())
        return;
    // On NotDone the list and the entered path stay as they are, ready for another try. Any other
    // result reads the registered databases afresh and empties the field.
    if (database::DeleteDatabase(path, database::DeleteRoute::Dialog,
                                 StoreContextOf(m_state, m_prompter), m_settings,
                                 m_removeFromRecentList) != database::DeleteResult::NotDone)
        OnInitDialog();
}

void CDatabasesdelete::OnHelp() {
    if (m_openHelp)
        m_openHelp("databasesdelete.html");
}
