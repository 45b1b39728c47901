#pragma once

#include "schedule/ScheduleSettings.h"

#include <QDialog>
#include <string>

namespace store {
class CheckingSchedule;
}
namespace ui {
class DamagedFile;
}

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;
struct MainFrameState;

namespace session {
class Settings;
}

namespace ui {
class Prompter;
}

// "Database checking schedule.": the scheduled databases, Add and Remove, the interval, the mode
// and the automatic restore. Add and Remove store the schedule at once; the settings are stored
// when the dialog closes, by whichever button.
class CCheckingschedule : public QDialog {
    Q_OBJECT

public:
    CCheckingschedule(MainFrameState& state, ui::Prompter& prompter, QWidget* parent = nullptr);

    // The command: reads the settings (the idle view holds the restore settings to their ranges,
    // the list view takes them as stored), runs the dialog and writes the settings back.
    static void Run(MainFrameState& state, ui::Prompter& prompter, session::Settings& settings,
                    schedule::RestoreRanges ranges, QWidget* parent);

    // Members, as the controls show them after UpdateData(false).
    int m_nMode = -1;
    int m_nHours = 0;
    int m_nMinutes = 0;
    int m_nSeconds = 0;
    std::string m_strLabel;
    int m_bAutoRestore = 0;
    int m_nChangedFileAction = -1;
    int m_nDatabaseCount = 0;
    int m_bRefresh = 0;

    // Moves the members into the controls, or (save) the controls into the members; a number
    // outside its range is told and keeps the members as they were (false).
    bool UpdateData(bool save);
    // The first set-up, and the refresh after Add and Remove.
    bool OnInitDialog();
    void OnAddDatabase();
    void OnRemoveDatabase();
    void OnContinuousChecking();
    void OnStandardChecking();
    void OnEnableAutoRestore();
    void OnHelp();

    QTableWidget* list() const { return m_list; }
    QComboBox* databases() const { return m_databases; }
    QLineEdit* hoursEdit() const { return m_hours; }
    QLineEdit* minutesEdit() const { return m_minutes; }
    QLineEdit* secondsEdit() const { return m_seconds; }
    QCheckBox* autoRestoreBox() const { return m_autoRestore; }
    QAbstractButton* modeButton(int mode) const;
    QAbstractButton* changedFileButton(int action) const;

    void accept() override;

private:
    void applyEnabling();
    void applyColours();
    void listDatabases();
    void listSchedule();
    // Names a damaged schedule and asks whether to start it anew; true when it was.
    bool offerScheduleAnew(const store::CheckingSchedule& schedule, const ui::DamagedFile& damaged);
    void refresh();

    MainFrameState& m_state;
    ui::Prompter& m_prompter;
    QTableWidget* m_list;
    QLabel* m_label;
    QComboBox* m_databases;
    QLineEdit* m_hours;
    QLineEdit* m_minutes;
    QLineEdit* m_seconds;
    QButtonGroup* m_modeGroup;
    QCheckBox* m_autoRestore;
    QButtonGroup* m_changedFileGroup;
};
