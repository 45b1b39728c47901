#pragma once

#include "app/CMainFrame.h"
#include "platform/FileFacts.h"
#include "platform/SafeFile.h"
#include "session/ComponentReport.h"
#include "session/FrameCommands.h"
#include "session/KindEntryPoints.h"
#include "support/Installation.h"
#include "support/gui/FileDialogAnswer.h"
#include "support/gui/Screenshot.h"
#include "windows/ReportView.h"

#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// A main frame over a private installation, in the mode of one kind of report view, with the key
// and vector its reports are kept under.
class ReportViewFixture : public ::testing::Test {
protected:
    explicit ReportViewFixture(session::Kind kind) : m_kind(kind) {
        frame.state().m_fileKey = inst.key;
        frame.state().m_indexIv = crypto::IndexIv();
        frame.state().m_mode = kind;
        inst.prompter.clear();
    }

    session::ComponentReport current() const {
        return session::ComponentReport::Current(inst.installFolder, m_kind);
    }
    void writeReport(const std::string& text) { current().write(text, inst.store()); }
    void writeSavedReport(const std::string& path, const std::string& text) {
        session::ComponentReport(m_kind, path).write(text, inst.store());
    }

    // What a new view of the kind listed and said over a current report of this text (none: no
    // report at all).
    struct Fill {
        int rows;
        std::vector<std::string> texts;
    };
    template <class View> Fill fillOver(const std::optional<std::string>& text) {
        platform::RemoveIfExists(current().path());
        if (text)
            writeReport(*text);
        inst.prompter.clear();
        View shown(frame);
        shown.OnInitialUpdate();
        return {shown.listControl()->topLevelItemCount(), inst.prompter.texts()};
    }

    // Chooses a saved report with View Saved Report, as a user does.
    void viewSavedReport(const std::string& path) {
        FileDialogAnswer answer{path};
        AnswerFileDialog(answer);
        frame.RunCommand(frame::cmd::kViewSavedReport);
    }

    // View Saved Report answered with the path of a saved report of rows lines: the kind's view
    // lists it with the saved report's menu and no plain copy beside it; Close keeps the saved
    // report and forgets its path.
    void expectSavedReportListed(const std::string& path, int rows) {
        viewSavedReport(path);
        const auto* view = dynamic_cast<ReportView*>(frame.activeView());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->kind(), m_kind);
        EXPECT_EQ(frame.state().m_savedReportPath, path);
        EXPECT_EQ(view->listControl()->topLevelItemCount(), rows);
        EXPECT_EQ(frame.currentMenu(), 623);
        EXPECT_TRUE(inst.prompter.texts().empty());
        EXPECT_FALSE(platform::TryStat(path + "r")) << "no plain copy beside the saved report";
        frame.RunCommand(frame::cmd::kCloseDatabase);
        EXPECT_TRUE(platform::TryStat(path)) << "closing keeps a saved report";
        EXPECT_TRUE(frame.state().m_savedReportPath.empty());
    }

    // The kind's current report shown in the frame at the size of the documentation's pictures,
    // the frame settled on the screen before the report takes its place.
    void checkReportPicture(const QString& title, const QString& name) {
        frame.resize(1280, 800);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        if (ScreenshotsAsked())
            QTest::qWait(300);
        ASSERT_TRUE(frame.kindEntryPoints().showReport(m_kind));
        CheckScreenshot(frame, {title, QSize(1280, 800)}, name);
    }

    Installation inst;
    CMainFrame frame{&inst.prompter};

private:
    session::Kind m_kind;
};

} // namespace testsupport
