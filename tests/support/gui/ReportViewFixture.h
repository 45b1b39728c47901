#pragma once

#include "app/CMainFrame.h"
#include "platform/FileFacts.h"
#include "platform/SafeFile.h"
#include "session/ComponentReport.h"
#include "session/FrameCommands.h"
#include "support/Installation.h"
#include "support/gui/FileDialogAnswer.h"
#include "support/gui/Screenshot.h"

#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// A main window in the mode of one kind, over a fixture installation, where that kind's report
// view lists the current report the test writes.
template <class View, session::Kind kKind> struct ReportViewFixture : ::testing::Test {
    ReportViewFixture() {
        frame.state().m_fileKey = inst.key;
        frame.state().m_indexIv = crypto::IndexIv();
        frame.state().m_mode = kKind;
        inst.prompter.clear();
    }

    session::ComponentReport current() const {
        return session::ComponentReport::Current(inst.installFolder, kKind);
    }
    void writeReport(const std::string& text) { current().write(text, inst.store()); }
    View* view() const { return dynamic_cast<View*>(frame.activeView()); }
    static QTreeWidgetItem* row(const View& shown, int index) {
        return shown.listControl()->topLevelItem(index);
    }

    // Lists the current report, or none, in a view of its own, which must show no row: gives
    // what the view told the user.
    std::vector<std::string> messagesOfUnlisted(const std::optional<std::string>& text) {
        platform::RemoveIfExists(current().path());
        if (text)
            writeReport(*text);
        inst.prompter.clear();
        View shown(frame);
        shown.OnInitialUpdate();
        EXPECT_EQ(shown.listControl()->topLevelItemCount(), 0);
        return inst.prompter.texts();
    }

    // Chooses a saved report with View Saved Report, as a user does.
    void viewSavedReport(const std::string& path) {
        FileDialogAnswer answer{path};
        AnswerFileDialog(answer);
        frame.RunCommand(frame::cmd::kViewSavedReport);
    }

    // A saved report of the kind is listed in rows rows, read in memory with no plain copy beside
    // it, and closing it keeps it.
    void expectSavedReportListed(const std::string& path, int rows) {
        viewSavedReport(path);
        ASSERT_NE(view(), nullptr);
        EXPECT_EQ(frame.state().m_savedReportPath, path);
        EXPECT_EQ(view()->listControl()->topLevelItemCount(), rows);
        EXPECT_EQ(frame.currentMenu(), 623);
        EXPECT_TRUE(inst.prompter.texts().empty());
        EXPECT_FALSE(platform::TryStat(path + "r")) << "no plain copy beside the saved report";
        frame.RunCommand(frame::cmd::kCloseDatabase);
        EXPECT_TRUE(platform::TryStat(path)) << "closing keeps a saved report";
    }

    // The picture of the current report in the kind's registered view, in a window of 1280 by 800.
    void takeScreenshot(const QString& title, const QString& name) {
        frame.resize(1280, 800);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        if (ScreenshotsAsked())
            QTest::qWait(300); // the frame settles before the report takes its place
        ASSERT_TRUE(frame.kindEntryPoints().showReport(kKind));
        CheckScreenshot(frame, {title, QSize(1280, 800)}, name);
    }

    Installation inst;
    CMainFrame frame{&inst.prompter};
};

} // namespace testsupport
