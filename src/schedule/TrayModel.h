#pragma once

#include "session/DatabaseKind.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

// What the tray shows in background mode, kept apart from any toolkit so that the commands, the
// timers and the passes can be followed in tests: the main icon's record, what the tray shows now,
// the menu it offers and the seven progress slots.
namespace schedule {

namespace tray {

// Images by resource number.
inline constexpr int kNormalImage = 317;
inline constexpr int kFirstFrameImage = 412; // the animation frames, 412 to 422
inline constexpr int kFrameCount = 11;
inline constexpr int kPausedImage = 400;
inline constexpr int kAlertImage = 410;
inline constexpr int kFirstLevelImage = 423; // progress levels 0 to 16, 423 to 439
inline constexpr int kFullLevel = 16;
inline constexpr int kSlotCount = 7;

// Menus: the one offered while checking is paused, and the one while it runs.
inline constexpr int kPausedMenu = 396;
inline constexpr int kRunningMenu = 397;

// Timers of the tray.
inline constexpr int kAlertOnTimer = 246;
inline constexpr int kAlertOffTimer = 247;
inline constexpr int kAnimationTimer = 248;
inline constexpr int kAnimationMs = 170;
inline constexpr int kFirstFlashMs = 100;
inline constexpr int kFlashMs = 500;

// The commands of the tray menus.
namespace cmd {
inline constexpr int kOpen = 32838;
inline constexpr int kStop = 32839;
inline constexpr int kViewSessionLog = 32841;
inline constexpr int kStart = 32843;
inline constexpr int kResetWarning = 32846;
inline constexpr int kAnimationStart = 32854;
inline constexpr int kAnimationStop = 32855;
inline constexpr int kProgressVisible = 32857;
inline constexpr int kProgressInvisible = 32858;
} // namespace cmd

inline constexpr std::string_view kCountingDownTip =
    "Darirudizi - Counting Down To Next Scheduled Check.";
inline constexpr std::string_view kInProgressTip = "Darirudizi - Scheduled Checking In Progress.";
inline constexpr std::string_view kPausedTip = "Darirudizi - Scheduled Checking Paused.";
// The alert's tip by the kind of the pass that started last.

// A tip holds at most this many characters; a longer text is cut.
inline constexpr size_t kTipLength = 63;

// One entry of a tray menu: a command, a separator (command 0, no text) or a submenu's title
// followed by its items.
struct MenuItem {
    int command = 0;
    std::string_view text;
    std::vector<MenuItem> submenu;
};

// The items of menu 396 or 397, in order.
std::vector<MenuItem> MenuItems(int menu);

} // namespace tray

// An icon as the tray shows it: its image and its tip.
struct TrayFace {
    int image = tray::kNormalImage;
    std::string tip;

    bool operator==(const TrayFace&) const = default;
};

struct TrayModel {
    // The main icon's record: a modification shows it as it stands.
    TrayFace record;
    // Whether the main icon is in the tray, and what it shows there. The paused icon is added
    // from a record of its own, so it can differ from `record`.
    bool iconShown = false;
    TrayFace shown;

    bool paused = false;     // checking was paused from the tray
    bool pausedMenu = false; // the paused menu is offered
    bool alertActive = false;
    // Of the background pass that started last; its row gives the tip while the icon flashes.
    session::Kind alertKind = session::Kind::FileContents;
    bool passInProgress = false;
    int animationFrame = 0;
    // The progress slots of a running pass: the level (0 to 16) each shows, or kNoSlot while
    // the bar is not shown.
    static constexpr int kNoSlot = -1;
    std::array<int, tray::kSlotCount> slotLevels{kNoSlot, kNoSlot, kNoSlot, kNoSlot,
                                                 kNoSlot, kNoSlot, kNoSlot};

    int menu() const { return pausedMenu ? tray::kPausedMenu : tray::kRunningMenu; }
    bool barShown() const { return slotLevels[0] != kNoSlot; }

    // The record's tip, cut to what a tip holds.
    void setTip(std::string_view tip);
    // Shows the record on the icon; a modification of an icon that is not shown does nothing.
    void modify();
    // Adds the icon showing face, or shows it there when the icon is already in the tray.
    void add(const TrayFace& face);
    void remove() { iconShown = false; }
};

} // namespace schedule
