/*
 * Opens the log viewer's dialogs over the main window and hands their results back to the caller.
 * The log window gets its outside needs, namely prompts, the export path and help, as a set of
 * services; the password and import questions return an optional answer.
 */
#include "schedule/QtLogViewerWindows.h"

#include "schedule/CLogfiles.h"
#include "schedule/CLogpassword.h"
#include "windows/CHelpWindow.h"
#include "windows/FileChooser.h"
#include "windows/ShellHost.h"

namespace {

constexpr const char* kHelpTopic = "logfiles.html";

} // namespace

QtLogViewerWindows::QtLogViewerWindows(ShellHost& frame) : m_frame(frame) {}

int QtLogViewerWindows::showLog(const schedule::LogDocument& log,
                                const schedule::LogViewerShown& shown) {
    CLogfiles::Services services;
    services.prompter = &m_frame.prompter();
    services.chooseExportPath = [](QWidget* owner) {
        return ChooseFile(owner, QStringLiteral("Export Log File."),
                          QStringLiteral("Darirudizi log (*)"), QFileDialog::AcceptSave);
    };
    // Capturing this is sound because the viewer that holds the callback is a local of this call
    // and is gone before it returns.
    services.openHelp = [this](QWidget* owner) {
        OpenHelpTopic(owner, kHelpTopic, m_frame.prompter());
    };
    CLogfiles viewer(log, shown, m_frame.state().m_invertColours == 1, std::move(services),
                     &m_frame.ownerWindow());
    // exec() blocks until the window closes, so the action is read only after the user has
    // finished with it.
    viewer.exec();
    return viewer.m_nLogAction;
}

std::optional<std::string> QtLogViewerWindows::askAlternativePassword() {
    CLogpassword dialog(&m_frame.ownerWindow());
    return dialog.takePassword();
}

std::optional<std::string> QtLogViewerWindows::chooseImportPath() {
    return ChooseFile(&m_frame.ownerWindow(), QStringLiteral("Import Log File."), QString(),
                      QFileDialog::AcceptOpen);
}
