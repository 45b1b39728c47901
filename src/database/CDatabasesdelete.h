#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QComboBox;
struct MainFrameState;

namespace session {
class Settings;
}

namespace ui {
class Prompter;
}

// "Database Deletion. ": lists every registered database of any kind (a complete system's
// components only as the complete system) and deletes the one chosen (or typed); it stays open,
// with a fresh list, until Cancel.
class CDatabasesdelete : public QDialog {
    Q_OBJECT

public:
    CDatabasesdelete(MainFrameState& state, ui::Prompter& prompter, session::Settings& settings,
                     QWidget* parent = nullptr);

    void setRecentListRemover(std::function<void(const std::string&)> remover) {
        m_removeFromRecentList = std::move(remover);
    }
    void setHelpHandler(std::function<void(const std::string&)> openHelp) {
        m_openHelp = std::move(openHelp);
    }

    void OnInitDialog();
    void OnDelete();
    QComboBox* databaseList() const { return m_list; }

private:
    void OnHelp();

    MainFrameState& m_state;
    ui::Prompter& m_prompter;
    session::Settings& m_settings;
    QComboBox* m_list;
    std::function<void(const std::string&)> m_removeFromRecentList;
    std::function<void(const std::string&)> m_openHelp;
};
