/*
 * Drives the create, sound and delete dialogs without a user: each test builds a dialog, sets its
 * members or controls, calls its handlers directly and reads the widgets back. The delete tests
 * run against an Installation in which an index is written before the dialog is built, since the
 * list is checked straight after construction. Questions are answered from a queue in the
 * prompter, so an answer has to be queued before the call that asks.
 */
#include "database/CDatabasescreate.h"
#include "database/CDatabasesdelete.h"
#include "database/CDbopen.h"
#include "database/CreateDatabase.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/gui/FileDialogAnswer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using testsupport::Installation;

namespace {

TEST(DatabaseDialogsTest, CreateDialogTitlesAndDigestChoice) {
    CDatabasescreate fileContents(session::Kind::FileContents);
    EXPECT_EQ(fileContents.windowTitle(), "Create a new file database.");
    EXPECT_TRUE(fileContents.findChild<QGroupBox*>("digest1362")->isEnabled());
    CDatabasescreate permissions(session::Kind::Permissions);
    EXPECT_EQ(permissions.windowTitle(), "Create a new permissions database.");
    EXPECT_FALSE(permissions.findChild<QGroupBox*>("digest1362")->isEnabled());
    EXPECT_EQ(CDatabasescreate(session::Kind::Registry).windowTitle(),
              "Create a new registry structure database.");

    // The members and the controls trade values both ways; the edits take 255 characters.
    fileContents.m_strLocation = "/srv/db";
    // Both members are set before UpdateData(false), which carries them into the controls; the
    // later UpdateData(true) goes the other way and overwrites the members.
    fileContents.m_strName = "stock";
    fileContents.m_nDigest = 3;
    fileContents.UpdateData(false);
    EXPECT_EQ(fileContents.locationEdit()->text(), "/srv/db");
    EXPECT_EQ(fileContents.digestGroup()->checkedId(), 3);
    // The edit cuts 300 characters to 255, so that is the size the member receives. The digest
    // button was not touched in between, so 3 comes back unchanged.
    fileContents.nameEdit()->setText(QString(300, 'n'));
    fileContents.UpdateData(true);
    EXPECT_EQ(fileContents.m_strName.size(), 255u);
    EXPECT_EQ(fileContents.m_nDigest, 3);
}

TEST(DatabaseDialogsTest, TheSoundDialogNamesItsButtons) {
    CDbopen sound;
    EXPECT_EQ(sound.windowTitle(), "Select WAV file.");
    EXPECT_EQ(testsupport::AcceptLabel(sound), "Select");
    EXPECT_EQ(sound.nameFilters(), QStringList{"WAV (*.WAV *.wav)"});

    // Cancel leaves the WAV-file text as it was.
    std::string wav = "/old/bell.wav";
    // The timer is set before ChooseWavFile because that call does not return until its dialog
    // closes; the timer fires inside the dialog's event loop. The dialog is found by type, as
    // ChooseWavFile creates it and hands out no pointer.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<CDbopen*>(w))
                dialog->reject();
    });
    EXPECT_FALSE(CDbopen::ChooseWavFile(nullptr, wav));
    EXPECT_EQ(wav, "/old/bell.wav");
}

TEST(DatabaseDialogsTest, DeleteDialogListsDeletesAndRefreshes) {
    Installation inst;
    const std::string a = inst.databasePath("a"), b = inst.databasePath("b");
    testsupport::WriteFile(a, "x");
    testsupport::WriteFile(b, "x");
    // The records stand as b, then a, while the list is expected to start with a, so the order
    // comes from sorting and not from the index.
    inst.writeIndex(Installation::Record(b + "*0", "3") + Installation::Record(a, "R"));
    std::vector<std::string> removed;
    CDatabasesdelete dialog(inst.frame, inst.prompter, inst.settings);
    // The callback holds a reference to removed, which is declared before the dialog and so
    // outlives it.
    dialog.setRecentListRemover([&](const std::string& path) { removed.push_back(path); });
    QComboBox* list = dialog.databaseList();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(0).toStdString(), a);
    EXPECT_TRUE(list->currentText().isEmpty());

    dialog.OnDelete(); // empty text: nothing at all
    EXPECT_TRUE(inst.prompter.texts().empty());

    // The path is put in as typed text, without picking a list item; OnDelete works from that
    // text.
    list->setEditText(QString::fromStdString(b));
    inst.prompter.queue(ui::Answer::No);
    dialog.OnDelete();
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentText().toStdString(), b); // No changes nothing

    // After Yes the list is read again: b is gone, a moves to be the only item and the text is
    // cleared. The remover gets the plain path b, without the "*0" of its record.
    inst.prompter.queue(ui::Answer::Yes);
    dialog.OnDelete();
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(list->itemText(0).toStdString(), a);
    EXPECT_TRUE(list->currentText().isEmpty());
    EXPECT_EQ(removed, std::vector<std::string>{b});
    EXPECT_TRUE(inst.prompter.sawText(b + ", and its backups successfully deleted."));
}

// The dialog offers a complete system, not its components, which go only with it.
TEST(DatabaseDialogsTest, DeleteDialogOffersACompleteSystemWithoutItsComponents) {
    Installation inst;
    const std::string sys = inst.databasePath("m"), tree = inst.databasePath("treeD");
    // Six records give two items. The four that extend m by D, P, R or S belong to it, while treeD
    // also ends in D but stays listed, because no database named tree is registered.
    inst.writeIndex(Installation::Record(sys + "*0", "3") + Installation::Record(sys + "D", "D") +
                    Installation::Record(sys + "P", "P") + Installation::Record(sys + "R", "R") +
                    Installation::Record(sys + "S", "S") + Installation::Record(tree, "D"));
    CDatabasesdelete dialog(inst.frame, inst.prompter, inst.settings);
    QComboBox* list = dialog.databaseList();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(0).toStdString(), sys);
    EXPECT_EQ(list->itemText(1).toStdString(), tree);
}

} // namespace
