#pragma once

#include "crypto/FileKey.h"
#include "filecontents/check/FileAnalysis.h"

#include <QDialog>
#include <functional>

class QPushButton;
class QTreeWidget;

namespace ui {
class Prompter;
}

// "File Analysis: " + path: the backup copy above and the file now below, as text or hex, each
// row of the file now marked equal to the backup row at its place or not. Nothing is listed until
// a display button is pressed; Cancel stops a listing without closing.
class CFileanalysis : public QDialog {
    Q_OBJECT

public:
    struct Inputs {
        std::string databasePath;
        std::string filePath;
        crypto::FileKey key{};
        crypto::Iv indexIv{};
        ui::Prompter* prompter = nullptr;
        filecontents::StatusBar* status = nullptr;
    };
    explicit CFileanalysis(Inputs inputs, QWidget* parent = nullptr);

    void OnTextDisplay() { list(filecontents::AnalysisForm::Text); }
    void OnHexDisplay() { list(filecontents::AnalysisForm::Hex); }
    void OnStopListing() { m_bStopListing = 1; }
    std::function<void()> onHelp;

    QTreeWidget* backupList() const { return m_listBackup; }
    QTreeWidget* fileNowList() const { return m_listFileNow; }

private:
    void list(filecontents::AnalysisForm form);

    Inputs m_inputs;
    QTreeWidget* m_listBackup;
    QTreeWidget* m_listFileNow;
    QPushButton* m_ok;
    QPushButton* m_hex;
    QPushButton* m_text;
    int m_bStopListing = 0;
};
