/*
 * Works the dialog for choosing a database as a user would, on real files in a temporary folder.
 * The dialog is given the registered paths and accepts only those, whether typed as a name, typed
 * as a whole path or picked from the Find All list. Since choose() blocks, the steps run from a
 * timer inside its event loop, and the tests then read the result, chosenPath() and the prompter's
 * texts.
 */
#include "database/CSelectcheck.h"
#include "support/FixtureTree.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class SelectcheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"db/stock", "db/stock~", "other/stock"})
            testsupport::WriteFile(dir.file(name), "x");
    }
    // Runs the dialog, doing `steps` once it is shown.
    bool Run(CSelectcheck& dialog, std::function<void()> steps) {
        dialog.setDirectory(QString::fromStdString(dir.file("db")));
        // The zero timer fires once choose() runs its event loop. If the steps leave the dialog
        // open it is rejected, as choose() would otherwise not return; a refused choice therefore
        // ends as false.
        QTimer::singleShot(0, &dialog, [&dialog, steps] {
            steps();
            if (dialog.isVisible())
                dialog.reject();
        });
        return dialog.choose();
    }
    // Looks the field up by its object name, so renaming it in the dialog makes this return null.
    QLineEdit* FileNameEdit(CSelectcheck& dialog) {
        return dialog.findChild<QLineEdit*>("fileNameEdit");
    }

    testsupport::TempDir dir;
    testsupport::ScriptedPrompter prompter;
};

TEST_F(SelectcheckTest, AcceptsOnlyListedDatabasesTypedInTheirFolder) {
    CSelectcheck dialog(session::Kind::FileContents, {dir.file("db/stock")}, prompter);
    EXPECT_EQ(dialog.windowTitle(), "Open Database");
    EXPECT_EQ(dialog.m_nDatabaseCount, 1);
    EXPECT_FALSE(Run(dialog, [&] {
        // The file does exist on disk, so the refusal comes from the list of registered paths.
        FileNameEdit(dialog)->setText("stock~"); // the backup copy is not registered
        dialog.OnOK();
        EXPECT_TRUE(dialog.isVisible());
    }));
    CSelectcheck again(session::Kind::FileContents, {dir.file("db/stock")}, prompter);
    EXPECT_TRUE(Run(again, [&] {
        FileNameEdit(again)->setText("stock");
        again.OnOK();
    }));
    EXPECT_EQ(again.chosenPath(), dir.file("db/stock"));
    EXPECT_EQ(prompter.texts(),
              std::vector<std::string>{dir.file("db/stock~") +
                                       " is not a valid database. To show all valid databases "
                                       "use the  'Find All'  box."});
}

TEST_F(SelectcheckTest, FindAllOffersTheRegisteredDatabases) {
    // The paths are given out of order on purpose: sorted, "db/stock" is entry 0 and "other/stock"
    // entry 1.
    CSelectcheck dialog(session::Kind::DirectoryStructure,
                        {dir.file("other/stock"), dir.file("db/stock")}, prompter);
    EXPECT_EQ(dialog.windowTitle(), "Select a Directory Structure Database To Be Checked");
    const bool chosen = Run(dialog, [&] {
        dialog.findAllBox()->setChecked(true);
        // Ticking the box may open the drop-down list. Its events run first, and an open popup is
        // then closed so that it does not take the input of the next steps.
        QApplication::processEvents();
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        EXPECT_FALSE(FileNameEdit(dialog)->isVisible());
        EXPECT_EQ(dialog.databaseCombo()->count(), 2);
        // An unlisted path leaves the dialog open, so the same dialog can go on to a valid entry.
        // The hint differs from that of the file name field.
        dialog.databaseCombo()->setEditText("/nowhere/db");
        dialog.OnOK();
        dialog.databaseCombo()->setCurrentIndex(1);
        dialog.OnOK();
    });
    EXPECT_TRUE(chosen);
    EXPECT_EQ(dialog.chosenPath(), dir.file("other/stock")); // the list is sorted
    EXPECT_EQ(prompter.texts(),
              std::vector<std::string>{"/nowhere/db is not a valid database. A valid database "
                                       "can be selected from the drop-down box."});
}

TEST_F(SelectcheckTest, EnterOnATypedPathOpensItAndEscapeCancels) {
    // A whole path typed in another folder, as the user types it, then Enter.
    CSelectcheck typed(session::Kind::FileContents, {dir.file("db/stock")}, prompter);
    EXPECT_TRUE(Run(typed, [&] {
        // Moves away from the folder set by Run, so the typed path can't be found by its name
        // alone.
        typed.setDirectory(QString::fromStdString(dir.file("other")));
        // The window must be active for the field to get the focus, on which the typed keys and
        // Enter depend.
        QApplication::setActiveWindow(&typed);
        FileNameEdit(typed)->setFocus();
        QTest::keyClicks(FileNameEdit(typed), QString::fromStdString(dir.file("db/stock")));
        QTest::keyClick(FileNameEdit(typed), Qt::Key_Return);
    }));
    EXPECT_EQ(typed.chosenPath(), dir.file("db/stock"));

    CSelectcheck dialog(session::Kind::FileContents, {dir.file("db/stock")}, prompter);
    const bool chosen = Run(dialog, [&] {
        // A valid database is both selected and typed before Escape, so the empty path shows that
        // cancelling discards the choice.
        dialog.selectFile(QString::fromStdString(dir.file("db/stock")));
        FileNameEdit(dialog)->setText("stock");
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_FALSE(chosen);
    EXPECT_TRUE(dialog.chosenPath().empty());
    EXPECT_TRUE(prompter.texts().empty());
}

} // namespace
