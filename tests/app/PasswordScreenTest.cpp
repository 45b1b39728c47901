/*
 * Types and clicks through the password screen and opens the help and about windows, checking what
 * each keeps, shows and returns. The password tests share a fixture that supplies folders, a help
 * counter and a fixed clock, so a reset works on temporary files and gives a predictable file
 * name. Key presses go to the entry field, while the password is read from the screen, because the
 * field holds only masks. The help tests open topics by name and look for the missing-topic text.
 */
#include "app/CAboutbox.h"
#include "app/CPasswordscreen.h"
#include "session/DatabaseKind.h"
#include "support/FixtureTree.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"
#include "support/gui/Screenshot.h"
#include "windows/CHelpWindow.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::ReadFile;
using testsupport::ScriptedPrompter;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Declaration order matters: the screen comes last because its callbacks use the members above it,
// and it is destroyed first for the same reason.
struct ScreenFixture {
    ScriptedPrompter prompter;
    TempDir dir;
    crypto::InstallationPaths folders{dir.path() + "/backup/", dir.path() + "/schedule/",
                                      dir.path() + "/install/"};
    int helpShown = 0;
    // The clock callback returns 0, so a reset stamps its kept files with the first second of
    // 1970. The folders are looked up through a callback, not handed over as a value.
    CPasswordscreen screen{{&prompter, [this] { return std::optional(folders); },
                            [this](QWidget*) { ++helpShown; }, [] { return std::time_t(0); }}};

    ScreenFixture() {
        for (const std::string& folder :
             {folders.backupFolder, folders.checkingScheduleFolder, folders.installFolder})
            testsupport::MakeDirs(folder);
        screen.show();
        // A constructor can't contain a fatal ASSERT, so a window that fails to appear is only
        // recorded.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&screen));
    }
    void type(const QString& text) { QTest::keyClicks(screen.entryField(), text); }
};

} // namespace

TEST(PasswordScreen, TypedCharactersAreHiddenAndEnterEndsTheScreen) {
    ScreenFixture f;
    f.type("abc");
    EXPECT_EQ(f.screen.password(), "abc");
    EXPECT_EQ(f.screen.entryField()->text(), "***") << "only masks stay in the field";
    QTest::keyClick(f.screen.entryField(), Qt::Key_Return);
    EXPECT_EQ(f.screen.result(), QDialog::Accepted);
    EXPECT_EQ(f.screen.m_bExit, 0);

    // Clears the kept password and the masks together; if one were left, the field would no longer
    // match the entry.
    f.screen.ClearPassword();
    EXPECT_EQ(f.screen.password(), "");
    EXPECT_EQ(f.screen.entryField()->text(), "");
}

TEST(PasswordScreen, StarClearsTheEntryAndEscapeEndsItToo) {
    ScreenFixture f;
    // The star is a command and not a character: it drops "ab", and only "cd" remains.
    f.type("ab*cd");
    EXPECT_EQ(f.screen.password(), "cd");
    QTest::keyClick(f.screen.entryField(), Qt::Key_Escape);
    EXPECT_EQ(f.screen.result(), QDialog::Rejected);
    EXPECT_EQ(f.screen.password(), "cd") << "start-up tests the password after Escape as well";
}

TEST(PasswordScreen, BackspaceDeletesTheLastCharacter) {
    ScreenFixture f;
    f.type("abc");
    QTest::keyClick(f.screen.entryField(), Qt::Key_Backspace);
    EXPECT_EQ(f.screen.password(), "ab");
    EXPECT_EQ(f.screen.entryField()->text(), "**");
    f.type("d");
    EXPECT_EQ(f.screen.password(), "abd") << "typing goes on after the shortened entry";
    f.type("*x");
    EXPECT_EQ(f.screen.password(), "x") << "a star still clears the entry";
}

TEST(PasswordScreen, TakesAtMost128Characters) {
    ScreenFixture f;
    // Two different halves make up the 128 characters, so the comparison shows that the first 128
    // are kept in order and the extra "zz" is dropped.
    const QString typed = QString(64, 'x') + QString(64, 'y');
    f.type(typed + "zz");
    EXPECT_EQ(f.screen.password(), typed.toStdString());
    EXPECT_EQ(f.screen.entryField()->text().size(), 128);
}

TEST(PasswordScreen, ExitSetsItsFlagAndHelpShowsTheTopic) {
    ScreenFixture f;
    f.type("secret");
    // Help is counted and must not end the screen; the exit button below sets its flag and closes
    // it.
    QTest::mouseClick(f.screen.helpButton(), Qt::LeftButton);
    EXPECT_EQ(f.helpShown, 1);
    EXPECT_TRUE(f.screen.isVisible()) << "the screen stays open for help";
    QTest::mouseClick(f.screen.exitButton(), Qt::LeftButton);
    EXPECT_EQ(f.screen.m_bExit, 1);
    EXPECT_FALSE(f.screen.isVisible());
}

