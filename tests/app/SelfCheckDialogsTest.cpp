/*
 * Checks the self-check notices in two ways: as dialogs built directly and inspected label by
 * label, and through a main window that runs the check over a temporary installation. The fixture
 * writes the settings, a program file, its stored digest and a help file, then builds the frame
 * and puts a recording callback in place of the notices. Because the check starts only after the
 * window is shown, a test can still alter the folder first. It then calls showAndWaitForTheCheck
 * and reads the recorded notices, the prompter's messages and the frame's state.
 */
#include "app/CAppcheckchanged.h"
#include "app/CAppcheckmissing.h"
#include "app/CHelpcheck.h"
#include "app/CMainFrame.h"
#include "crypto/Md5.h"
#include "session/ConfigValues.h"
#include "session/SelfCheck.h"
#include "session/ShellCommands.h"
#include "support/FixtureTree.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"
#include "support/gui/Screenshot.h"

#include <QLabel>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The notices as the user sees them: the headline in red, the website as a blue link where the
// notice names it. Their pictures are kept when a folder for them is given:
//   DARIRUDIZI_SCREENSHOT_DIR=docs/screenshots QT_QPA_PLATFORM=xcb
//   xvfb-run -a -s "-screen 0 1280x800x24" build/tests/app/app_gui_tests
TEST(SelfCheckNotices, ShowTheirHeadlineInRedAndTheWebsiteAsALink) {
    // The pointer to the base class lets one loop run over three dialog types. The picture name
    // serves both as the trace label of a failure and as the name given to the screenshot.
    struct Case {
        std::unique_ptr<SelfCheckNoticeDialog> dialog;
        QString title;
        QString headlineStart;
        QStringList links;
        const char* picture;
    };
    const QString website = QString::fromLatin1(shell::kWebsiteAddress);
    Case cases[] = {
        {std::make_unique<CAppcheckmissing>(),
         "Application file integrity check.",
         "THE FILE USED TO VERIFY THE INTEGRITY OF DARIRUDIZI\nCANNOT BE FOUND !",
         {},
         "selfcheck-appcheckmissing.png"},
        {std::make_unique<CAppcheckchanged>(),
         "Application file integrity check.",
         "EITHER THE APPLICATION FILE [ darirudizi ] OR THE FILE USED TO VERIFY THE\n",
         {website, website},
         "selfcheck-appcheckchanged.png"},
        {std::make_unique<CHelpcheck>(),
         "Help file integrity check.",
         "THE DARIRUDIZI HELP FILE HAS BEEN MODIFIED !",
         {},
         "selfcheck-helpcheck.png"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.picture);
        SelfCheckNoticeDialog& dialog = *c.dialog;
        EXPECT_TRUE(dialog.headline().startsWith(c.headlineStart))
            << dialog.headline().toStdString();
        EXPECT_EQ(dialog.links(), c.links);
        const auto* headline = dialog.findChild<QLabel*>("text1276");
        ASSERT_NE(headline, nullptr);
        // The notice's last words end a sentence: no colon waits for addresses left out.
        QString lastLine;
        // Each non-empty label other than the headline overwrites the one before, so lastLine ends
        // as the last text in the order of the dialog's children.
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            if (label != headline && !label->text().isEmpty())
                lastLine = label->text();
        EXPECT_FALSE(lastLine.trimmed().endsWith(u':')) << lastLine.toStdString();
        EXPECT_EQ(headline->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            // The blue is looked for in the link's own markup, because the palette tells only the
            // label's general text colour, as it does for the red headline.
            if (label->text().contains("<a href")) {
                EXPECT_TRUE(label->text().contains("color:#0000ff")) << label->text().toStdString();
            }
        }

        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // Only a run that keeps pictures pays for this pause; an ordinary run goes straight on.
        if (testsupport::ScreenshotsAsked())
            QTest::qWait(150);
        testsupport::CheckScreenshot(dialog, {c.title}, c.picture);
        dialog.close();
    }
}

