/*
 * Builds the window's menus and toolbar lists as plain data from fixed entries and the table of
 * database kinds. The File Contents menu is the master: ModeMenu trims it for the other modes, and
 * CommandText takes its texts from it. The modes are the kinds that have a mode command, so that
 * table drives the Help quick starts, the mode toolbar and the lookup by command alike. Menus and
 * lists are built anew on each call, so a caller may change what it gets without touching later
 * results.
 */
#include "session/ShellCommands.h"

#include <algorithm>
#include <stdexcept>

namespace shell {

namespace {

MenuEntry Item(int id, std::string text) {
    return {id, std::move(text), {}};
}
MenuEntry Separator() {
    return {};
}
MenuEntry Popup(std::string text, std::vector<MenuEntry> children) {
    return {0, std::move(text), std::move(children)};
}

// The kind whose mode loads this menu resource; none for a menu of no mode.
const session::DatabaseKind* KindOfMenu(int menuResource) {
    // Kinds without a mode command are passed over, so whatever stands in their menu field cannot
    // match.
    for (const session::DatabaseKind& row : session::DatabaseKinds())
        if (row.mode.command != 0 && row.mode.menu == menuResource)
            return &row;
    return nullptr;
}

// Declared ahead because FileContentsMenu ends with this popup, while its definition follows
// further down.
MenuEntry HelpMenu();

// Menu 128, the File Contents menu and the one the window starts with.
std::vector<MenuEntry> FileContentsMenu() {
    // ModeMenu finds the popups "&Add", "&Remove" and "Reports" by these exact texts and several
    // items by their ids. A text or id changed here must be changed there too, or the trimming
    // silently stops working.
    return {
        Popup("&Database",
              {Item(32797, "Create a Database"), Item(32798, "Open an existing Database"),
               Item(32799, "Close the open Database"), Separator(), Item(32801, "Delete"),
               Item(32800, "Details"), Separator(), Item(32836, "Print"), Separator(),
               Item(cmd::kRecentFile1, "Recently opened databases"), Separator(),
               Item(cmd::kExit, "Exit")}),
        Popup("&View",
              {Item(cmd::kViewToolbar, "&Toolbar"),
               Item(cmd::kViewAddFilesToolbar, "Add Files Toolbar"),
               Item(cmd::kViewRemoveFilesToolbar, "Remove Files Toolbar"),
               Item(cmd::kViewStatusBar, "&Status Bar"),
               Popup("Info Bars", {Item(cmd::kViewCountdownBar, "Countdown Bar"),
                                   Item(cmd::kViewMemoryBar, "Memory Bar "),
                                   Item(cmd::kViewDiskSpaceBar, "Disk Space Bar"),
                                   Item(cmd::kViewDatabaseContentsBar, "Database Contents Bar"),
                                   Item(cmd::kViewDatabaseSizeBar, "Database Size Bar")}),
               Item(cmd::kViewPageBar, "Page Bar"), Separator(),
               Item(cmd::kInvertColourScheme, "Invert Colour Scheme"),
               Item(cmd::kGridLines, "Grid Lines"), Separator(),
               Item(cmd::kLargeToolbarButtons, "Large Toolbar Buttons"),
               Item(cmd::kSmallToolbarButtons, "Small Toolbar Buttons")}),
        Popup("&Add",
              {Item(32860, "All Files"), Item(32773, "Specific File"), Separator(),
               Item(32788, "According to Location"), Item(32792, "According to Size"),
               Item(32793, "According toTime"), Item(32791, "According toType"),
               Item(32796, "According to Attributes"), Item(32818, "According to Contents"),
               Item(32820, "According to Abilities / Functionality"), Item(32794, "Combination "),
               Separator(), Item(32828, "Paste Files into the Database")}),
        Popup("&Remove",
              {Item(32790, "All Files"), Item(32780, "Selected Files"), Separator(),
               Item(32783, "According to Location"), Item(32781, "According to Size"),
               Item(32784, "According toTime"), Item(32782, "According toType"),
               Item(32795, "According to Attributes"), Item(32819, "According to Contents"),
               Item(32821, "According to Abilities / Functionality"), Item(32787, "Combination ")}),
        Popup("&Checking",
              {Item(cmd::kCheckDatabase, "Check All Files In The Open Database"), Separator(),
               Item(32823, "Start Scheduled Checking"), Item(32778, "Stop Scheduled Checking"),
               Item(32822, "Checking Schedule"), Separator(),
               Item(32844, "Start Scheduled Checking [ Background Mode ]")}),
        Popup("Logs", {Item(32837, "View Log File"), Item(32862, "Import Log File")}),
        Popup("Reports", {Item(32879, "View Saved Report")}),
        Popup("C&onfiguration", {Item(cmd::kConfiguration, "Adjust Darirudizi Configuration")}),
        Popup("&Password", {Item(32849, "Change Password")}),
        Popup("Per&missions",
              {Item(cmd::kFolderPermissions, "Darirudizi Folder Permissions"),
               Item(cmd::kCheckFolderPermissions, "Check Darirudizi Folder Permissions")}),
        HelpMenu(),
    };
}

// The Help popup, which the report menus share with the mode menus: a quick start for every mode.
MenuEntry HelpMenu() {
    std::vector<MenuEntry> quickStarts;
    // The quick starts follow the order of the kinds table, and each carries the quick-start
    // command, not the command that switches to the mode.
    for (const Mode& mode : Modes())
        quickStarts.push_back(
            Item(mode.quickStartCommand, std::string(session::KindRow(mode.kind).name) + " Mode"));
    return Popup("&Help",
                 {Item(32850, "Darirudizi Help"), Popup("Quick Start", quickStarts), Separator(),
                  Item(32851, "Website"), Separator(), Item(cmd::kAbout, "About Darirudizi")});
}

// Menus 610 and 623: the report views' own, the first with the chain's two commands.
std::vector<MenuEntry> ReportMenu(int menuResource) {
    std::vector<MenuEntry> report = {Item(cmd::kSaveReport, "Save"), Separator()};
    // The chain's block brings its own closing separator, so both menus keep one right before
    // "Close Report": the plain one reads Save, separator, Close Report.
    if (menuResource == menu::kReportChain)
        report.insert(report.end(),
                      {Item(cmd::kViewNextReport, "View Next Report"),
                       Item(cmd::kViewPreviousReport, "View Previous Report"), Separator()});
    report.push_back(Item(cmd::kCloseDatabase, "Close Report"));
    return {Popup("Report", std::move(report)), HelpMenu()};
}

// Drops the given commands, and separators left leading, trailing or doubled by that.
void RemoveCommands(std::vector<MenuEntry>& entries, const std::vector<int>& ids) {
    std::erase_if(entries, [&](const MenuEntry& e) {
        // Popups are never dropped, even when their id is listed; only plain items are.
        return !e.isPopup() && std::find(ids.begin(), ids.end(), e.id) != ids.end();
    });
    for (size_t i = 0; i < entries.size();) {
        const bool dangling = entries[i].isSeparator() &&
                              (i == 0 || i + 1 == entries.size() || entries[i - 1].isSeparator());
        if (dangling)
            entries.erase(entries.begin() + static_cast<long>(i));
        else
            ++i;
    }
}

// Visits a popup before the popups inside it, at any depth. The visitor may change the children of
// the entry it is given, since they are walked only afterwards, but must not add to or remove from
// the list that holds the entry.
void ForEachPopup(std::vector<MenuEntry>& entries, const auto& visit) {
    for (auto& entry : entries)
        if (entry.isPopup()) {
            visit(entry);
            ForEachPopup(entry.children, visit);
        }
}

// Lists the plain items in menu order, descending into popups and leaving out the popups
// themselves and the separators. The pointers lead into entries, so they hold only while that menu
// exists and is not changed.
void Collect(const std::vector<MenuEntry>& entries, std::vector<const MenuEntry*>& out) {
    for (const auto& entry : entries) {
        if (entry.isPopup())
            Collect(entry.children, out);
        else if (!entry.isSeparator())
            out.push_back(&entry);
    }
}

} // namespace

// Keeps the order of the kinds table, which the quick starts and the mode toolbar take over.
std::vector<Mode> Modes() {
    std::vector<Mode> modes;
    // A kind without a mode command is reached only as a component.
    for (const session::DatabaseKind& row : session::DatabaseKinds())
        if (row.mode.command != 0)
            modes.push_back({row.mode, row.kind});
    return modes;
}

// Unlike Modes, this does not ask for a mode command, so a kind reached only as a component gives
// a Mode whose command is 0.
Mode ModeOf(session::Kind kind) {
    return {session::KindRow(kind).mode, kind};
}

// Returns a copy, because the list it searches is gone when the call ends. Command 0 finds
// nothing, as Modes leaves such kinds out.
std::optional<Mode> ModeByCommand(int command) {
    for (const Mode& row : Modes())
        if (row.command == command)
            return row;
    return std::nullopt;
}

std::vector<MenuEntry> ModeMenu(int menuResource) {
    if (menuResource == menu::kReport || menuResource == menu::kReportChain)
        return ReportMenu(menuResource);
    std::vector<MenuEntry> entries = FileContentsMenu();
    const session::DatabaseKind* kind = KindOfMenu(menuResource);
    // A resource that belongs to no kind falls back to the full File Contents menu, not to an
    // empty one.
    if (menuResource == menu::kFileContents || !kind)
        return entries;

    // A kind that saves no report of its own has no saved one to view.
    std::erase_if(entries, [&](const MenuEntry& popup) {
        return popup.text == "&Add" || popup.text == "&Remove" ||
               (!kind->savedReportLetter && popup.text == "Reports");
    });
    const char* checkText = kind->mode.checkText;
    ForEachPopup(entries, [&](MenuEntry& popup) {
        // Opening, closing and the recent list go. In the Database popup this takes out the only
        // item between two separators, "Recently opened databases", and RemoveCommands then drops
        // the second of them, so Print and Exit stay one separator apart.
        RemoveCommands(popup.children, {32798, 32799, cmd::kRecentFile1});
        for (auto& entry : popup.children)
            if (entry.id == cmd::kCheckDatabase)
                entry.text = checkText;
    });
    return entries;
}

std::vector<MenuEntry> ListContextMenu() {
    return {Item(cmd::kPasteFiles, "Paste Files into the Database"),
            Item(cmd::kRemoveSelectedFiles, "Remove Selected Files")};
}

// Offers the bars of the View menu under the same texts, but with the info bars laid out flat
// instead of in a popup of their own.
std::vector<MenuEntry> BarContextMenu() {
    return {Item(cmd::kViewToolbar, "&Toolbar"),
            Item(cmd::kViewAddFilesToolbar, "Add Files Toolbar"),
            Item(cmd::kViewRemoveFilesToolbar, "Remove Files Toolbar"),
            Separator(),
            Item(cmd::kViewStatusBar, "&Status Bar"),
            Separator(),
            Item(cmd::kViewCountdownBar, "Countdown Bar"),
            Item(cmd::kViewMemoryBar, "Memory Bar "),
            Item(cmd::kViewDiskSpaceBar, "Disk Space Bar"),
            Item(cmd::kViewDatabaseContentsBar, "Database Contents Bar"),
            Item(cmd::kViewDatabaseSizeBar, "Database Size Bar"),
            Separator(),
            Item(cmd::kViewPageBar, "Page Bar")};
}

std::vector<int> ShellCommandIds() {
    std::vector<const MenuEntry*> items;
    for (const std::vector<MenuEntry>& menu :
         {FileContentsMenu(), ReportMenu(menu::kReportChain), BarContextMenu(), ListContextMenu()})
        Collect(menu, items);
    std::vector<int> ids;
    for (const MenuEntry* entry : items)
        ids.push_back(entry->id);
    // One resource of each pair that shares a list is enough here. The mode toolbar, 601, is left
    // out because its commands are the modes' own, which are taken out further down.
    for (const int toolbar : {128, 630, 212, 213, 637})
        for (const int id : ToolbarCommands(toolbar))
            if (id != 0)
                ids.push_back(id);
    // Those of no menu: the page buttons, the memory bar's button, the keys of the window and
    // the recent databases past the first.
    ids.insert(ids.end(),
               {cmd::kPreviousPage, cmd::kNextPage, cmd::kMemoryBarButton, cmd::kCut, cmd::kPaste});
    // The range includes both ends, so the first recent database may be added a second time; the
    // duplicates go at the end.
    for (int id = cmd::kRecentFile1; id <= cmd::kRecentFileLast; ++id)
        ids.push_back(id);
    // The Help menu lists the modes' quick starts: those are the kinds' own.
    std::erase_if(ids, [](int id) {
        // Both commands of a mode are dropped, the one that switches to it and its quick start.
        return std::ranges::any_of(Modes(), [id](const Mode& mode) {
            return mode.command == id || mode.quickStartCommand == id;
        });
    });
    // unique removes only neighbouring equals, so the sort has to come first. 32799, for one,
    // stands in both toolbar 128 and toolbar 637 but is returned once.
    std::ranges::sort(ids);
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// Resources that share a case have the same commands, so a change to one list reaches both. An
// unknown resource gives an empty list, not an error.
std::vector<int> ToolbarCommands(int toolbarResource) {
    switch (toolbarResource) {
    case 637: // report, small and large
    case 635:
        return {32799, 32878};
    case 128: // main, file contents mode
    case 302:
        return {32797, 32798, 32799, 32801, 32836, 32774, 32823,
                32778, 32822, 32844, 32849, 32837, 65535};
    case 630: // main, other modes
    case 626:
        // The File Contents list without 32798, 32799 and 32836; the first two are also the
        // commands that ModeMenu takes out of these modes' menus.
        return {32797, 32801, 32774, 32823, 32778, 32822, 32844, 32849, 32837, 65535};
    case 212: // add files
    case 300:
        return {32860, 32773, 32788, 32792, 32793, 32791, 32796, 32818, 32820, 32794, 32828};
    case 213: // remove files
    case 344:
        return {32790, 32780, 32783, 32781, 32784, 32782, 32795, 32819, 32821, 32787};
    case 601: { // modes
        // Built from Modes, so a kind that gains a mode command appears here without a change to
        // this switch.
        std::vector<int> commands;
        for (const Mode& mode : Modes())
            commands.push_back(mode.command);
        return commands;
    }
    default:
        return {};
    }
}

// Tries three sources in turn: the modes' prompts, the one fixed text for 32878, and the File
// Contents menu. A quick-start command is not a mode's switching command, so it gets its text from
// the Help popup in that menu.
std::string CommandText(int command) {
    if (const std::optional<Mode> mode = ModeByCommand(command)) {
        const std::string_view prompt = mode->prompt;
        // Only the part before the first newline is used: "Open\nShort" would give "Open". A
        // prompt without a newline is returned whole, since find then gives npos.
        return std::string(prompt.substr(0, prompt.find('\n')));
    }
    if (command == 32878)
        return "Save";
    // Held in a variable because items points into it until the search is over.
    const std::vector<MenuEntry> menu = FileContentsMenu();
    std::vector<const MenuEntry*> items;
    Collect(menu, items);
    for (const MenuEntry* entry : items)
        if (entry->id == command)
            return entry->text;
    // A command found in none of the sources has an empty text, which callers must be ready for.
    return {};
}

} // namespace shell
