/*
 * Works the configuration sheet as a user would, clicking its buttons, filling its fields and
 * turning its tabs, then checks widget states, recorded sounds and messages, and the outcome. Each
 * test builds a SheetFixture, which gives the sheet its values and records what it plays, says and
 * asks help for. Pages are reached through the sheet's own pointers, and some controls by object
 * name. The sheet never runs a modal loop here: a test shows it or just clicks, and reads
 * outcome() after OK or Cancel.
 */
#include "app/CMru.h"
#include "app/CPrpAudio.h"
#include "app/CPrpBakgrndCk.h"
#include "app/CPrpPagesz.h"
#include "app/CPrpemail.h"
#include "app/CPrppgBkp.h"
#include "app/CPrpst.h"
#include "support/RecordingSoundPlayer.h"
#include "support/ScriptedPrompter.h"
#include "support/gui/Screenshot.h"
#include "windows/CHelpWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using database::ConfigurationValues;

namespace {

// A sheet over the given values, with its samples and messages recorded.
struct SheetFixture {
    // The sheet is built from the member, not the parameter, which has been moved from by then.
    explicit SheetFixture(ConfigurationValues values = {}) : shown(std::move(values)) {}
    // Members are built in the order declared, and the sheet's initializer uses the four above it,
    // so sheet must stay last. It is then also destroyed first.
    ConfigurationValues shown;
    testsupport::ScriptedPrompter prompter;
    testsupport::RecordingSoundPlayer samples;
    std::vector<std::string> helpShown;
    CPrpst sheet{shown,
                 {prompter, samples, [this](const std::string& t) { helpShown.push_back(t); }}};
};

} // namespace

TEST(ConfigurationSheet, PagesEnableTheirControlsByTheirBoxes) {
    ConfigurationValues values;
    values.backupBesideDatabase = true;
    values.recentListOn = false;
    SheetFixture f(values);
    CPrppgBkp& backup = *f.sheet.m_backupPage;
    f.sheet.show();
    EXPECT_TRUE(backup.m_character->isEnabled());
    EXPECT_FALSE(backup.m_folder->isEnabled());
    // click() does nothing on a disabled button, so each click in this test also needs its control
    // to be enabled at that point.
    backup.m_sameAsDatabase->click(); // a location of its own
    EXPECT_TRUE(backup.m_folder->isEnabled());
    EXPECT_TRUE(backup.m_browse->isEnabled());
    backup.m_backupEachDatabase->click(); // no copies: nothing of them can be changed
    // Naming QWidget* as the element type lets pointers to different widget classes share one
    // list.
    for (QWidget* control : std::initializer_list<QWidget*>{
             backup.m_character, backup.m_sameAsDatabase, backup.m_folder, backup.m_browse})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    backup.m_backupListedFiles->click();
    EXPECT_FALSE(backup.m_encrypt->isEnabled());

    CMru& interface = *f.sheet.m_interfacePage;
    EXPECT_FALSE(interface.m_recentListLength->isEnabled());
    interface.m_recentListOn->click();
    EXPECT_TRUE(interface.m_recentListLength->isEnabled());

    CPrpemail& email = *f.sheet.m_emailPage;
    // The test sets no value for notification, so this relies on the default being off; one click
    // then turns it on.
    EXPECT_FALSE(email.m_recipient->isEnabled());
    email.m_notification->click();
    EXPECT_TRUE(email.m_recipient->isEnabled());
    EXPECT_TRUE(email.m_timeout->isEnabled());

    // Each Help button opens its own page's topic.
    std::vector<std::string> topics;
    // Leaving a page runs its range check, so the default numbers must be in range for this loop
    // to reach each tab. The search starts at the page's widget, which is why one object name
    // serves all pages.
    for (int i = 0; i < f.sheet.m_tabs->count(); ++i) {
        f.sheet.m_tabs->setCurrentIndex(i);
        f.sheet.m_tabs->widget(i)->findChild<QPushButton*>("help")->click();
    }
    // Topics are recorded in click order, so this list also pins the order of the tabs.
    EXPECT_EQ(f.helpShown,
              (std::vector<std::string>{"configbackup.html", "configaudio.html",
                                        "configbackgroundchecking.html", "configpagesize.html",
                                        "configinterface.html", "configemail.html"}));
    QWidget owner;
    // The window could name the topic and still have no page for it, so its text is searched as
    // well.
    for (const std::string& topic : f.helpShown) {
        CHelpWindow* window = ShowHelpTopic(&owner, {}, topic);
        EXPECT_EQ(window->currentTopic(), QString::fromStdString(topic));
        EXPECT_FALSE(window->browser()->toPlainText().contains("can't be found")) << topic;
    }
}

