#pragma once

#include "session/MainFrameState.h"

#include <vector>

// Which toolbars the main window shows, worked out over any set of bars that can be asked whether
// they are visible and be shown or hidden. The rule: at most one bar of each small/large pair is
// shown, and the main toolbar and the report toolbar are never shown together. Every move replaces
// a visible bar, so a bar the user hid stays hidden.
namespace toolbars {

enum class Bar {
    MainFileSmall,
    MainFileLarge,
    MainOtherSmall,
    MainOtherLarge,
    AddSmall,
    AddLarge,
    RemoveSmall,
    RemoveLarge,
    ReportSmall,
    ReportLarge,
    Countdown,
    Memory,
    Disk,
    Contents,
    Size,
    Page,
};
inline constexpr int kBarCount = 16;

class BarPanel {
public:
    virtual ~BarPanel() = default;
    virtual bool isBarVisible(Bar bar) const = 0;
    virtual void setBarVisible(Bar bar, bool visible) = 0;
    // Puts the five large toolbars back at their default places.
    virtual void dockLargeToolbars() {}
};

// order 1: hide a, show b; order 0: hide b, show a.
void SwapToolbarPair(BarPanel& panel, Bar a, Bar b, int order);

// The main toolbar of the current size and mode kind, and the Add/Remove toolbars of the current
// size.
Bar MainToolbar(const MainFrameState& state);
Bar AddFilesToolbar(const MainFrameState& state);
Bar RemoveFilesToolbar(const MainFrameState& state);

void ShowModeToolbars(BarPanel& panel, const MainFrameState& state);
void ShowReportToolbars(BarPanel& panel, const MainFrameState& state);
void RestoreMainToolbars(BarPanel& panel);
void ShowAddFilesToolbar(BarPanel& panel, const MainFrameState& state);
void ShowRemoveFilesToolbar(BarPanel& panel, const MainFrameState& state);

// The size commands; both leave the report toolbars alone.
void UseLargeButtons(BarPanel& panel, MainFrameState& state);
void UseSmallButtons(BarPanel& panel, MainFrameState& state);
// Check marks of the size commands: the main toolbar of that size and the mode kind is visible.
bool LargeButtonsChecked(const BarPanel& panel, const MainFrameState& state);
bool SmallButtonsChecked(const BarPanel& panel, const MainFrameState& state);

// The layout chosen at creation by the width of a full-screen window: large buttons from 1024
// pixels, and the info bars in rows, top row first (one long row of the four figures above 1024).
bool LargeButtonsForWidth(int fullScreenWidth);
std::vector<std::vector<Bar>> InfoBarRows(int fullScreenWidth);

// The View menu's toggles: hide a visible bar, show a hidden one.
void ToggleBar(BarPanel& panel, Bar bar);

} // namespace toolbars
