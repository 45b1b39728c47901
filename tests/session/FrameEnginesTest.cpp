/*
 * Exercises the main frame's decision code without opening a window. Command tables run against
 * small View structs, text, picture and progress rules against tables of cases, toolbar code
 * against FakePanel, and the menu trees are searched by HasCommand and HasPopup. The toolbar and
 * cursor tests pass one MainFrameState through a series of calls, so each expectation depends on
 * the calls before it and their order matters. Two info-bar tests read the machine they run on, so
 * there they check only a range or a presence.
 */
#include "session/InfoBarTexts.h"
#include "session/ShellCommands.h"
#include "session/StatusProgressRules.h"
#include "session/ToolbarSwitching.h"
#include "ui/ViewCommandTable.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

// ---- View command tables ----

TEST(ViewCommandTable, RoutesOnlyRegisteredAndEnabledCommandsToTheirHandlers) {
    struct View {
        bool locked = false;
        // Each handler appends its own id, so this shows both which handler ran and how often.
        std::vector<int> ran;
    };
    ViewCommandTable<View> table;
    table.registerCommand(1, {[](View& view) { view.ran.push_back(1); }});
    // The optional second member decides whether the command is enabled. Command 1 has none and so
    // runs even in a locked view.
    table.registerCommand(2, {[](View& view) { view.ran.push_back(2); },
                              [](const View& view) { return !view.locked; }});
    table.registerCommand(3, {}); // no handler: as if never registered

    // Ids 3 and 4 must give the same result: one was registered without a handler, the other never
    // registered.
    const struct {
        int id;
        bool locked;
        bool routed;
    } cases[] = {
        {1, false, true}, {1, true, true},   {2, false, true},
        {2, true, false}, {3, false, false}, {4, false, false},
    };
    for (const auto& c : cases) {
        // A new view for each case keeps ids recorded by earlier cases out of the comparison.
        View view{c.locked, {}};
        EXPECT_EQ(table.isEnabled(c.id, view), c.routed) << c.id << " " << c.locked;
        EXPECT_EQ(table.run(c.id, view), c.routed) << c.id << " " << c.locked;
        // Compared after both calls, so an isEnabled that ran the handler would show up as a
        // second entry.
        EXPECT_EQ(view.ran, c.routed ? std::vector<int>{c.id} : std::vector<int>{})
            << c.id << " " << c.locked;
    }
}

TEST(ViewCommandTable, HandsDroppedFilesToTheRegisteredDropOnly) {
    struct View {
        std::vector<std::string> dropped;
    };
    ViewCommandTable<View> table;
    View view;
    // With no drop handler registered the files are refused, and the false return tells the caller
    // so.
    EXPECT_FALSE(table.drop(view, {"/a"}));
    table.registerDrop([](View& target, const std::vector<std::string>& paths) {
        target.dropped.insert(target.dropped.end(), paths.begin(), paths.end());
    });
    EXPECT_TRUE(table.drop(view, {"/a", "/b c"}));
    EXPECT_EQ(view.dropped, (std::vector<std::string>{"/a", "/b c"}));
}

// ---- Info bars ----

