#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QWidget>
#include <memory>
#include <string>

class QHelpEngineCore;

namespace ui {
class Prompter;
}

// The in-program viewer of the help file: one window, brought to the front for each topic.
class CHelpWindow : public QWidget {
    Q_OBJECT

public:
    // helpFile: the compiled help file (.qch).
    explicit CHelpWindow(const QString& helpFile, QWidget* parent = nullptr);
    ~CHelpWindow() override;

    // Shows a topic page ("passwordscreen.html"), or the main page for an empty topic. A missing
    // file or topic is said in the window itself.
    void showTopic(const QString& topic);

    const QString& helpFile() const { return m_helpFile; }
    // The page on show, as its file name within the help ("ack.html"); empty when none is.
    QString currentTopic() const;
    QTextBrowser* browser() const { return m_browser; }

private:
    class Browser;

    bool openEngine();
    void showProblem(const QString& text);

    QString m_helpFile;
    QString m_namespace;
    QTemporaryDir m_collectionDir;
    std::unique_ptr<QHelpEngineCore> m_engine;
    QTextBrowser* m_browser = nullptr;
};

// The one way the program shows help, for every help command and Help button: the help file in
// the folder of the "Install Directory" value (a failed read shows "Registry error."), at a topic
// ("passwordscreen.html") or, for an empty topic, its main page, in the help window owned by the
// given window's top level. Returns the window shown.
CHelpWindow* OpenHelpTopic(QWidget* owner, const std::string& topic, ui::Prompter& prompter);
// The same with the install folder given: the copy built with the program stands in when the
// folder holds none.
CHelpWindow* ShowHelpTopic(QWidget* owner, const std::string& installDirectory,
                           const std::string& topic = {});

// Where the help file is: the install folder's copy when there is one, else the one built with the
// program.
QString HelpFilePath(const std::string& installDirectory);
