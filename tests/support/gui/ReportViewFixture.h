#pragma once

#include "app/CMainFrame.h"
#include "crypto/EncryptedFile.h"
#include "platform/FileFacts.h"
#include "platform/SafeFile.h"
#include "session/KindEntryPoints.h"
#include "session/KindReport.h"
#include "session/ShellCommands.h"
#include "support/Installation.h"
#include "support/gui/FileDialogAnswer.h"
#include "support/gui/FrameMenus.h"
#include "support/gui/Screenshot.h"
#include "windows/CHelpWindow.h"
#include "windows/ReportChain.h"
#include "windows/ReportView.h"

#include <QColor>
#include <QTest>
#include <QTreeWidget>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace testsupport {

// Every column of a row in the given colours; an invalid colour stands for the list's own (no
// brush of the row's).
inline void ExpectRowColours(const QTreeWidgetItem& item, int columns, const QColor& text,
                             const QColor& background) {
    for (int column = 0; column < columns; ++column) {
        if (text.isValid())
            EXPECT_EQ(item.foreground(column).color(), text) << column;
        else
            EXPECT_EQ(item.foreground(column).style(), Qt::NoBrush) << column;
        if (background.isValid())
            EXPECT_EQ(item.background(column).color(), background) << column;
        else
            EXPECT_EQ(item.background(column).style(), Qt::NoBrush) << column;
    }
}

// Sixteen bytes a flipped bit may leave of a block wholly inside a name: no control byte among
// them, but no UTF-8 either.
inline const std::string kSpoiltBlock = "\xB7\x9C\xE4q\xF2\x81\xD5.\xA0j\xFB"
                                        "l\x99\xC7\x8E"
                                        "5";

// A main frame over a private installation, in the mode of one kind of report view, with the key
// and vector its reports are kept under.
class ReportViewFixture : public ::testing::Test {
protected:
    explicit ReportViewFixture(session::Kind kind) : m_kind(kind) {
        frame.state().m_fileKey = inst.key;
        frame.state().m_indexIv = crypto::IndexIv();
        frame.RunCommand(shell::ModeOf(kind).command);
        inst.prompter.clear();
    }

    session::Kind kind() const { return m_kind; }
    session::KindReport current() const {
        return session::KindReport::Current(inst.installFolder, m_kind);
    }
    void writeReport(const std::string& text) { current().write(text, inst.store()); }
    void writeSavedReport(const std::string& path, const std::string& text) {
        session::KindReport(m_kind, path).write(text, inst.store());
    }

    // What a new view of the kind listed and said over a current report of this text (none: no
    // report at all).
    struct Fill {
        int rows;
        std::vector<std::string> texts;
    };
    // The text is stored as it stands, as damage leaves it: not as the writer writes it.
    template <class View> Fill fillOver(const std::optional<std::string>& text) {
        platform::RemoveIfExists(current().path());
        if (text)
            crypto::EncryptFromMemory(current().path(), *text, inst.key, crypto::IndexIv());
        inst.prompter.clear();
        View shown(frame);
        shown.OnInitialUpdate();
        return {shown.listControl()->topLevelItemCount(), inst.prompter.texts()};
    }

    // A current report the view says its one message of, having listed the rows of the lines
    // before the first that does not read.
    struct Refused {
        const char* name;
        std::optional<std::string> text; // none: no report
        std::string message;
        int rows = 0;
    };
    template <class View> void expectEachRefused(std::span<const Refused> cases) {
        for (const Refused& c : cases) {
            SCOPED_TRACE(c.name);
            const Fill fill = fillOver<View>(c.text);
            EXPECT_EQ(fill.rows, c.rows);
            EXPECT_EQ(fill.texts, std::vector<std::string>{c.message});
        }
    }
    // The message for a current report that reads as text but not as a report of the kind.
    std::string notAReport() const {
        return current().path() + std::string(session::KindRow(m_kind).notAReportText);
    }

    // Chooses a saved report with View Saved Report, as a user does.
    void viewSavedReport(const std::string& path) {
        FileDialogAnswer answer{path};
        const FileDialogAnswering answering(answer);
        frame.RunCommand(shell::cmd::kViewSavedReport);
    }

