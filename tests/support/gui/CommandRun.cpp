/*
 * Runs a create or check command in a frame of its own and answers the windows that come up
 * meanwhile. RunCommand returns only when the command is over, so a timer started before it does
 * the answering from inside the command's event loops. ShownTexts and ListedRows turn what a
 * window or report shows into plain strings for a test to compare.
 */
#include "support/gui/CommandRun.h"

#include "database/CDatabasescreate.h"
#include "database/CSelfcheckprogress.h"
#include "session/ShellCommands.h"
#include "support/gui/FileDialogAnswer.h"
#include "windows/ReportView.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace testsupport {

// The new frame takes over the key and IVs of the installation's frame, so both work with the same
// values.
CommandRun::CommandRun(Installation& installation)
    : inst(installation), frame(&installation.prompter) {
    frame.state().m_fileKey = inst.frame.m_fileKey;
    frame.state().m_indexIv = inst.frame.m_indexIv;
    frame.state().m_scheduleIv = inst.frame.m_scheduleIv;
}

void CommandRun::enterMode(int modeCommand) {
    frame.resize(1280, 800);
    frame.show();
    frame.RunCommand(modeCommand);
}

// Gives true when a window accepted by kindWindow had its Proceed button enabled and was answered,
// whichever answer was given.
bool CommandRun::run(Command command, const std::string& target, Cast kindWindow,
                     const Offered& seen, Answer answer) {
    bool offered = false;
    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            // The order of the branches matters: a self-check whose Cancel is enabled is cancelled
            // here before kindWindow is asked about it.
            if (auto* dialog = qobject_cast<CDatabasescreate*>(top)) {
                dialog->nameEdit()->setText(QString::fromStdString(target));
                dialog->locationEdit()->setText(QString::fromStdString(inst.databaseFolder));
                dialog->accept();
            } else if (auto* self = qobject_cast<CSelfcheckprogress*>(top);
                       self && self->cancelButton()->isEnabled()) {
                self->cancelButton()->click();
            } else if (ProgressWindow* window = kindWindow(top);
                       window && !offered && window->proceedButton()->isEnabled()) {
                // Once only: the window may stay on show a moment after its answer.
                offered = true;
                // Called before the click, while the window still waits and shows its offer.
                if (seen)
                    seen(*window);
                (answer == Answer::Proceed ? window->proceedButton() : window->cancelButton())
                    ->click();
            }
        }
    });
    answering.start(10);

    if (command == Command::Create) {
        frame.RunCommand(shell::cmd::kCreateDatabase);
    } else {
        // Both objects must live until RunCommand returns, as the file dialog is answered during
        // that call.
        FileDialogAnswer chosen{target};
        const FileDialogAnswering answering(chosen);
        frame.RunCommand(shell::cmd::kCheckDatabase);
    }
    return offered;
}

std::map<int, std::string> ShownTexts(const ProgressWindow& window,
                                      std::initializer_list<int> ids) {
    std::map<int, std::string> texts;
    for (const int id : ids)
        texts[id] = window.shownText(id).toStdString();
    return texts;
}

// Takes top-level rows only, with cells in the order of columns: {2, 0} on a row of a, b, c gives
// "c a".
std::vector<std::string> ListedRows(const ReportView& view, std::initializer_list<int> columns) {
    std::vector<std::string> rows;
    for (int i = 0; i < view.listControl()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = view.listControl()->topLevelItem(i);
        QStringList texts;
        for (const int column : columns)
            texts << row->text(column);
        rows.push_back(texts.join(' ').toStdString());
    }
    return rows;
}

} // namespace testsupport
