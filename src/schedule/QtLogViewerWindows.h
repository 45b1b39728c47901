#pragma once

#include "schedule/LogViewerWindows.h"

#include <functional>

class ShellHost;
class QWidget;

// The log viewer's windows over the main window: the viewer itself, the alternative password and
// the choice of a file to import.
class QtLogViewerWindows : public schedule::LogViewerWindows {
public:
    explicit QtLogViewerWindows(ShellHost& frame);

    int showLog(const schedule::LogDocument& log, const schedule::LogViewerShown& shown) override;
    std::optional<std::string> askAlternativePassword() override;
    std::optional<std::string> chooseImportPath() override;

private:
    ShellHost& m_frame;
};
