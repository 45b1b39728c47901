#pragma once

#include "database/ConfigurationCommand.h"

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class CMainFrame;
class CMru;
class ConfigurationPage;
class CPrpAudio;
class CPrpBakgrndCk;
class CPrpPagesz;
class CPrppgBkp;
class CPrpemail;
class QPushButton;
class QTabWidget;

namespace ui {
class Prompter;
class SoundPlayer;
} // namespace ui

// The configuration sheet "Configuration.": six pages on tabs and OK and Cancel, centred as a pair.
// A page is taken when it is left and when the sheet is confirmed; a page whose field is refused
// stays in front. Cancel takes nothing from the page in front.
class CPrpst : public QDialog {
    Q_OBJECT

public:
    struct Services {
        ui::Prompter& prompter;
        ui::SoundPlayer& samples; // the Audio page's samples
        std::function<void(const std::string& topic)> openHelp;
        bool themesAvailable = true;
    };

    CPrpst(const database::ConfigurationValues& shown, Services services,
           QWidget* parent = nullptr);

    // How the sheet was closed, and the values its pages hold.
    database::SheetOutcome outcome() const { return {m_confirmed, m_values}; }

    // The configuration command, as the idle view and the file-contents list run it: the sheet
    // until a confirmed one passes its checks, then the stored values put to use at once (the
    // frame's copies of the progress-bar look and the tray animation, the recent list's length).
    static void RunCommand(CMainFrame& frame);

    QTabWidget* m_tabs;
    CPrppgBkp* m_backupPage;
    CPrpAudio* m_audioPage;
    CPrpBakgrndCk* m_backgroundPage;
    CPrpPagesz* m_pageSizePage;
    CMru* m_interfacePage;
    CPrpemail* m_emailPage;
    QPushButton* m_ok;
    QPushButton* m_cancel;

protected:
    void done(int result) override;

private:
    void onPageChanged(int index);
    ConfigurationPage* pageAt(int index) const;

    database::ConfigurationValues m_values;
    ui::Prompter& m_prompter;
    std::vector<ConfigurationPage*> m_pages;
    int m_pageInFront = 0;
    bool m_turningBack = false;
    bool m_confirmed = false;
};
