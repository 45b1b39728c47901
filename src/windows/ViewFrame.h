#pragma once

#include "session/DatabaseKind.h"
#include "session/MainFrameState.h"
#include "session/StoreContext.h"

#include <string>

class QString;
class QWidget;

namespace session {
class KindEntryPointTable;
class Settings;
} // namespace session

namespace ui {
class Prompter;
}

// What the windows every kind shares need of the main window: its shared state, the stores, the
// view in place, its menus, bars and status-bar progress. The main window implements it, so these
// windows know nothing of the application shell.
class ViewFrame {
public:
    virtual MainFrameState& state() = 0;
    virtual const MainFrameState& state() const = 0;
    virtual session::KindEntryPointTable& kindEntryPoints() = 0;
    virtual ui::Prompter& prompter() = 0;
    virtual session::StoreContext store() = 0;
    virtual session::Settings& settings() = 0;

    // The view in place: a new one is owned by the frame; the idle view comes back in its place.
    virtual void SetActiveView(QWidget* view) = 0;
    virtual void ShowIdleView() = 0;

    virtual void SetTitle(const QString& title) = 0;
    // A menu resource (128, 605, 613, 616, 620, 653) as the menu bar.
    virtual void LoadMenu(int menuResource) = 0;
    virtual void SetModeFacePictures(session::Kind current) = 0;
    virtual void ShowReportToolbars() = 0;
    virtual void RestoreMainToolbars() = 0;
    // The info bars repaint after a change to the state they draw.
    virtual void RefreshInfoBars() = 0;

    virtual void BeginStatusProgress(const std::string& text, int count) = 0;
    virtual void StepStatusProgress() = 0;
    virtual void EndStatusProgress(const std::string& paneText) = 0;

protected:
    ~ViewFrame() = default;
};
