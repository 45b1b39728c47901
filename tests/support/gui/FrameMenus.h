#pragma once

#include "app/CMainFrame.h"
#include "app/VIVerozave.h"
#include "session/ShellCommands.h"
#include "windows/ReportChain.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// What the main window offers as a user sees it: its menu bar and which command toolbar shows.
namespace testsupport {

// The titles of the menu bar's popups, in order.
inline std::vector<std::string> MenuTitles(const CMainFrame& frame) {
    std::vector<std::string> titles;
    for (const QAction* popup : frame.menuBar()->actions())
        titles.push_back(popup->text().toStdString());
    return titles;
}

// The items of one popup of the menu bar, in order: "-" for a separator, a greyed item in
// brackets, a sub-menu by its title.
inline std::vector<std::string> MenuItems(const CMainFrame& frame, const std::string& title) {
    std::vector<std::string> items;
    for (const QAction* popup : frame.menuBar()->actions()) {
        if (popup->text().toStdString() != title || !popup->menu())
            continue;
        for (const QAction* item : popup->menu()->actions()) {
            const std::string text = item->text().toStdString();
            items.push_back(item->isSeparator() ? "-"
                            : item->isEnabled() ? text
                                                : "[" + text + "]");
        }
    }
    return items;
}

// Which command toolbars show, either size: "File Contents", "other modes" (the main toolbar of
// the other modes) and "report".
inline std::vector<std::string> ShownCommandToolbars(const CMainFrame& frame) {
    const std::pair<const char*, std::vector<QToolBar*>> kinds[] = {
        {"File Contents", {frame.m_mainBarFileSmall, frame.m_mainBarFileLarge}},
        {"other modes", {frame.m_mainBarOtherSmall, frame.m_mainBarOtherLarge}},
        {"report", {frame.m_reportBarSmall, frame.m_reportBarLarge}},
    };
    std::vector<std::string> shown;
    for (const auto& [name, bars] : kinds)
        for (const QToolBar* bar : bars)
            if (!bar->isHidden())
                shown.emplace_back(name);
    return shown;
}

// A report in place: its own menu (Save and Close Report, in a chain its two moves between them,
// the previous one greyed at the chain's first report and the next one at its last) and its
// toolbar in place of the mode's. chainPosition: the report's place in the chain, 0 outside one.
inline void ExpectReportMenuAndToolbar(const CMainFrame& frame, int chainPosition = 0) {
    EXPECT_EQ(MenuTitles(frame), (std::vector<std::string>{"Report", "&Help"}));
    const auto item = [](const std::string& text, bool greyed) {
        return greyed ? "[" + text + "]" : text;
    };
    const std::vector<std::string> plain = {"Save", "-", "Close Report"};
    const std::vector<std::string> chained = {
        "Save",
        "-",
        item("View Next Report", chainPosition == ReportChain::kLength),
        item("View Previous Report", chainPosition == 1),
        "-",
        "Close Report"};
    EXPECT_EQ(MenuItems(frame, "Report"), chainPosition > 0 ? chained : plain);
    EXPECT_EQ(ShownCommandToolbars(frame), std::vector<std::string>{"report"});
}

// After Close Report: the File Contents mode's own menu and toolbar.
inline void ExpectFileContentsModeShown(const CMainFrame& frame) {
    EXPECT_EQ(frame.state().m_mode, session::Kind::FileContents);
    EXPECT_EQ(MenuTitles(frame),
              (std::vector<std::string>{"&Database", "&View", "&Add", "&Remove", "&Checking",
                                        "Logs", "Reports", "C&onfiguration", "&Password",
                                        "Per&missions", "&Help"}));
    EXPECT_EQ(ShownCommandToolbars(frame), std::vector<std::string>{"File Contents"});
}

// The report of a standalone check on show with its own menu and toolbar; Close Report brings the
// idle view back with the File Contents mode's.
inline void ExpectReportClosesToFileContentsMode(CMainFrame& frame) {
    ExpectReportMenuAndToolbar(frame);
    frame.RunCommand(shell::cmd::kCloseDatabase);
    EXPECT_EQ(frame.activeView(), static_cast<QWidget*>(frame.idleView()));
    ExpectFileContentsModeShown(frame);
}

} // namespace testsupport