// A click plays the choice as a sample, which never holds the sheet; the WAV file heard is the one
// the page holds, not what the field shows now.
TEST(ConfigurationSheet, SamplesPlayInTheBackground) {
    ConfigurationValues values;
    values.changeSoundFile = "/sounds/held.wav";
    SheetFixture f(values);
    CPrpAudio& audio = *f.sheet.m_audioPage;
    audio.m_soundFile->setText("/sounds/typed.wav");
    for (const char* name :
         {"bleep", "countdownSilent", "calm", "warning", "alarm", "changeSilent", "wavFile"})
        audio.findChild<QRadioButton*>(name)->click();
    using Source = ui::SoundRequest::Source;
    // Seven clicks leave five requests: the two silent buttons ask for none and the others follow
    // in click order, so "warning" gives "zaaz" and "alarm" gives "rml".
    EXPECT_EQ(f.samples.samples,
              (std::vector<ui::SoundRequest>{{Source::Resource, "blp"},
                                             {Source::Resource, "clm"},
                                             {Source::Resource, "zaaz"},
                                             {Source::Resource, "rml"},
                                             {Source::File, "/sounds/held.wav"}}));
    EXPECT_TRUE(f.samples.played.empty());

    // Browse puts the chosen file into the page, and the page's values back into its controls.
    audio.setWavFileChooser([](QWidget*, std::string& path) {
        // The chooser hands back its file through the reference, and true reports that one was
        // chosen.
        path = "/sounds/chosen.wav";
        return true;
    });
    audio.m_browse->click();
    EXPECT_EQ(audio.m_soundFile->text(), "/sounds/chosen.wav");
    audio.findChild<QRadioButton*>("wavFile")->click();
    EXPECT_EQ(f.samples.samples.back().name, "/sounds/chosen.wav");
}

// A number outside its field's range keeps its page in front, whether the user leaves the page or
// confirms the sheet; Cancel takes nothing from it.
TEST(ConfigurationSheet, AFieldOutsideItsRangeKeepsItsPageInFront) {
    SheetFixture f;
    f.sheet.show();
    const int pageSize = f.sheet.m_tabs->indexOf(f.sheet.m_pageSizePage);
    f.sheet.m_tabs->setCurrentIndex(pageSize);
    // One below the lowest number allowed, 1000.
    f.sheet.m_pageSizePage->m_rows->setText("999");
    f.sheet.m_tabs->setCurrentIndex(0);
    EXPECT_EQ(f.sheet.m_tabs->currentIndex(), pageSize);
    // An empty field is refused with a message of its own, not the one about the range.
    f.sheet.m_pageSizePage->m_rows->setText("");
    f.sheet.m_ok->click();
    EXPECT_TRUE(f.sheet.isVisible());
    // One message for each refusal: bringing the page back to the front adds no third.
    EXPECT_EQ(f.prompter.texts(),
              (std::vector<std::string>{"Please enter an integer between 1000 and 65000.",
                                        "Please enter an integer."}));

    // The upper limit itself is accepted.
    f.sheet.m_pageSizePage->m_rows->setText("65000");
    f.sheet.m_ok->click();
    EXPECT_FALSE(f.sheet.isVisible());
    EXPECT_TRUE(f.sheet.outcome().confirmed);
    EXPECT_EQ(f.sheet.outcome().values.rowsPerPage, 65000);

    SheetFixture cancelled;
    cancelled.sheet.show();
    cancelled.sheet.m_tabs->setCurrentIndex(
        cancelled.sheet.m_tabs->indexOf(cancelled.sheet.m_pageSizePage));
    // 5 is as far out of range as the numbers refused above, but Cancel asks for no correction and
    // gives no message.
    cancelled.sheet.m_pageSizePage->m_rows->setText("5");
    cancelled.sheet.m_cancel->click();
    EXPECT_FALSE(cancelled.sheet.outcome().confirmed);
    EXPECT_EQ(cancelled.sheet.outcome().values, cancelled.shown);
    EXPECT_TRUE(cancelled.prompter.texts().empty());
}

TEST(ConfigurationSheet, BrowseTakesOnlyAFullPathForTheBackupFolder) {
    ConfigurationValues values;
    values.backupFolder = "/kept";
    // Browse is enabled only when the backup has a location of its own; otherwise the click below
    // would do nothing.
    values.backupBesideDatabase = false;
    SheetFixture f(values);
    CPrppgBkp& backup = *f.sheet.m_backupPage;
    // The accepted path comes last because it replaces the held folder, after which "/kept" could
    // no longer be expected.
    for (const auto& [chosen, shown] :
         {std::pair<std::optional<std::string>, QString>{std::nullopt, "/kept"},
          {"server:share", "/kept"},
          {"/media/backups", "/media/backups"}}) {
        // Differs from every expected text, so a refused or cancelled choice passes only if the
        // page writes its held folder back over it.
        backup.m_folder->setText("typed");
        // A structured binding can't be captured by its bare name in C++17, hence the copy made by
        // the init-capture.
        backup.setFolderChooser([chosen = chosen](QWidget*) { return chosen; });
        backup.m_browse->click();
        EXPECT_EQ(backup.m_folder->text(), shown);
    }
}

// Pictures of the six pages for the documentation.
TEST(ConfigurationSheet, Screenshots) {
    ConfigurationValues values;
    values.backupCharacter = "~";
    values.emailNotification = true;
    values.emailRecipient = "admin@example.org";
    SheetFixture f(values);
    f.sheet.resize(640, 460);
    f.sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.sheet));
    // In tab order, one name for each tab: a new tab needs its name here, since the loop runs to
    // the tab count.
    const char* names[] = {"config-backup.png",    "config-audio.png",     "config-background.png",
                           "config-page-size.png", "config-interface.png", "config-email.png"};
    for (int i = 0; i < f.sheet.m_tabs->count(); ++i) {
        f.sheet.m_tabs->setCurrentIndex(i);
        // The wait lets the page settle before its picture is taken; runs that ask for no pictures
        // are not slowed by it.
        if (testsupport::ScreenshotsAsked())
            QTest::qWait(150);
        testsupport::CheckScreenshot(f.sheet, {"Configuration."}, names[i]);
    }
}
