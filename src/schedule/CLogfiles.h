#pragma once

#include "schedule/LogViewerWindows.h"

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

class LazyRowsView;
class QRadioButton;
class QPushButton;
class QtLogRows;

namespace schedule {
class LogDocument;
}
namespace ui {
class Prompter;
}

// The log viewer: one row per line of a log, each with the picture its words call for, the
// choice of what becomes of the log and the Export button.
class CLogfiles : public QDialog {
    Q_OBJECT

public:
    struct Services {
        ui::Prompter* prompter = nullptr;
        // Where Export writes; nothing when the user cancels.
        std::function<std::optional<std::string>(QWidget* owner)> chooseExportPath;
        std::function<void(QWidget* owner)> openHelp;
    };

    // The log must outlive the dialog.
    CLogfiles(const schedule::LogDocument& log, const schedule::LogViewerShown& shown,
              bool invertedColours, Services services, QWidget* parent = nullptr);

    // The choice of the radios as OK left it (0 after Escape).
    int m_nLogAction = 0;

    LazyRowsView* list() const { return m_list; }
    QRadioButton* firstChoice() const { return m_append; }
    QRadioButton* secondChoice() const { return m_overwrite; }

    void OnExport();
    void OnHelp();
    void accept() override;

private:
    std::string m_storedPath;
    Services m_services;
    LazyRowsView* m_list = nullptr;
    QtLogRows* m_rows = nullptr;
    QRadioButton* m_append = nullptr;
    QRadioButton* m_overwrite = nullptr;
};
