#pragma once

#include "filecontents/check/FileAnalysis.h"
#include "session/StoreContext.h"

#include <QDialog>
#include <functional>
#include <memory>

class AnalysisRowsModel;
class LazyRowsView;
class QPushButton;

// "File Analysis: " + path: the backup copy above and the file now below, as text or hex, each
// row of the file now marked equal to the backup row at its place or not. Nothing is listed until
// a display button is pressed; the lists then read the rows in sight from the two files, so a
// file of any size is listed at once and in bounded memory.
class CFileanalysis : public QDialog {
    Q_OBJECT

public:
    // The store context refers to the frame's key, which outlives the modal dialog.
    struct Inputs {
        std::string databasePath;
        std::string filePath;
        session::StoreContext store;
        ui::StatusBar* status = nullptr;
    };
    explicit CFileanalysis(Inputs inputs, QWidget* parent = nullptr);
    ~CFileanalysis() override;

    void OnTextDisplay() { list(filecontents::AnalysisForm::Text); }
    void OnHexDisplay() { list(filecontents::AnalysisForm::Hex); }
    // Cancel: rows are read only as they come into sight, so there is no listing to stop.
    void OnStopListing() {}
    std::function<void()> onHelp;

    LazyRowsView* backupList() const { return m_listBackup; }
    LazyRowsView* fileNowList() const { return m_listFileNow; }
    // The files as listed now (none before a display button is pressed).
    const filecontents::FileAnalysis* analysis() const { return m_analysis.get(); }

private:
    void list(filecontents::AnalysisForm form);

    Inputs m_inputs;
    std::unique_ptr<filecontents::FileAnalysis> m_analysis;
    AnalysisRowsModel* m_backupRows;
    AnalysisRowsModel* m_fileNowRows;
    LazyRowsView* m_listBackup;
    LazyRowsView* m_listFileNow;
    QPushButton* m_ok;
    QPushButton* m_hex;
    QPushButton* m_text;
};
