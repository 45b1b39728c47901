#pragma once

#include "session/DatabaseKind.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The commands of the main window: their ids, the menus of the six database modes, the buttons of
// every toolbar and the mode table. Data only, so the window and the tests read the same tables.
namespace shell {

// Command ids the frame, the views and the application refer to by name.
namespace cmd {
inline constexpr int kFileContentsMode = 302;
inline constexpr int kDirectoryStructureMode = 303;
inline constexpr int kPermissionsMode = 314;
inline constexpr int kRegistryMode = 315;
inline constexpr int kCompleteSystemMode = 316;
inline constexpr int kServicesMode = 339;
inline constexpr int kPreviousPage = 129;
inline constexpr int kNextPage = 130;
inline constexpr int kViewPreviousReport = 32869;
inline constexpr int kViewNextReport = 32870;
inline constexpr int kViewToolbar = 59392;
inline constexpr int kViewStatusBar = 59393;
inline constexpr int kViewAddFilesToolbar = 32832;
inline constexpr int kViewRemoveFilesToolbar = 32833;
inline constexpr int kViewCountdownBar = 32809;
inline constexpr int kViewMemoryBar = 32810;
inline constexpr int kViewDiskSpaceBar = 32811;
inline constexpr int kViewDatabaseContentsBar = 239;
inline constexpr int kViewDatabaseSizeBar = 241;
inline constexpr int kViewPageBar = 32817;
inline constexpr int kLargeToolbarButtons = 32826;
inline constexpr int kSmallToolbarButtons = 32827;
inline constexpr int kInvertColourScheme = 32785;
inline constexpr int kGridLines = 32786;
inline constexpr int kCheckDatabase = 32774;
inline constexpr int kCreateDatabase = 32797;
inline constexpr int kOpenDatabase = 32798;
inline constexpr int kCloseDatabase = 32799;
inline constexpr int kDatabaseDetails = 32800;
inline constexpr int kDeleteDatabase = 32801;
inline constexpr int kPrint = 32836;
inline constexpr int kAddSpecificFile = 32773;
inline constexpr int kAddLocation = 32788;
inline constexpr int kAddSize = 32792;
inline constexpr int kAddTime = 32793;
inline constexpr int kAddType = 32791;
inline constexpr int kAddContents = 32818;
inline constexpr int kAddAbilities = 32820;
inline constexpr int kAddAttributes = 32796;
inline constexpr int kAddCombination = 32794;
inline constexpr int kAddAllFiles = 32860;
inline constexpr int kPasteFiles = 32828;
inline constexpr int kPaste = 57637; // Edit > Paste: pastes files as kPasteFiles does
inline constexpr int kRemoveSelectedFiles = 32780;
inline constexpr int kRemoveSize = 32781;
inline constexpr int kRemoveType = 32782;
inline constexpr int kRemoveLocation = 32783;
inline constexpr int kRemoveTime = 32784;
inline constexpr int kRemoveCombination = 32787;
inline constexpr int kRemoveAllFiles = 32790;
inline constexpr int kRemoveAttributes = 32795;
inline constexpr int kRemoveContents = 32819;
inline constexpr int kRemoveAbilities = 32821;
inline constexpr int kProgramHelp = 32850;
inline constexpr int kWebsite = 32851;
inline constexpr int kConfiguration = 65535;
inline constexpr int kMemoryBarButton = 32803;
inline constexpr int kRecentFile1 = 57616; // the recent-database entries: 57616 .. 57631
inline constexpr int kRecentFileLast = 57631;
inline constexpr int kViewLogFile = 32837;
inline constexpr int kImportLogFile = 32862;
inline constexpr int kStartScheduledChecking = 32823;
inline constexpr int kStopScheduledChecking = 32778;
inline constexpr int kCheckingSchedule = 32822;
inline constexpr int kStartBackgroundChecking = 32844;
inline constexpr int kChangePassword = 32849;
inline constexpr int kSaveReport = 32878;
inline constexpr int kViewSavedReport = 32879;
inline constexpr int kFolderPermissions = 32859;
inline constexpr int kCheckFolderPermissions = 32861;
inline constexpr int kCut = 57635; // Ctrl+X, Shift+Delete: in the idle view, the log's summary
inline constexpr int kExit = 57665;
inline constexpr int kAbout = 57664;
} // namespace cmd

// The menu resources the views load besides the modes' own (Mode::menu).
namespace menu {
inline constexpr int kFileContents = 128; // the File Contents mode's, and the window's first
inline constexpr int kReportChain = 610;  // a report of a complete-system check's chain
inline constexpr int kReport = 623;       // any other report
} // namespace menu

// Timers that more than one view arms, by their numbers.
namespace timer {
// The countdown to the next scheduled check, ticking the countdown bar.
inline constexpr int kCountdown = 107;
} // namespace timer

// The program's website, which the Website command and the self-check's notices open.
inline constexpr const char* kWebsiteAddress = "https://darirudizi.org/";

// A kind's mode, as its row of the kind table gives it.
struct Mode : session::KindMode {
    session::Kind kind;
};

// The modes of the kinds in the table, in mode-button order (302, 303, 314, 315, 339, 316, then
// the kinds added since).
std::vector<Mode> Modes();
// The mode of a kind.
Mode ModeOf(session::Kind kind);
// The mode of a mode command; none when there is none.
std::optional<Mode> ModeByCommand(int command);

// A menu entry: a command, a separator (id 0, no text) or a popup (children).
struct MenuEntry {
    int id = 0;
    std::string text;
    std::vector<MenuEntry> children;
    bool isSeparator() const { return id == 0 && text.empty(); }
    bool isPopup() const { return !children.empty(); }
};

// The menu bar of a menu resource: a mode's (128, 605, 613, 616, 620, 653, and those of the kinds
// added) or a report view's (610, 623).
std::vector<MenuEntry> ModeMenu(int menuResource);
// The bar context menu (246).
std::vector<MenuEntry> BarContextMenu();
// The context menu of the file-contents list (247).
std::vector<MenuEntry> ListContextMenu();

// Every command id the main window's menus, toolbars and keys name beside the modes' own (their
// mode commands and quick starts): ids no kind's row may take.
std::vector<int> ShellCommandIds();

// A toolbar's button commands in order (0: separator), by toolbar resource.
std::vector<int> ToolbarCommands(int toolbarResource);

// The text shown for a command in menus and as its tooltip (menu 128's wording).
std::string CommandText(int command);

} // namespace shell