TEST(PasswordScreen, ResetAnsweredNoChangesNothingAndYesResetsKeepingTheOldFiles) {
    ScreenFixture f;
    const std::string index = f.folders.backupFolder + "Database Index";
    WriteFile(index, "sixteen bytes...");
    // Answers are queued before the click, because the question is asked and answered while the
    // click is being handled.
    f.prompter.queue(ui::Answer::No);
    QTest::mouseClick(f.screen.resetButton(), Qt::LeftButton);
    EXPECT_EQ(f.screen.m_bReset, 0);
    EXPECT_EQ(ReadFile(index), "sixteen bytes...");
    EXPECT_TRUE(f.screen.entryField()->hasFocus());
    ASSERT_EQ(f.prompter.shown().size(), 1u);
    EXPECT_EQ(f.prompter.shown()[0].buttons, ui::Buttons::YesNo);
    EXPECT_NE(f.prompter.shown()[0].text.find("Are you sure you would like to reset Darirudizi."),
              std::string::npos);

    f.prompter.queue(ui::Answer::Yes);
    // The same button with the other answer: the index is emptied and its old content moves to a
    // file with the clock's time in its name.
    QTest::mouseClick(f.screen.resetButton(), Qt::LeftButton);
    EXPECT_EQ(f.screen.m_bReset, 1);
    EXPECT_EQ(ReadFile(index), "");
    // Time 0 in UTC is written 19700101T000000Z.
    EXPECT_EQ(ReadFile(index + ".reset-19700101T000000Z"), "sixteen bytes...");
    EXPECT_EQ(ReadFile(f.folders.checkingScheduleFolder + "Database Checking Schedule"), "");
    EXPECT_TRUE(f.screen.isVisible());
}

TEST(HelpWindow, OpensEachTopicOfTheHelpFile) {
    QWidget owner;
    // The topics the windows' Help buttons open, as they name them.
    const session::DatabaseKind& files = session::KindRow(session::Kind::FileContents);
    const session::DatabaseKind& services = session::KindRow(session::Kind::Services);
    // Taken from the kind table, so a topic renamed there but not in the help file fails here.
    const std::string_view opened[] = {files.createHelpTopic, files.checkHelpTopic,
                                       services.openHelpTopic, "databasesdelete.html"};
    std::vector<std::string> topics = {"passwordscreen.html",  "quickstartfiles.html",
                                       "quickstartdir.html",   "quickstartperm.html",
                                       "quickstartreg.html",   "quickstartservs.html",
                                       "quickstartcomp.html",  "ack.html",
                                       "recentdatabases.html", "closing.html"};
    topics.insert(topics.end(), std::begin(opened), std::end(opened));
    for (const std::string& topic : topics) {
        CHelpWindow* window = ShowHelpTopic(&owner, {}, topic);
        EXPECT_EQ(window->currentTopic(), QString::fromStdString(topic));
        // An unknown topic still opens a window, so the text is searched for the not-found
        // message.
        EXPECT_FALSE(window->browser()->toPlainText().contains("can't be found")) << topic;
    }
    // Without a topic the window opens on the index page.
    CHelpWindow* main = ShowHelpTopic(&owner, {});
    EXPECT_EQ(main->currentTopic(), "index.html");
    EXPECT_TRUE(main->browser()->toPlainText().contains("Darirudizi records"));
    // The same pointer comes back for the same owner, even when the topic doesn't exist.
    EXPECT_EQ(ShowHelpTopic(&owner, {}, "nosuch.html"), main) << "one window per owner";
    EXPECT_TRUE(main->browser()->toPlainText().contains("can't be found"));
}

TEST(HelpWindow, AMissingHelpFileIsSaidInTheWindow) {
    CHelpWindow window("/nonexistent/Darirudizi.qch");
    window.showTopic("ack.html");
    EXPECT_TRUE(window.browser()->toPlainText().contains("The help file can't be found"));
    window.close();
}

TEST(AboutBox, AcknowledgementsOpenTheirTopicOverTheBox) {
    CHelpWindow* shown = nullptr;
    // The box hands itself to the callback as owner, which is why the help window's parent must be
    // the box.
    CAboutbox box(
        [&](QWidget* owner, const char* topic) { shown = ShowHelpTopic(owner, {}, topic); });
    box.show();
    QTest::mouseClick(box.acknowledgementsButton(), Qt::LeftButton);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->currentTopic(), "ack.html");
    EXPECT_EQ(shown->parentWidget(), &box);
    EXPECT_TRUE(shown->browser()->toPlainText().contains("libacl"));
    EXPECT_TRUE(box.isVisible());
}

// The screen as the documentation pictures it, kept when DARIRUDIZI_SCREENSHOT_DIR names a folder
// (run under a real X server for true fonts).
TEST(PasswordScreen, Screenshot) {
    ScreenFixture f;
    f.type("secret");
    // The extra wait is spent only when pictures are being kept.
    if (testsupport::ScreenshotsAsked())
        QTest::qWait(200);
    testsupport::CheckScreenshot(f.screen, {"Darirudizi", QSize(798, 564)}, "password.png");
}