TEST(InfoBarTexts, DiskSpaceTextByAmount) {
    // Units are powers of 1024, and no figure is shown up to and including 1024 bytes. 1536 / 1024
    // gives 1.50 KB. 1048575 is still below the MB step, and its 1023.999 KB rounds to 1024.00 KB.
    const struct {
        double bytes;
        const char* text;
    } cases[] = {
        {0, "Disk space available: "},
        {1023, "Disk space available: "},
        {1024, "Disk space available: "},
        {1536, "Disk space available: 1.50 KB"},
        {1048575, "Disk space available: 1024.00 KB"},
        {1048576, "Disk space available: 1.00 MB"},
        {1073741824, "Disk space available: 1.00 GB"},
        {5368709120.0, "Disk space available: 5.00 GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(infobar::DiskSpaceText(c.bytes), c.text) << c.bytes;
}

TEST(InfoBarTexts, GaugePicturesByBand) {
    // The pairs 19/20, 29/30 and 89/90 lie on either side of a picture change, the same for both
    // gauges. Picture numbers do not rise with the percentage: memory goes from 227 at 29 to 221
    // at 30. A negative percentage takes the lowest band.
    const struct {
        int percent, memory, disk;
    } cases[] = {{0, 219, 238},  {19, 219, 238}, {20, 227, 231}, {29, 227, 231},  {30, 221, 232},
                 {55, 223, 234}, {89, 226, 237}, {90, 220, 230}, {100, 220, 230}, {-3, 219, 238}};
    for (const auto& c : cases) {
        EXPECT_EQ(infobar::MemoryGaugePicture(c.percent), c.memory) << c.percent;
        EXPECT_EQ(infobar::DiskGaugePicture(c.percent), c.disk) << c.percent;
    }
}

TEST(InfoBarTexts, PercentagesTruncate) {
    const uint64_t gb = 1000000000ULL;
    EXPECT_EQ(infobar::DiskPercent({60 * gb, 100 * gb}), 60);
    EXPECT_EQ(infobar::DiskPercent({30 * gb, 100 * gb}), 30);
    // 2 of 3 is 66.67 percent, cut to 66 rather than rounded to 67.
    EXPECT_EQ(infobar::DiskPercent({2, 3}), 66);
    // A total of zero gives 0 instead of a division by zero.
    EXPECT_EQ(infobar::DiskPercent({0, 0}), 0);
    // A hundredth of the total is 100, and 2999 / 100 is cut to 29.
    EXPECT_EQ(infobar::MemoryPercent({2999, 10000}), 29);
    EXPECT_EQ(infobar::MemoryPercent({50, 99}), 0); // total below 100: no hundredth to divide by
    EXPECT_EQ(infobar::MemoryText(42), "Memory available: 42%");
}

TEST(InfoBarTexts, ReadsMemInfo) {
    const auto status = infobar::ParseMemInfo("MemTotal:       16000000 kB\n"
                                              "MemFree:         1000000 kB\n"
                                              "MemAvailable:    4000000 kB\n");
    ASSERT_TRUE(status);
    // The kB of the text count as 1024 bytes each.
    EXPECT_EQ(status->totalBytes, 16000000ULL * 1024);
    // 4000000 of 16000000 is 25 percent, so MemAvailable is what counts; MemFree would have given
    // 6.
    EXPECT_EQ(infobar::MemoryPercent(*status), 25);
    // Without a MemAvailable line there is no result at all, rather than one with a zero in it.
    EXPECT_FALSE(infobar::ParseMemInfo("MemTotal: 100 kB\n"));
    EXPECT_TRUE(infobar::ReadMemoryStatus()); // this machine's
}

TEST(InfoBarTexts, MeasuresTheInstallDiskOrFallsBack) {
    const auto here = infobar::MeasureInstallDisk("/", 77);
    EXPECT_GE(here.percent, 0);
    EXPECT_LE(here.percent, 100);
    // A folder that is not there: the working folder's file system is measured instead.
    const auto fallback = infobar::MeasureInstallDisk("/no/such/folder/", 77);
    // Needs some free space on the file system of the folder the test runs in.
    EXPECT_GT(fallback.freeBytes, 0);
}

TEST(InfoBarTexts, WindowIconCyclesElevenIconsAndNever423) {
    int id = 412;
    std::set<int> seen;
    // 22 steps are two full rounds. The range checks allow only the eleven ids 412 to 422, so
    // eleven different ones seen means none is skipped.
    for (int i = 0; i < 22; ++i) {
        id = infobar::NextFrameIconId(id);
        EXPECT_GE(id, 412);
        EXPECT_LE(id, 422);
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 11u);
    EXPECT_EQ(infobar::NextFrameIconId(422), 412);
}

TEST(InfoBarTexts, EmptyCountdownReadsZero) {
    // Only the empty text is replaced; other text is shown as it came.
    EXPECT_EQ(infobar::CountdownShown(""), "00:00:00");
    EXPECT_EQ(infobar::CountdownShown("01:02:03"), "01:02:03");
}

// ---- Status-bar progress ----

TEST(StatusProgressRules, ColourByExactText) {
    using statusprogress::Rgb;
    EXPECT_EQ(statusprogress::BarColour("Removing Files..."), (Rgb{255, 0, 0}));
    EXPECT_EQ(statusprogress::BarColour("Listing Report Details..."), (Rgb{0, 255, 0}));
    // The space before the dots is part of the text that is matched.
    EXPECT_EQ(statusprogress::BarColour("Applying Password Change To All Relevant Files ..."),
              (Rgb{255, 119, 0}));
    EXPECT_EQ(statusprogress::BarColour("Initiating File Analysis [Text details]..."),
              (Rgb{170, 0, 247}));
    // Any difference at all gives the control's own colour.
    EXPECT_FALSE(statusprogress::BarColour("Removing Files"));
    EXPECT_FALSE(statusprogress::BarColour("removing files..."));
    EXPECT_FALSE(statusprogress::BarColour("Removing Files... "));
}

TEST(StatusProgressRules, OnlyTheFileListIsCappedByRowsPerPage) {
    // The range is the smaller of the item count and the rows per page, here 10000 of 20000.
    EXPECT_EQ(statusprogress::BarRange("Listing File Details...", 20000, 10000), 10000);
    EXPECT_EQ(statusprogress::BarRange("Listing File Details...", 10000, 10000), 10000);
    EXPECT_EQ(statusprogress::BarRange("Listing File Details...", 9999, 10000), 9999);
    EXPECT_EQ(statusprogress::BarRange("Listing Report Details...", 20000, 10000), 20000);
    // Rows per page do not matter for this text, but the range still stops at 65535, the largest
    // 16-bit value.
    EXPECT_EQ(statusprogress::BarRange("Removing Files...", 100000, 10000), 65535);
}

TEST(StatusProgressRules, BarStaysInsideThePane) {
    // Room for more than 200 pixels: exactly 200.
    auto span = statusprogress::BarPlacement(0, 600, 100);
    // The arguments are the pane's left edge, its right edge and the text width. The bar starts 8
    // pixels after the text: 0 + 100 + 8.
    EXPECT_EQ(span.left, 108);
    EXPECT_EQ(span.width, 200);
    // A text too wide for the pane leaves no bar.
    span = statusprogress::BarPlacement(0, 300, 400);
    // The bar would start at 408, beyond the right edge at 300; the width becomes 0, not negative.
    EXPECT_EQ(span.width, 0);
    span = statusprogress::BarPlacement(10, 200, 100);
    // The bar starts at 10 + 100 + 8 = 118, which leaves 200 - 118 = 82 pixels, below the limit of
    // 200.
    EXPECT_EQ(span.width, 82);
}

// Returns the steps, counted from 1, at which a new cursor came back. The count sets the pace
// while steps says how far to go, so a test can stop early.
std::vector<int> CursorChanges(int count, int steps) {
    MainFrameState state;
    statusprogress::BeginCursorPacing(state, count);
    std::vector<int> shown;
    for (int i = 0; i < steps; ++i)
        if (const auto cursor = statusprogress::StepCursorPacing(state))
            shown.push_back(i + 1);
    return shown;
}

TEST(StatusProgressRules, CursorChangesEveryTwelfthOfTheWork) {
    // A twelfth of 11 is zero in whole numbers, so such short work never changes the cursor.
    EXPECT_TRUE(CursorChanges(11, 11).empty());
    // 24 / 12 = 2, so every second step brings a new cursor, twelve of them over the whole work.
    EXPECT_EQ(CursorChanges(24, 8), (std::vector<int>{2, 4, 6, 8}));
    EXPECT_EQ(CursorChanges(24, 24).size(), 12u);

    // More steps than the count: the last cursor stays, never past the table.
    MainFrameState state;
    // With a count of 12 each step changes the cursor, so the table is used up after 12 of the 30
    // steps.
    statusprogress::BeginCursorPacing(state, 12);
    int last = -1;
    for (int i = 0; i < 30; ++i)
        if (const auto cursor = statusprogress::StepCursorPacing(state))
            last = *cursor;
    EXPECT_EQ(last, 11);
}

// ---- Toolbar switching ----

class FakePanel : public toolbars::BarPanel {
public:
    // Visibility is membership in a set, so a test can compare all the bars at once, and showing a
    // shown bar or hiding a hidden one changes nothing.
    bool isBarVisible(toolbars::Bar bar) const override { return visible_.count(bar) != 0; }
    void setBarVisible(toolbars::Bar bar, bool visible) override {
        if (visible)
            visible_.insert(bar);
        else
            visible_.erase(bar);
    }
    // Only counted, so that a test can tell how often docking was asked for.
    void dockLargeToolbars() override { ++docks; }
    std::set<toolbars::Bar> visible_;
    int docks = 0;
};

using toolbars::Bar;

TEST(ToolbarSwitching, ModeChangesMoveOnlyAVisibleMainToolbar) {
    FakePanel panel;
    MainFrameState state;
    panel.visible_ = {Bar::MainFileLarge};

    // Registry mode uses the other main toolbar, so the visible File Contents one is swapped for
    // it in the same size.
    state.m_mode = session::Kind::Registry;
    toolbars::ShowModeToolbars(panel, state);
    EXPECT_EQ(panel.visible_, (std::set<Bar>{Bar::MainOtherLarge}));
    state.m_mode = session::Kind::Services; // registry to services: nothing to move
    toolbars::ShowModeToolbars(panel, state);
    EXPECT_EQ(panel.visible_, (std::set<Bar>{Bar::MainOtherLarge}));
    state.m_mode = session::Kind::FileContents;
    toolbars::ShowModeToolbars(panel, state);
    EXPECT_EQ(panel.visible_, (std::set<Bar>{Bar::MainFileLarge}));

    // A main toolbar the user hid stays hidden through modes, reports and their closing.
    toolbars::ToggleBar(panel, toolbars::MainToolbar(state));
    // The toggle hid the last visible bar. None of the three calls that follow finds a bar to
    // swap, and one that showed its bar regardless would leave it in the set.
    state.m_mode = session::Kind::Permissions;
    toolbars::ShowModeToolbars(panel, state);
    toolbars::ShowReportToolbars(panel, state);
    toolbars::RestoreMainToolbars(panel);
    EXPECT_TRUE(panel.visible_.empty());
}

TEST(ToolbarSwitching, ReportToolbarKeepsItsSize) {
    FakePanel panel;
    MainFrameState state;
    state.m_largeButtons = 0;
    panel.visible_ = {Bar::MainFileSmall};
    toolbars::ShowReportToolbars(panel, state);
    EXPECT_EQ(panel.visible_, (std::set<Bar>{Bar::ReportSmall}));

    // The size commands leave the report toolbar alone and their check marks are off.
    toolbars::UseLargeButtons(panel, state);
    // The chosen size is stored even though no visible bar changes.
    EXPECT_EQ(state.m_largeButtons, 1);
    EXPECT_EQ(panel.visible_, (std::set<Bar>{Bar::ReportSmall}));
    EXPECT_FALSE(toolbars::LargeButtonsChecked(panel, state));
    EXPECT_FALSE(toolbars::SmallButtonsChecked(panel, state));

    // Closing brings the File Contents toolbar back in the report toolbar's size.
    toolbars::RestoreMainToolbars(panel);
    // RestoreMainToolbars gets no state and can go only by the panel: the small report toolbar
    // brings back the small main one, although m_largeButtons is now 1.
    EXPECT_EQ(panel.visible_, (std::set<Bar>{Bar::MainFileSmall}));
}

TEST(ToolbarSwitching, SizeCommandsSwapEveryVisiblePair) {
    FakePanel panel;
    MainFrameState state;
    state.m_largeButtons = 0;
    state.m_mode = session::Kind::CompleteSystem;
    // Memory has no large or small form and must come through both swaps untouched.
    panel.visible_ = {Bar::MainOtherSmall, Bar::AddSmall, Bar::RemoveSmall, Bar::Memory};
    toolbars::UseLargeButtons(panel, state);
    EXPECT_EQ(panel.visible_,
              (std::set<Bar>{Bar::MainOtherLarge, Bar::AddLarge, Bar::RemoveLarge, Bar::Memory}));
    EXPECT_TRUE(toolbars::LargeButtonsChecked(panel, state));
    EXPECT_EQ(panel.docks, 1);
    toolbars::UseSmallButtons(panel, state);
    EXPECT_EQ(panel.visible_,
              (std::set<Bar>{Bar::MainOtherSmall, Bar::AddSmall, Bar::RemoveSmall, Bar::Memory}));
    EXPECT_EQ(state.m_largeButtons, 0);
}

TEST(ToolbarSwitching, AddAndRemoveToolbarsFollowTheOpenDatabase) {
    FakePanel panel;
    MainFrameState state;
    // The same two calls show the toolbars at 1 and hide them at 0. No size is set here, and the
    // default state gives the large ones.
    state.m_fileDatabaseOpen = 1;
    toolbars::ShowAddFilesToolbar(panel, state);
    toolbars::ShowRemoveFilesToolbar(panel, state);
    EXPECT_EQ(panel.visible_, (std::set<Bar>{Bar::AddLarge, Bar::RemoveLarge}));
    state.m_fileDatabaseOpen = 7; // neither 0 nor 1: nothing changes
    toolbars::ShowAddFilesToolbar(panel, state);
    EXPECT_EQ(panel.visible_.size(), 2u);
    state.m_fileDatabaseOpen = 0;
    toolbars::ShowAddFilesToolbar(panel, state);
    toolbars::ShowRemoveFilesToolbar(panel, state);
    EXPECT_TRUE(panel.visible_.empty());
}

TEST(ToolbarSwitching, ScreenWidthChoosesButtonsAndInfoBarRows) {
    EXPECT_FALSE(toolbars::LargeButtonsForWidth(1023));
    // Exactly 1024: large buttons, yet the info-bar rows of narrow screens.
    EXPECT_TRUE(toolbars::LargeButtonsForWidth(1024));
    EXPECT_EQ(toolbars::InfoBarRows(1024), toolbars::InfoBarRows(800));
    EXPECT_EQ(toolbars::InfoBarRows(1025).front(),
              (std::vector<Bar>{Bar::Memory, Bar::Disk, Bar::Contents, Bar::Size}));
    // The rows may differ between narrow and wide screens, but both must place six different bars;
    // the set counts a repeated bar once.
    for (int width : {800, 1280}) {
        std::set<Bar> all;
        for (const auto& row : toolbars::InfoBarRows(width))
            all.insert(row.begin(), row.end());
        EXPECT_EQ(all.size(), 6u) << width;
    }
}

// ---- Menus of the modes ----

bool HasCommand(const std::vector<shell::MenuEntry>& entries, int id, std::string* text = nullptr) {
    // Searches depth first and stops at the first match. A popup is never a match itself, even
    // with the same id, but its children are searched; text is written only on a match.
    for (const auto& e : entries) {
        if (e.id == id && !e.isPopup()) {
            if (text)
                *text = e.text;
            return true;
        }
        if (HasCommand(e.children, id, text))
            return true;
    }
    return false;
}

bool HasPopup(const std::vector<shell::MenuEntry>& entries, const std::string& title) {
    // Looks only at the given level, not inside popups, and the title must match exactly,
    // including any "&".
    for (const auto& e : entries)
        if (e.isPopup() && e.text == title)
            return true;
    return false;
}

TEST(FrameCommands, ModeMenusDropTheFileContentsCommands) {
    const auto fileMenu = shell::ModeMenu(128);
    // Shows that these commands do exist in menu 128; otherwise their absence from the other menus
    // would prove nothing.
    for (int id : {32798, 32799, 57616, 32860, 32790})
        EXPECT_TRUE(HasCommand(fileMenu, id)) << id;
    EXPECT_TRUE(HasPopup(fileMenu, "Reports"));

    for (const shell::Mode& mode : shell::Modes()) {
        if (mode.menu == 128)
            continue;
        const auto menu = shell::ModeMenu(mode.menu);
        for (int id : {32798, 32799, 57616})
            EXPECT_FALSE(HasCommand(menu, id)) << mode.menu << " " << id;
        EXPECT_FALSE(HasPopup(menu, "&Add"));
        EXPECT_FALSE(HasPopup(menu, "&Remove"));
        // Menu 620 is the one mode menu that must lack the Reports popup.
        EXPECT_EQ(HasPopup(menu, "Reports"), mode.menu != 620) << mode.menu;
        std::string checkText;
        // Command 32774 stays in each of these menus, but its text depends on the mode.
        ASSERT_TRUE(HasCommand(menu, 32774, &checkText));
        EXPECT_EQ(checkText, mode.checkText);
        // The rest of the Database popup is intact and has no dangling separators.
        EXPECT_EQ(menu[0].children.front().id, 32797);
        EXPECT_EQ(menu[0].children.back().id, 57665);
    }
    std::string memory;
    ASSERT_TRUE(HasCommand(shell::BarContextMenu(), 32810, &memory));
    // The trailing space belongs to the menu text.
    EXPECT_EQ(memory, "Memory Bar ");
}

} // namespace
