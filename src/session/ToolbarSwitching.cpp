/*
 * Decides which toolbar stands in for which when the mode, the button size, a report or the open
 * database changes. Mode, size and report changes go through SwapIfVisible, which acts only on a
 * bar that is showing, whereas the Add and Remove bars follow the open database and ToggleBar
 * follows the user. What is visible is asked of the panel each time; the state supplies only the
 * mode, the size flag and the database flag.
 */
#include "session/ToolbarSwitching.h"

namespace toolbars {

namespace {

// Takes the size as an argument instead of reading m_largeButtons, so the size commands can name
// both the bar they replace and its replacement.
Bar MainToolbarOfSize(const MainFrameState& state, bool large) {
    if (state.m_mode != session::Kind::FileContents)
        return large ? Bar::MainOtherLarge : Bar::MainOtherSmall;
    return large ? Bar::MainFileLarge : Bar::MainFileSmall;
}

void SwapIfVisible(BarPanel& panel, Bar from, Bar to) {
    if (panel.isBarVisible(from))
        SwapToolbarPair(panel, from, to, 1);
}

// Sets the bar outright, even one the user hid or showed by hand. A flag other than 0 or 1 leaves
// it as it is.
void FollowOpenDatabase(BarPanel& panel, const MainFrameState& state, Bar bar) {
    if (state.m_fileDatabaseOpen == 0)
        panel.setBarVisible(bar, false);
    else if (state.m_fileDatabaseOpen == 1)
        panel.setBarVisible(bar, true);
}

} // namespace

// Hides before it shows, so the two bars of a pair are not up together in between.
void SwapToolbarPair(BarPanel& panel, Bar a, Bar b, int order) {
    panel.setBarVisible(order == 1 ? a : b, false);
    panel.setBarVisible(order == 1 ? b : a, true);
}

Bar MainToolbar(const MainFrameState& state) {
    return MainToolbarOfSize(state, state.m_largeButtons == 1);
}

Bar AddFilesToolbar(const MainFrameState& state) {
    return state.m_largeButtons == 1 ? Bar::AddLarge : Bar::AddSmall;
}

Bar RemoveFilesToolbar(const MainFrameState& state) {
    return state.m_largeButtons == 1 ? Bar::RemoveLarge : Bar::RemoveSmall;
}

// Both sizes are tried because the swap goes by what is visible, not by m_largeButtons; the pair
// that is hidden is left alone.
void ShowModeToolbars(BarPanel& panel, const MainFrameState& state) {
    if (state.m_mode != session::Kind::FileContents) {
        SwapIfVisible(panel, Bar::MainFileLarge, Bar::MainOtherLarge);
        SwapIfVisible(panel, Bar::MainFileSmall, Bar::MainOtherSmall);
    } else {
        SwapIfVisible(panel, Bar::MainOtherLarge, Bar::MainFileLarge);
        SwapIfVisible(panel, Bar::MainOtherSmall, Bar::MainFileSmall);
    }
}

// The mode picks which main toolbar gives way, so state must still hold the mode whose toolbar is
// on screen. A main toolbar the user hid brings up no report toolbar.
void ShowReportToolbars(BarPanel& panel, const MainFrameState& state) {
    if (state.m_mode != session::Kind::FileContents) {
        SwapIfVisible(panel, Bar::MainOtherLarge, Bar::ReportLarge);
        SwapIfVisible(panel, Bar::MainOtherSmall, Bar::ReportSmall);
    } else {
        SwapIfVisible(panel, Bar::MainFileLarge, Bar::ReportLarge);
        SwapIfVisible(panel, Bar::MainFileSmall, Bar::ReportSmall);
    }
}

// Closing a report always lands in File Contents mode, so no other mode's toolbar stays, even one
// the bar menu's "&Toolbar" brought up beside the report's.
void RestoreMainToolbars(BarPanel& panel) {
    // The report bars go first; if a mode's bar of the same size is also up, the later swap hides
    // it and shows the File Contents bar again, which changes nothing more.
    SwapIfVisible(panel, Bar::ReportLarge, Bar::MainFileLarge);
    SwapIfVisible(panel, Bar::ReportSmall, Bar::MainFileSmall);
    SwapIfVisible(panel, Bar::MainOtherLarge, Bar::MainFileLarge);
    SwapIfVisible(panel, Bar::MainOtherSmall, Bar::MainFileSmall);
}

void ShowAddFilesToolbar(BarPanel& panel, const MainFrameState& state) {
    FollowOpenDatabase(panel, state, AddFilesToolbar(state));
}

void ShowRemoveFilesToolbar(BarPanel& panel, const MainFrameState& state) {
    FollowOpenDatabase(panel, state, RemoveFilesToolbar(state));
}

void UseLargeButtons(BarPanel& panel, MainFrameState& state) {
    SwapIfVisible(panel, Bar::AddSmall, Bar::AddLarge);
    SwapIfVisible(panel, MainToolbarOfSize(state, false), MainToolbarOfSize(state, true));
    SwapIfVisible(panel, Bar::RemoveSmall, Bar::RemoveLarge);
    // Set after the swaps, which name their sizes explicitly; from here on MainToolbar and the Add
    // and Remove lookups give the large bars, even for bars that were hidden during the change.
    state.m_largeButtons = 1;
    panel.dockLargeToolbars();
}

void UseSmallButtons(BarPanel& panel, MainFrameState& state) {
    SwapIfVisible(panel, Bar::AddLarge, Bar::AddSmall);
    SwapIfVisible(panel, MainToolbarOfSize(state, true), MainToolbarOfSize(state, false));
    SwapIfVisible(panel, Bar::RemoveLarge, Bar::RemoveSmall);
    state.m_largeButtons = 0;
    panel.dockLargeToolbars();
}

// Goes by the visible bar, not by m_largeButtons, so neither size is checked while the main
// toolbar is hidden or a report's has replaced it.
bool LargeButtonsChecked(const BarPanel& panel, const MainFrameState& state) {
    return panel.isBarVisible(MainToolbarOfSize(state, true));
}

bool SmallButtonsChecked(const BarPanel& panel, const MainFrameState& state) {
    return panel.isBarVisible(MainToolbarOfSize(state, false));
}

bool LargeButtonsForWidth(int fullScreenWidth) {
    return fullScreenWidth >= 1024;
}

std::vector<std::vector<Bar>> InfoBarRows(int fullScreenWidth) {
    // Strictly above 1024, unlike the button size: a width of exactly 1024 gets large buttons but
    // two rows of three bars.
    if (fullScreenWidth > 1024)
        return {{Bar::Memory, Bar::Disk, Bar::Contents, Bar::Size}, {Bar::Page, Bar::Countdown}};
    return {{Bar::Page, Bar::Countdown, Bar::Memory}, {Bar::Disk, Bar::Contents, Bar::Size}};
}

void ToggleBar(BarPanel& panel, Bar bar) {
    panel.setBarVisible(bar, !panel.isBarVisible(bar));
}

} // namespace toolbars
