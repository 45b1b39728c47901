#pragma once

#include "app/ConfigurationPage.h"

#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The Backup page: copies of the files listed in each database and of each database itself.
class CPrppgBkp : public ConfigurationPage {
    Q_OBJECT

public:
    // Asks for a folder; nothing when none was chosen. The folder dialog by default.
    using FolderChooser = std::function<std::optional<std::string>(QWidget* owner)>;

    explicit CPrppgBkp(database::ConfigurationValues& values, QWidget* parent = nullptr);

    void showValues() override;
    bool takeValues(ui::Prompter& prompter) override;
    void setFolderChooser(FolderChooser choose) { m_chooseFolder = std::move(choose); }

    void OnBackupEachDatabase();
    void OnSameAsDatabase();
    void OnBackupListedFiles();
    void OnBrowse();

    QCheckBox* m_backupListedFiles;  // 1150
    QCheckBox* m_encrypt;            // 1258
    QCheckBox* m_backupEachDatabase; // 1151
    QLineEdit* m_character;          // 1155
    QLabel* m_characterLabel;        // 1156
    QGroupBox* m_locationGroup;      // 1157
    QCheckBox* m_sameAsDatabase;     // 1154
    QLineEdit* m_folder;             // 1153
    QPushButton* m_browse;           // 1092

private:
    FolderChooser m_chooseFolder;
};
