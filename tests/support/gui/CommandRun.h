#pragma once

#include "app/CMainFrame.h"
#include "support/Installation.h"
#include "windows/ProgressWindow.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

class ReportView;

namespace testsupport {

// A main frame over a private installation, driven from its commands as a user drives it: Create
// and Check run with each of their windows answered in turn. The test registers its kind's entry
// points on frame, then enters the kind's mode.
class CommandRun {
public:
    explicit CommandRun(Installation& installation);

    // Shows the frame at the size of the documentation's pictures, in the mode of this command.
    void enterMode(int modeCommand);

    // Sees the kind's window once it offers its second button (OK, View Report), before the
    // answer: where a test reads what it shows and takes its picture.
    using Offered = std::function<void(ProgressWindow&)>;
    enum class Answer { Proceed, Cancel };

    // Create a Database, its dialog answered with name in the installation's databases folder and
    // the creation window, of class Window, with OK. False when that window never offered OK.
    template <class Window> bool create(const std::string& name, const Offered& seen = {}) {
        return run(Command::Create, name, &As<Window>, seen, Answer::Proceed);
    }

    // Check a Database, its file dialog answered with database, the self-check's verdict
    // acknowledged and the check window, of class Window, answered with answer once it offers
    // View Report. False when it never did.
    template <class Window>
    bool check(const std::string& database, const Offered& seen = {},
               Answer answer = Answer::Proceed) {
        return run(Command::Check, database, &As<Window>, seen, answer);
    }

    Installation& inst;
    CMainFrame frame;

private:
    enum class Command { Create, Check };
    using Cast = ProgressWindow* (*)(QWidget*);
    template <class Window> static ProgressWindow* As(QWidget* top) {
        return qobject_cast<Window*>(top);
    }
    bool run(Command command, const std::string& target, Cast kindWindow, const Offered& seen,
             Answer answer);
};

// The texts a window shows at these controls, by control id.
std::map<int, std::string> ShownTexts(const ProgressWindow& window, std::initializer_list<int> ids);

// The rows a report view lists, top to bottom: each the texts of these columns, joined by a blank.
std::vector<std::string> ListedRows(const ReportView& view, std::initializer_list<int> columns);

} // namespace testsupport