    // View Saved Report answered with the path of a saved report of rows lines: the kind's view
    // lists it with the report's menu and toolbar and no plain copy beside it; Close Report keeps
    // the saved report, forgets its path and brings back the File Contents mode's menu and
    // toolbar.
    void expectSavedReportListed(const std::string& path, int rows) {
        viewSavedReport(path);
        const auto* view = dynamic_cast<ReportView*>(frame.activeView());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->kind(), m_kind);
        EXPECT_EQ(frame.state().m_savedReportPath, path);
        EXPECT_EQ(view->listControl()->topLevelItemCount(), rows);
        EXPECT_EQ(frame.currentMenu(), 623);
        ExpectReportMenuAndToolbar(frame);
        EXPECT_TRUE(inst.prompter.texts().empty());
        EXPECT_FALSE(platform::TryStat(path + "r")) << "no plain copy beside the saved report";
        frame.RunCommand(shell::cmd::kCloseDatabase);
        EXPECT_TRUE(platform::TryStat(path)) << "closing keeps a saved report";
        EXPECT_TRUE(frame.state().m_savedReportPath.empty());
        ExpectFileContentsModeShown(frame);
    }

    // Close Report goes back to the idle view in File Contents mode, with its menu and toolbar,
    // and removes the current report.
    void expectCloseRemovesTheReport() {
        frame.RunCommand(shell::cmd::kCloseDatabase);
        EXPECT_EQ(frame.activeView(), frame.idleView());
        EXPECT_FALSE(current().exists());
        ExpectFileContentsModeShown(frame);
    }

    // The check window's Help button opens the kind's check topic, which the built help holds.
    void expectCheckTopic(const char* topic, const char* title) {
        QWidget owner;
        CHelpWindow* window = ShowHelpTopic(&owner, inst.installFolder,
                                            std::string(session::KindRow(m_kind).checkHelpTopic));
        EXPECT_EQ(window->currentTopic(), topic);
        EXPECT_EQ(window->browser()->documentTitle(), title);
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

// The fixture for the view class of one kind.
template <class View> class ReportViewOf : public ReportViewFixture {
protected:
    using ReportViewFixture::ReportViewFixture;

    View* view() const { return dynamic_cast<View*>(frame.activeView()); }
    static QTreeWidgetItem* row(const View& shown, int index) {
        return shown.listControl()->topLevelItem(index);
    }
    static int rows(const View& shown) { return shown.listControl()->topLevelItemCount(); }

    void expectEachRefused(std::span<const Refused> cases) {
        ReportViewFixture::expectEachRefused<View>(cases);
    }

    // The page size is Config15 as it stands, whatever the configuration sheet takes, and a number
    // below 1 counts as 5000: the pages of reports of so many lines, each line made by line(i)
    // (an even number of them, as a file-contents report holds).
    void expectConfig15AsItStands(const std::function<std::string(int)>& line) {
        const struct {
            const char* config15;
            int lines;
            const char* pageText;
        } cases[] = {
            {"2", 4, "Page: 1 of 3"}, // below the sheet's least: the third page is empty
            {"0", 5000, "Page: 1 of 2"},
            {"-7", 4998, "Page: 1 of 1"},
            {"65000", 10000, "Page: 1 of 1"}, // above the sheet's default
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.config15);
            ASSERT_TRUE(StoreSettingText(session::Setting::RowsPerPage, c.config15));
            std::string text;
            for (int i = 0; i < c.lines; ++i)
                text += line(i);
            platform::RemoveIfExists(current().path());
            writeReport(text);
            inst.prompter.clear();
            View shown(frame);
            shown.OnInitialUpdate();
            EXPECT_EQ(frame.state().m_pageText, c.pageText);
            EXPECT_TRUE(inst.prompter.texts().empty());
        }
    }

    // A component the complete-system check did not run has no report: starting the chain at it
    // shows this view on the kind's page, with the message of no report.
    void expectNotCheckedInTheChain(const std::string& pageText, const std::string& message) {
        std::remove(current().path().c_str());
        inst.prompter.clear();
        ReportChain(frame).start(kind());
        ASSERT_NE(view(), nullptr);
        EXPECT_EQ(frame.state().m_pageText, pageText);
        EXPECT_EQ(inst.prompter.texts(), std::vector<std::string>{message});
    }

    // View Saved Report in the kind's mode refuses a saved report of another kind, in this message.
    void expectSavedReportRefused(const std::string& path, const std::string& message) {
        frame.state().m_mode = kind();
        inst.prompter.clear();
        viewSavedReport(path);
        EXPECT_EQ(view(), nullptr);
        EXPECT_EQ(inst.prompter.texts(), std::vector<std::string>{message});
    }
};

} // namespace testsupport