// The main window runs the self-check once its first paints are done, over the installation its
// settings name.
class FrameSelfCheck : public ::testing::Test {
protected:
    // A fatal failure in here makes gtest skip the test body, so no test runs over a half-made
    // installation.
    void SetUp() override {
        ASSERT_TRUE(session::WriteConfigValue("Install Directory", folder.path() + "/", prompter));
        for (const session::SettingRule& rule : session::AllSettings())
            ASSERT_TRUE(session::WriteConfigValue(rule.name, rule.firstValue, prompter));
        const std::string program = testsupport::RandomBytes(70'000, 5);
        testsupport::WriteFile(folder.file("darirudizi"), program);
        // The digest is taken from the very bytes written as the program and stored as 16 raw
        // bytes, not as 32 hex digits. The program therefore passes, and a notice can come only
        // from the help file.
        const crypto::Md5Digest digest = crypto::MD5OfBytes(program.data(), program.size());
        testsupport::WriteFile(folder.file("App SC"),
                               std::string(reinterpret_cast<const char*>(digest.data()), 16));
        testsupport::WriteFile(folder.file("Darirudizi.qch"), "not the help file the build made");
        frame = std::make_unique<CMainFrame>(&prompter);
        frame->SetSelfCheckNotices([this](session::SelfCheckNotice notice) {
            notices.push_back(notice);
            operationRunning = frame->state().m_operation.running();
        });
    }

    // The window title is what tells that the check is over. QTRY_COMPARE keeps the event loop
    // turning while it waits, without which the check could not run, and the last 50 ms let events
    // still queued be handled.
    void showAndWaitForTheCheck() {
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        QTRY_COMPARE(frame->windowTitle(), QStringLiteral("Darirudizi"));
        QTest::qWait(50);
    }

    // Members are destroyed in reverse order, so the frame goes before the prompter it points to,
    // the folder and the scoped settings. Keep the frame below these three.
    testsupport::ScopedSettings settings;
    testsupport::TempDir folder;
    testsupport::ScriptedPrompter prompter;
    std::unique_ptr<CMainFrame> frame;
    std::vector<session::SelfCheckNotice> notices;
    bool operationRunning = false;
};

TEST_F(FrameSelfCheck, ShowsTheResultAndTheNoticeOfAChangedHelpFile) {
    showAndWaitForTheCheck();
    EXPECT_EQ(frame->state().m_selfCheckResult, session::kProgramIntact);
    EXPECT_EQ(notices,
              std::vector<session::SelfCheckNotice>{session::SelfCheckNotice::HelpFileChanged});
    EXPECT_EQ(frame->statusText(), "Ready");
    // gtest evaluates the streamed text only when the expectation fails, so front() is not called
    // when nothing was shown.
    EXPECT_TRUE(prompter.shown().empty()) << prompter.texts().front();
}

// A FIFO in the help file's place gets the notice of a changed help file, not a file error, and
// the folder's permissions are still checked.
TEST_F(FrameSelfCheck, AHelpFileReplacedByAFifoIsAChangedHelpFileAndThePermissionsFollow) {
    // The regular file from SetUp has to go first, since a FIFO cannot be made at a name already
    // taken. Nobody ever writes to this FIFO, so a check that simply opened it for reading would
    // hang.
    std::filesystem::remove(folder.file("Darirudizi.qch"));
    testsupport::MakeFifo(folder.file("Darirudizi.qch"));
    std::vector<std::string> folderSteps;
    // Only the check step is given. It notes each call, so the comparison with a single "check"
    // fails both when the step is left out and when it runs twice.
    frame->SetFolderPermissionSteps({.keepsAcls = {},
                                     .check =
                                         [&] {
                                             folderSteps.push_back("check");
                                             return 1;
                                         },
                                     .offerRecording = {}});

    showAndWaitForTheCheck();
    EXPECT_EQ(notices,
              std::vector<session::SelfCheckNotice>{session::SelfCheckNotice::HelpFileChanged});
    EXPECT_TRUE(prompter.shown().empty()) << prompter.texts().front();
    EXPECT_EQ(folderSteps, std::vector<std::string>{"check"});
    EXPECT_EQ(frame->statusText(), "Ready");
}

// The link leads to the same bytes the digest was made from, so a check that followed it would
// report the program intact. Expected instead are one error, the result kProgramNotTested and no
// notice, not even for the help file that SetUp made wrong.
TEST_F(FrameSelfCheck, AProgramFileReplacedByASymlinkGetsTheFileErrorNamingIt) {
    const std::string program = folder.file("darirudizi");
    std::filesystem::rename(program, folder.file("real"));
    testsupport::MakeSymlink(folder.file("real"), program);

    showAndWaitForTheCheck();
    // This is an ASSERT because the lines below index the first message.
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_NE(prompter.shown()[0].text.find(program), std::string::npos)
        << prompter.shown()[0].text;
    EXPECT_EQ(prompter.shown()[0].icon, ui::Icon::Error);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(frame->state().m_selfCheckResult, session::kProgramNotTested);
    EXPECT_EQ(frame->statusText(), "Ready");
}

} // namespace
