/*
 * Drives the removal dialogs the way a user would, by widget object name, and checks what they
 * display and which AddCriteria they hand over. Two tables feed the parameterised tests: one row
 * per dialog, and one row per text field with a length limit. The dialog tests build a fresh
 * ShownDialog from a factory, act on it through Click, Type or the widgets themselves, and read
 * criteria() once pressOk has succeeded. The help and picture tests loop over the same dialog
 * table, so a row added there reaches them too.
 */
#include "filecontents/remove/CRemovingabilities.h"
#include "filecontents/remove/CRemovingattributes.h"
#include "filecontents/remove/CRemovingcombo.h"
#include "filecontents/remove/CRemovingcontents.h"
#include "filecontents/remove/CRemovinglocation.h"
#include "filecontents/remove/CRemovingsize.h"
#include "filecontents/remove/CRemovingtime.h"
#include "filecontents/remove/CRemovingtype.h"
#include "filecontents/remove/RemoveCommands.h"
#include "support/gui/DialogDriver.h"
#include "support/gui/Screenshot.h"
#include "windows/CHelpWindow.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QTextBrowser>
#include <QTimeEdit>
#include <gtest/gtest.h>
#include <map>

using filecontents::AddCriteria;
using namespace testsupport;

namespace {

// One row of expectations per dialog. The name does three jobs: it ends the test's name, looks up
// the presets in the picture test and forms the picture's file name, so renaming a row affects all
// three.
struct RemovalDialog {
    const char* name;
    // A factory rather than a dialog, because the table is filled during static initialisation,
    // when no QApplication can be relied on, and because each test needs an instance of its own.
    DialogFactory make;
    const char* caption;
    const char* topic;
    const char* firstFocus;
    const char* location; // the location field, where the dialog has one
};

// Captions are compared character for character, including the space that ends the contents row.
const RemovalDialog kDialogs[] = {
    {"size", MakeDialog<CRemovingsize>(), "Remove files of a specific size from the database.",
     "removingsize.html", "size1078", ""},
    {"type", MakeDialog<CRemovingtype>(), "Remove files of a specific type from the database.",
     "removingtype.html", "extension1073", ""},
    {"location", MakeDialog<CRemovinglocation>(),
     "Remove files from the database according to their location.", "removinglocation.html",
     "location1093", "location1093"},
    {"time", MakeDialog<CRemovingtime>(),
     "Remove files according to their creation / modification time.", "removingtime.html", "ok1",
     ""},
    {"attributes", MakeDialog<CRemovingattributes>(), "Remove files according to their attributes.",
     "removingattributes.html", "ok1", ""},
    {"contents", MakeDialog<CRemovingcontents>(),
     "Remove files to the database according to their contents. ", "removingcontents.html",
     "text1169", ""},
    {"abilities", MakeDialog<CRemovingabilities>(),
     "Remove files according to their abilities / functionality.", "removingabilities.html", "ok1",
     ""},
    {"combo", MakeDialog<CRemovingcombo>(), "Remove files.", "removingcombo.html", "size1078",
     "location1101"},
};

class EveryRemovalDialog : public ::testing::TestWithParam<RemovalDialog> {};

// The removal takes files out of the database that is open, so only the location and combination
// dialogs ask where, and none asks about notifying.
TEST_P(EveryRemovalDialog, OpensWithItsCaptionFocusHelpAndNoAddControls) {
    ShownDialog shown(GetParam().make());
    EXPECT_EQ(shown.w().windowTitle().toStdString(), GetParam().caption);
    // Asserted, not merely expected, since the next check dereferences the focus widget.
    ASSERT_NE(shown.w().focusWidget(), nullptr);
    EXPECT_EQ(shown.w().focusWidget()->objectName().toStdString(), GetParam().firstFocus);
    EXPECT_NE(shown.w().findChild<QWidget*>("banner1120"), nullptr);
    for (const char* notify : {"check1122", "check1305"})
        EXPECT_EQ(shown.w().findChild<QWidget*>(notify), nullptr) << notify;
    // Matching on the prefix finds any line edit whose name begins with "location", so an extra or
    // renamed one fails the count below.
    const QList<QLineEdit*> locations =
        shown.w().findChildren<QLineEdit*>(QRegularExpression("^location"));
    // Dereferencing the string reads its first character: "" gives the terminator and so 0 fields,
    // "location1093" gives 'l' and so 1.
    ASSERT_EQ(locations.size(), *GetParam().location ? 1 : 0);
    if (!locations.isEmpty()) {
        EXPECT_EQ(locations.front()->objectName().toStdString(), GetParam().location);
    }
    // The spaces around the word keep "added" or "address" from matching. The search is
    // case-sensitive, so a label starting with "Add" is not caught either.
    for (const QLabel* label : shown.w().findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains(" add ")) << label->text().toStdString();

    // Comparing with a whole vector also demands that one click opens exactly one topic.
    Click(shown.w(), "help1193");
    EXPECT_EQ(shown.helpTopics, std::vector<std::string>{GetParam().topic});
}

TEST_P(EveryRemovalDialog, AsConstructedHandsOverTheDefaults) {
    ShownDialog shown(GetParam().make());
    ASSERT_TRUE(shown.pressOk());
    AddCriteria criteria = shown.dialog->criteria();
    // The moments come from the date and time pickers, so they are blanked in this copy.
    // Everything else must equal a default AddCriteria.
    criteria.firstMoment = criteria.secondMoment = {};
    EXPECT_EQ(criteria, AddCriteria{});
}

// Googletest requires these suffixes to be unique and made of letters, digits and underscores. The
// size row yields names ending in "/size".
INSTANTIATE_TEST_SUITE_P(RemovalDialogs, EveryRemovalDialog, ::testing::ValuesIn(kDialogs),
                         [](const auto& info) { return std::string(info.param.name); });

// Every help page a removal dialog opens is in the help file.
TEST(RemovalHelpTest, EveryDialogsPageIsInTheHelpFile) {
    QWidget owner;
    for (const RemovalDialog& dialog : kDialogs) {
        CHelpWindow* window = ShowHelpTopic(&owner, {}, dialog.topic);
        EXPECT_EQ(window->currentTopic(), QString(dialog.topic));
        // Checked on the page's text as well as its topic name: the notice for an absent page must
        // not appear, and words from the real page must.
        EXPECT_FALSE(window->browser()->toPlainText().contains("can't be found")) << dialog.topic;
        EXPECT_TRUE(window->browser()->toPlainText().contains("Removing Files")) << dialog.topic;
    }
}

TEST(RemovalDialogTexts, AttributeBoxesReadAsTheRemoveMenuWritesThem) {
    ShownDialog shown(MakeDialog<CRemovingattributes>()());
    const struct {
        const char* box;
        const char* text;
    } boxes[] = {{"check1124", "Read-only"},
                 {"check1126", "Hidden"},
                 {"check1129", "Archive plus any others"},
                 {"check1131", "System plus any others"},
                 {"check1135", "Any "},
                 {"check1289", "Compressed plus any others."},
                 {"check1290", "Encrypted plus any others."}};
    // The texts must match exactly, down to the space after "Any" and the full stops in the last
    // two rows.
    for (const auto& b : boxes)
        EXPECT_EQ(Child<QCheckBox>(shown.w(), b.box)->text(), b.text) << b.box;
}

// ---- Limits ----

struct FieldLimit {
    const char* name;
    DialogFactory make;
    const char* field;
    // The largest number of characters the field keeps.
    int limit;
};

// The combination's fields carry the same limits as their counterparts in the single dialogs.
const FieldLimit kLimits[] = {
    {"type_extension", MakeDialog<CRemovingtype>(), "extension1073", 260},
    {"location", MakeDialog<CRemovinglocation>(), "location1093", 260},
    {"combo_location", MakeDialog<CRemovingcombo>(), "location1101", 260},
    {"combo_extension", MakeDialog<CRemovingcombo>(), "extension1102", 260},
    {"contents_text", MakeDialog<CRemovingcontents>(), "text1169", 1024},
    {"combo_text", MakeDialog<CRemovingcombo>(), "text1169", 1024},
};

class RemovalTextLimit : public ::testing::TestWithParam<FieldLimit> {};

TEST_P(RemovalTextLimit, RefusesCharactersPastTheLimit) {
    ShownDialog shown(GetParam().make());
    auto* field = Child<QLineEdit>(shown.w(), GetParam().field);
    // One character too many: for a limit of 260, 261 go in and 260 must remain. A field that
    // rejected the whole insertion would be empty and fail.
    field->insert(QString(GetParam().limit + 1, 'A'));
    EXPECT_EQ(field->text().size(), GetParam().limit);
    // A field filled to its limit must still be accepted.
    ASSERT_TRUE(shown.pressOk());
}

INSTANTIATE_TEST_SUITE_P(RemovalDialogs, RemovalTextLimit, ::testing::ValuesIn(kLimits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RemovalDialogInput, ExtensionsTurnToCapitalsAsTyped) {
    for (const auto& [make, field] : {std::pair{MakeDialog<CRemovingtype>(), "extension1073"},
                                      std::pair{MakeDialog<CRemovingcombo>(), "extension1102"}}) {
        ShownDialog shown(make());
        Type(shown.w(), field, "exe");
        EXPECT_EQ(Child<QLineEdit>(shown.w(), field)->text(), "EXE") << field;
        ASSERT_TRUE(shown.pressOk());
        // The capitals must reach the criteria, not just the display.
        EXPECT_EQ(shown.dialog->criteria().extension, "EXE") << field;
    }
}

// A size beyond the largest is refused with the field in focus, and the dialog stays open.
TEST(RemovalDialogInput, SizesTakeDigitsUpTo2147483647) {
    for (const DialogFactory& make : {MakeDialog<CRemovingsize>(), MakeDialog<CRemovingcombo>()}) {
        ShownDialog shown(make());
        auto* first = Child<QLineEdit>(shown.w(), "size1078");
        // One more than the largest signed 32-bit value.
        Type(shown.w(), "size1078", "2147483648");
        EXPECT_FALSE(shown.pressOk());
        EXPECT_TRUE(shown.prompter.sawText("Please enter an integer."));
        EXPECT_EQ(shown.w().focusWidget(), first);

        // The same dialog carries on after the refusal, now with a range, which needs the second
        // field enabled.
        Click(shown.w(), "radio5078");
        EXPECT_TRUE(Child(shown.w(), "size1080")->isEnabled());
        // The x is not taken, leaving 100. Type must also replace the refused number, or the first
        // size could not come out as 100.
        Type(shown.w(), "size1078", "1x00");
        Type(shown.w(), "size1080", "2147483647");
        ASSERT_TRUE(shown.pressOk());
        const AddCriteria criteria = shown.dialog->criteria();
        EXPECT_EQ(criteria.sizeTest, filecontents::SizeTest::Between);
        EXPECT_EQ(criteria.sizeFirst, 100);
        EXPECT_EQ(criteria.sizeSecond, 2147483647);
    }
}

TEST(RemovalDialogInput, BrowsedFolderBecomesTheLocation) {
    ShownDialog shown(MakeDialog<CRemovinglocation>()());
    auto* location = Child<QLineEdit>(shown.w(), "location1093");
    location->setText("typed");
    // No folder has been chosen yet, so the picker acts as cancelled.
    Click(shown.w(), "browse1092");
    EXPECT_EQ(location->text(), "typed") << "a cancelled picker changes nothing";
    shown.chosenFolder = "/srv/data";
    Click(shown.w(), "browse1092");
    ASSERT_TRUE(shown.pressOk());
    EXPECT_EQ(shown.dialog->criteria().location, "/srv/data");
}

// Browse in the combination keeps every other choice, the pickers' moments among them.
TEST(RemovalDialogInput, CombinationBrowseKeepsEveryOtherChoice) {
    ShownDialog shown(MakeDialog<CRemovingcombo>()());
    Click(shown.w(), "check1256");
    Click(shown.w(), "check1257");
    Click(shown.w(), "radio6086");
    // A date for the first moment and a time for the second, so that losing either picker's value
    // shows up below.
    Child<QDateEdit>(shown.w(), "date1086")->setDate(QDate(2005, 3, 7));
    Child<QTimeEdit>(shown.w(), "time1090")->setTime(QTime(18, 30, 0));
    shown.chosenFolder = "/srv/data";
    // Browse comes after the other choices, otherwise there would be nothing for it to disturb.
    Click(shown.w(), "browse1092");
    ASSERT_TRUE(shown.pressOk());
    const AddCriteria criteria = shown.dialog->criteria();
    EXPECT_EQ(criteria.location, "/srv/data");
    EXPECT_TRUE(criteria.wholeWord);
    EXPECT_TRUE(criteria.cookieIndex);
    EXPECT_EQ(criteria.timeTest, filecontents::TimeTest::Between);
    EXPECT_EQ(criteria.firstMoment.year, 2005);
    EXPECT_EQ(criteria.firstMoment.day, 7);
    EXPECT_EQ(criteria.secondMoment.hour, 18);
    EXPECT_EQ(criteria.secondMoment.minute, 30);
}

} // namespace

// The dialogs as the documentation pictures them, with what their commands choose before showing
// them (see Screenshot.h for how pictures are kept).
TEST(RemovalDialogPictures, ShowWhatTheyPicture) {
    // A fixed moment keeps the presets that depend on the time the same from run to run.
    const filecontents::LocalMoment now{2026, 12, 14, 16, 30, 0};
    // Keyed by the row's name. Dialogs without an entry are pictured as constructed, so a misspelt
    // key would silently drop its presets.
    const std::map<std::string, AddCriteria> presets = {
        {"size", filecontents::RemoveSizeCommand().presets},
        {"time", filecontents::RemoveTimeCommand(now).presets},
        {"contents", filecontents::RemoveContentsCommand().presets},
        {"combo", filecontents::RemoveCombinationCommand(now).presets}};
    for (const RemovalDialog& dialog : kDialogs) {
        ShownDialog shown(dialog.make());
        if (const auto preset = presets.find(dialog.name); preset != presets.end()) {
            // The presets go in while the dialog is hidden, and it is then shown again with them
            // in place.
            shown.dialog->hide();
            shown.dialog->setCriteria(preset->second);
            shown.show();
        }
        // Runs the event loop briefly so that pending painting can finish before the picture.
        // Ordinary runs skip the delay.
        if (ScreenshotsAsked())
            QTest::qWait(100);
        CheckScreenshot(shown.w(), {dialog.caption},
                        QString("removing-%1.png").arg(QString(dialog.name)));
    }
}
