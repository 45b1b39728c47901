#pragma once

#include "frames/FrameCheckWindows.h"
#include "schedule/ComparisonPass.h"
#include "session/DatabaseKind.h"

#include <functional>
#include <memory>
#include <string>

class KindHost;
class PassHost;

namespace schedule {
class PassKind;
class PassTray;
} // namespace schedule

namespace ui {
class SoundPlayer;
}

// Registering a kind's scheduled passes in the kind table: the window pass (the standard-mode
// pass where the kind has one, else the logged pass in a window) and the background pass, which
// logs in the tray. The kind gives how it makes its part of a logged pass and, if it has one, its
// standard pass; the frame, the walk mode, the tray, the sound and the end of the session are
// handled here once.
struct LoggedPassContext {
    KindHost& host;
    PassHost& view; // where the pass runs: the idle view
    bool background = false;
    ui::SoundPlayer& sound;
    schedule::PassTray* tray = nullptr; // the background pass's tray; none in a window
    // Whether the session ends; a background pass lets the watcher's notice through here.
    std::function<bool()> sessionEnding;
    // Runs the kind's part inside the frame of every logging pass.
    void run(const std::string& databasePath, schedule::PassKind& kind);
    // The show of a pass that needs nothing of its own: the kind's check window over the view in
    // a window pass (none in the background), wired as every window the frames open, the tray,
    // the change sound the settings name and the end of the session.
    schedule::WindowPassShow::Setup showSetup(const frames::KindCheckWindow& window);
};

struct KindPasses {
    // Makes the kind's part of a logged pass and runs it through context.run.
    std::function<void(LoggedPassContext& context, const std::string& databasePath)> logged = {};
    // The standard-mode window pass; none: the logged pass runs in a window in every walk mode.
    std::function<void(KindHost& host, PassHost& view, const std::string& databasePath)> standard =
        {};
};

// Fills the kind's two pass slots; frames::RegisterKind calls it with a plug-in's passes.
void RegisterKindPasses(KindHost& host, session::Kind kind, KindPasses passes);
