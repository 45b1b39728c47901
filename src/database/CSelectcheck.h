#pragma once

#include "session/DatabaseKind.h"

#include <QFileDialog>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;

namespace ui {
class Prompter;
}

// The open-database dialog: a file dialog that accepts only databases the Database Index lists for
// the current mode, typed or picked in its folder view or chosen from the "Find All" list. Its own
// OK, or Enter on a typed path, opens a listed choice; Cancel, Esc and the title bar's close all
// cancel.
class CSelectcheck : public QFileDialog {
    Q_OBJECT

public:
    // kind: the current mode's kind, which gives the title and the help. databases: the paths the
    // dialog accepts (in index order; the list shows them sorted).
    CSelectcheck(session::Kind kind, std::vector<std::string> databases, ui::Prompter& prompter,
                 QWidget* parent = nullptr);

    // Runs the dialog; true when a listed database was chosen (then chosenPath() names it).
    bool choose();
    const std::string& chosenPath() const { return m_chosen; }

    // Opens the help topic; Help is disabled while no opener is given.
    void setHelpOpener(std::function<void(const std::string& topic)> opener);

    // The parts tests and callers drive.
    QComboBox* databaseCombo() const { return m_combo; }
    QCheckBox* findAllBox() const { return m_findAll; }
    void OnOK();
    void OnFindAll(bool checked);
    void OnFileNameChange();
    void OnHelp();

    int m_nDatabaseCount = 0;

    // Enter on a typed path or a double click on a file opens a listed database.
    void accept() override;
    // Cancel, Esc and the title bar.
    void reject() override;

private:
    bool isListed(const std::string& path) const;
    void confirm(const std::string& path);
    QWidget* standard(const char* name) const;
    void showFileNameField(bool shown);

    const session::DatabaseKind& m_kind;
    std::vector<std::string> m_databases;
    ui::Prompter& m_prompter;
    std::function<void(const std::string&)> m_helpOpener;
    QComboBox* m_combo = nullptr;
    QLabel* m_comboLabel = nullptr;
    QCheckBox* m_findAll = nullptr;
    QPushButton* m_help = nullptr;
    std::string m_chosen;
    bool m_confirmed = false;
};
