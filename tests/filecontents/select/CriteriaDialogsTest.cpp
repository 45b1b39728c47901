/*
 * Drives the dialogs that collect criteria for adding files, through their real widgets, and
 * compares the AddCriteria they hand over with what was set. Most tests are parameterised: a table
 * row supplies a factory and the widget names that differ between dialogs, ShownDialog opens the
 * dialog and collects its prompts and help topics, and pressOk() tells whether the entries were
 * accepted. Criteria travel both ways, from the members into the widgets when a dialog is shown
 * and back when OK is accepted, so several tests hide a dialog, change its members and show it
 * again.
 */
#include "filecontents/select/CAddabilities.h"
#include "filecontents/select/CAddall.h"
#include "filecontents/select/CAddattributes.h"
#include "filecontents/select/CAddcombo.h"
#include "filecontents/select/CAddcontents.h"
#include "filecontents/select/CAddlocation.h"
#include "filecontents/select/CAddsize.h"
#include "filecontents/select/CAddtime.h"
#include "filecontents/select/CAddtype.h"
#include "support/TempDir.h"
#include "support/gui/DialogDriver.h"
#include "support/gui/Screenshot.h"
#include "windows/CHelpWindow.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimeEdit>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using filecontents::AddCriteria;

namespace {

using Factory = testsupport::DialogFactory;
using Shown = testsupport::ShownDialog;
using testsupport::Child;
using testsupport::Click;
using testsupport::Type;

// Gives a factory rather than a dialog, because the tables below are built at namespace scope,
// before main, and a QWidget may only be constructed once a QApplication exists. It also gives
// each test a dialog of its own.
template <class Dialog> Factory Make() {
    return testsupport::MakeDialog<Dialog>();
}

// One row per dialog for the checks they all share. The name becomes the end of the test's name.
struct DialogFacts {
    const char* name;
    Factory make;
    const char* caption;
    const char* topic;
    const char* firstFocus; // empty: the dialog's own default
};

// Captions are compared character by character, so the leading and trailing spaces in some of them
// count.
const DialogFacts kDialogs[] = {
    {"location", Make<CAddlocation>(), "Add files to the database according to their location.",
     "addlocation.html", "location1105"},
    {"type", Make<CAddtype>(), "   Add files of a specific type to the database", "addtype.html",
     "extension1107"},
    {"time", Make<CAddtime>(),
     "   Add files to the database according to their creation / modification time.",
     "addtime.html", "location1105"},
    {"size", Make<CAddsize>(), "   Add files of a specific size from the database.", "addsize.html",
     "size1078"},
    {"combo", Make<CAddcombo>(), "   Add files.", "addcombo.html", "size1078"},
    {"attributes", Make<CAddattributes>(),
     "Add files to the database according to their attributes.", "addattributes.html",
     "location1105"},
    {"contents", Make<CAddcontents>(), "   Add files to the database according to their contents. ",
     "addcontents.html", "text1169"},
    {"abilities", Make<CAddabilities>(), "Add files according to their abilities / functionality.",
     "addabilities.html", "location1105"},
    {"all", Make<CAddall>(), "Add all files to a database.", "addall.html", ""},
};

class EveryDialog : public ::testing::TestWithParam<DialogFacts> {};

TEST_P(EveryDialog, OpensWithItsCaptionFocusAndHelpTopic) {
    Shown shown(GetParam().make());
    EXPECT_EQ(shown.w().windowTitle().toStdString(), GetParam().caption);
    const std::string focus = GetParam().firstFocus;
    if (!focus.empty()) {
        // An ASSERT, as the next line dereferences the focus widget and must not run without one.
        ASSERT_NE(shown.w().focusWidget(), nullptr);
        EXPECT_EQ(shown.w().focusWidget()->objectName().toStdString(), focus);
    }
    EXPECT_NE(shown.w().findChild<QWidget*>("banner1120"), nullptr);
    Click(shown.w(), "help1193");
    // Comparing the whole vector also shows that one click asks for help exactly once.
    EXPECT_EQ(shown.helpTopics, std::vector<std::string>{GetParam().topic});
}

TEST_P(EveryDialog, AsConstructedHandsOverTheDefaults) {
    Shown shown(GetParam().make());
    ASSERT_TRUE(shown.pressOk());
    // A copy, so the moments can be blanked below without touching the dialog.
    AddCriteria criteria = shown.dialog->criteria();
    // The pickers start at the start of 1970 in local time; the time tests look at that.
    criteria.firstMoment = criteria.secondMoment = {};
    // With the moments blanked, the remaining members must equal a default AddCriteria. An
    // untouched dialog thus adds no choice of its own.
    EXPECT_EQ(criteria, AddCriteria{});
    EXPECT_TRUE(shown.prompter.shown().empty());
}

// What the user set stays in the object: Cancel leaves the members, and a dialog shown again by
// its front end holds every choice of the last OK.
TEST_P(EveryDialog, ShownAgainHoldsTheLastChoicesAndCancelKeepsThem) {
    Shown shown(GetParam().make());
    auto* notify = Child<QCheckBox>(shown.w(), "check1305");
    notify->setChecked(true);
    ASSERT_TRUE(shown.pressOk());

    shown.show();
    EXPECT_TRUE(notify->isChecked());
    notify->setChecked(false);
    Click(shown.w(), "cancel2");
    // The unticked box was never copied to the members, since only OK does that. The criteria
    // therefore still hold the tick from the first OK, and the next show() puts it back into the
    // check box.
    EXPECT_EQ(shown.dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(shown.dialog->criteria().notifyNotAddable);

    shown.show();
    EXPECT_TRUE(notify->isChecked());
}

// The lambda turns the row's name into the test name. GoogleTest accepts only letters, digits and
// underscores there and wants each name once within a suite.
INSTANTIATE_TEST_SUITE_P(CriteriaDialogs, EveryDialog, ::testing::ValuesIn(kDialogs),
                         [](const auto& info) { return std::string(info.param.name); });

// Help goes to the program's help viewer, at the dialog's own page of the help built with the
// program; a missing install folder is said first and help still opens.
TEST(CriteriaHelpTest, OpensTheDialogsTopicInTheHelpViewer) {
    testsupport::ScopedSettings settings;
    testsupport::ScriptedPrompter prompter;
    // Made directly instead of through ShownDialog, so that the click opens a real CHelpWindow,
    // which is then found as a child of the dialog.
    CAddtime dialog;
    dialog.setPrompter(prompter);
    dialog.show();
    Click(dialog, "help1193");
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Registry error."});
    auto* viewer = dialog.findChild<CHelpWindow*>();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->currentTopic(), "addtime.html");
    EXPECT_TRUE(viewer->browser()->toPlainText().contains("Adding Files by Time"));
}

// ---- Limits ----

struct FieldLimit {
    // Names the row, not just the dialog: a dialog with several limited fields has several rows,
    // and their test names must differ.
    const char* dialog;
    Factory make;
    const char* field;
    int limit; // 0: no limit
};

// The same kind of field can have another limit in another dialog: an extension takes 30
// characters in CAddtype but 260 in CAddcombo.
const FieldLimit kLimits[] = {
    {"location", Make<CAddlocation>(), "location1105", 260},
    {"type_location", Make<CAddtype>(), "location1105", 260},
    {"type_extension", Make<CAddtype>(), "extension1107", 30},
    {"time", Make<CAddtime>(), "location1105", 260},
    {"size", Make<CAddsize>(), "location1105", 260},
    {"combo_location", Make<CAddcombo>(), "location1101", 260},
    {"combo_extension", Make<CAddcombo>(), "extension1102", 260},
    {"combo_text", Make<CAddcombo>(), "text1169", 1024},
    {"attributes", Make<CAddattributes>(), "location1105", 0},
    {"contents_location", Make<CAddcontents>(), "location1105", 0},
    {"contents_text", Make<CAddcontents>(), "text1169", 1024},
    {"abilities", Make<CAddabilities>(), "location1105", 0},
};

class TextLimit : public ::testing::TestWithParam<FieldLimit> {};

TEST_P(TextLimit, RefusesCharactersPastTheLimit) {
    Shown shown(GetParam().make());
    auto* field = Child<QLineEdit>(shown.w(), GetParam().field);
    const int limit = GetParam().limit;
    // One character too many is enough to show a limit: for 260, 261 are inserted and 260 stay.
    // Without a limit all 5000 must stay.
    const int typed = limit > 0 ? limit + 1 : 5000;
    // insert() applies the field's maximum length as typing does, cutting what does not fit.
    field->insert(QString(typed, 'A'));
    EXPECT_EQ(field->text().size(), limit > 0 ? limit : typed);
    // A field filled to its limit must still be accepted by OK.
    ASSERT_TRUE(shown.pressOk());
}

INSTANTIATE_TEST_SUITE_P(CriteriaDialogs, TextLimit, ::testing::ValuesIn(kLimits),
                         [](const auto& info) { return std::string(info.param.dialog); });

TEST(ExtensionFieldTest, TurnsToCapitalsAsTypedInTheTypeAndCombinationDialogs) {
    const struct {
        Factory make;
        const char* field;
    } dialogs[] = {{Make<CAddtype>(), "extension1107"}, {Make<CAddcombo>(), "extension1102"}};
    for (const auto& d : dialogs) {
        Shown shown(d.make());
        auto* extension = Child<QLineEdit>(shown.w(), d.field);
        // Sent as single key presses, so the change to capitals is seen in the field while typing,
        // before OK is pressed. The criteria then have to hold the same capitals.
        QTest::keyClicks(extension, "exe.Tar");
        EXPECT_EQ(extension->text(), "EXE.TAR") << d.field;
        ASSERT_TRUE(shown.pressOk());
        EXPECT_EQ(shown.dialog->criteria().extension, "EXE.TAR") << d.field;
    }
}

// ---- Sizes ----

struct SizeDialog {
    const char* name;
    Factory make;
    // The first size has the same widget name in both dialogs, but the second does not, so the row
    // carries it.
    const char* secondField;
};

const SizeDialog kSizeDialogs[] = {{"size", Make<CAddsize>(), "size1079"},
                                   {"combo", Make<CAddcombo>(), "size1080"}};

class SizeFields : public ::testing::TestWithParam<SizeDialog> {};

TEST_P(SizeFields, BetweenAloneEnablesTheSecondSize) {
    Shown shown(GetParam().make());
    const QString second = GetParam().secondField;
    // Reports whether the second size can be used, and on the way checks that the labels around it
    // are enabled or disabled together with it.
    const auto secondUsable = [&] {
        const bool field = Child(shown.w(), second)->isEnabled();
        EXPECT_EQ(Child(shown.w(), "and1147")->isEnabled(), field);
        EXPECT_EQ(Child(shown.w(), "bytes1146")->isEnabled(), field);
        return field;
    };
    // Before any radio button is clicked the second size is off, which is the starting point for
    // the steps.
    EXPECT_FALSE(secondUsable());
    const struct {
        // radio5078, the "between" choice, is clicked again before each of the others, so every
        // expected "off" is a real change from "on" and not left over from the step before.
        const char* radio;
        bool usable;
    } steps[] = {{"radio5078", true},  {"radio5075", false}, {"radio5078", true},
                 {"radio5076", false}, {"radio5078", true},  {"radio5077", false}};
    for (const auto& step : steps) {
        Click(shown.w(), step.radio);
        EXPECT_EQ(secondUsable(), step.usable) << step.radio;
    }
}

TEST_P(SizeFields, TakeDigitsOnlyAndRefuseWhatIsNoWholeNumber) {
    Shown shown(GetParam().make());
    auto* first = Child<QLineEdit>(shown.w(), "size1078");
    auto* second = Child<QLineEdit>(shown.w(), GetParam().secondField);
    Click(shown.w(), "radio5078");

    first->clear();
    // The letter, the minus sign and the space are dropped as they are typed, leaving 1234. The
    // minus sign matters most: no negative size can be entered.
    QTest::keyClicks(first, "1a2-3 4");
    EXPECT_EQ(first->text(), "1234");

    const struct {
        const char* text;
        // The largest value of a signed 32-bit integer, 2147483647, is accepted and the next one
        // is refused. The accepted case has to stay last, because the criteria checked after the
        // loop come from it.
        bool accepted;
    } cases[] = {{"", false}, {"2147483648", false}, {"9999999999", false}, {"2147483647", true}};
    for (const auto& c : cases) {
        // Forgets the messages of the case before, or an old one would satisfy the sawText check.
        shown.prompter.clear();
        // setText() does not run the field's validator, so text can be placed here that the check
        // on OK has to catch.
        second->setText(c.text);
        EXPECT_EQ(shown.pressOk(), c.accepted) << c.text;
        if (!c.accepted) {
            EXPECT_TRUE(shown.dialog->isVisible());
            EXPECT_TRUE(shown.prompter.sawText("Please enter an integer."));
            // The focus goes to the field that was refused, which here is the second size, as the
            // first holds a valid 1234.
            EXPECT_EQ(shown.w().focusWidget(), second);
        }
    }
    const AddCriteria criteria = shown.dialog->criteria();
    EXPECT_EQ(criteria.sizeTest, filecontents::SizeTest::Between);
    EXPECT_EQ(criteria.sizeFirst, 1234);
    EXPECT_EQ(criteria.sizeSecond, 2147483647);
}

TEST_P(SizeFields, RefusedFieldLeavesEveryMemberAsItWas) {
    Shown shown(GetParam().make());
    const AddCriteria before = shown.dialog->criteria();
    // The empty size makes OK fail. The radio button and the check box are changed as well, so a
    // dialog that stored some of its fields before finding the bad one would differ from the
    // earlier copy.
    Child<QLineEdit>(shown.w(), "size1078")->clear();
    Click(shown.w(), "radio5076");
    Child<QCheckBox>(shown.w(), "check1122")->setChecked(true);
    EXPECT_FALSE(shown.pressOk());
    EXPECT_EQ(shown.dialog->criteria(), before);
}

TEST_P(SizeFields, ShownAgainWithBetweenChosenHasTheSecondSizeUsable) {
    Shown shown(GetParam().make());
    AddCriteria preset;
    preset.sizeTest = filecontents::SizeTest::Between;
    preset.sizeSecond = 77;
    // Hidden first so that the show() below is a real opening, which is when the members are put
    // into the widgets.
    shown.dialog->hide();
    shown.dialog->setCriteria(preset);
    shown.show();
    EXPECT_TRUE(Child<QRadioButton>(shown.w(), "radio5078")->isChecked());
    // No radio button was clicked here, so the second size must also be enabled from the loaded
    // choice and not only in answer to a click.
    EXPECT_TRUE(Child(shown.w(), GetParam().secondField)->isEnabled());
    EXPECT_EQ(Child<QLineEdit>(shown.w(), GetParam().secondField)->text(), "77");
}

INSTANTIATE_TEST_SUITE_P(CriteriaDialogs, SizeFields, ::testing::ValuesIn(kSizeDialogs),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Times ----

struct TimeDialog {
    const char* name;
    Factory make;
    // The label differs because CAddcombo has both a size and a time range, and and1147 there
    // belongs to the sizes.
    const char* andLabel;
};

const TimeDialog kTimeDialogs[] = {{"time", Make<CAddtime>(), "and1147"},
                                   {"combo", Make<CAddcombo>(), "and1148"}};

class TimeFields : public ::testing::TestWithParam<TimeDialog> {};

TEST_P(TimeFields, BetweenAloneEnablesTheSecondMoment) {
    Shown shown(GetParam().make());
    // As for the sizes: the date decides the answer, and the time of day and the label must agree
    // with it.
    const auto secondUsable = [&] {
        const bool date = Child(shown.w(), "date1087")->isEnabled();
        EXPECT_EQ(Child(shown.w(), "time1090")->isEnabled(), date);
        EXPECT_EQ(Child(shown.w(), GetParam().andLabel)->isEnabled(), date);
        return date;
    };
    EXPECT_FALSE(secondUsable());
    for (const char* other : {"radio6083", "radio6084", "radio6085"}) {
        // Chosen anew before each other button, so each pass sees the second moment switched on
        // and then off.
        Click(shown.w(), "radio6086");
        EXPECT_TRUE(secondUsable());
        Click(shown.w(), other);
        EXPECT_FALSE(secondUsable()) << other;
    }
}

TEST_P(TimeFields, PickersStartAtTheStartOf1970AndHandOverDateAndTimeOfDay) {
    Shown shown(GetParam().make());
    // Second 0 in local time, so the expected date depends on the time zone: at UTC-5 it is 19:00
    // on 31 December 1969. Comparing with a fixed 1 January 1970 would fail there.
    const QDateTime start = QDateTime::fromSecsSinceEpoch(0);
    EXPECT_EQ(Child<QDateEdit>(shown.w(), "date1086")->date(), start.date());
    EXPECT_EQ(Child<QTimeEdit>(shown.w(), "time1089")->time(), start.time());

    Click(shown.w(), "radio1082");
    Click(shown.w(), "radio6086");
    // A leap day, and times one or two seconds from midnight, would show a shifted day, a lost
    // second or the two moments swapped.
    Child<QDateEdit>(shown.w(), "date1086")->setDate(QDate(2024, 2, 29));
    Child<QTimeEdit>(shown.w(), "time1089")->setTime(QTime(23, 59, 58));
    Child<QDateEdit>(shown.w(), "date1087")->setDate(QDate(2025, 12, 31));
    Child<QTimeEdit>(shown.w(), "time1090")->setTime(QTime(0, 0, 1));
    ASSERT_TRUE(shown.pressOk());

    const AddCriteria criteria = shown.dialog->criteria();
    EXPECT_EQ(criteria.timeKind, filecontents::TimeKind::Modified);
    EXPECT_EQ(criteria.timeTest, filecontents::TimeTest::Between);
    EXPECT_EQ(criteria.firstMoment, (filecontents::LocalMoment{2024, 2, 29, 23, 59, 58}));
    EXPECT_EQ(criteria.secondMoment, (filecontents::LocalMoment{2025, 12, 31, 0, 0, 1}));

    // Presetting a moment, as the combination's front end does, shows it in both pickers.
    shown.dialog->setCriteria(criteria);
    // No hide() is needed before this, as the accepted OK has already closed the dialog.
    shown.show();
    EXPECT_EQ(Child<QDateEdit>(shown.w(), "date1087")->date(), QDate(2025, 12, 31));
    EXPECT_EQ(Child<QTimeEdit>(shown.w(), "time1090")->time(), QTime(0, 0, 1));
    EXPECT_TRUE(Child(shown.w(), "date1087")->isEnabled());
}

TEST_P(TimeFields, PickersHoldEveryYearFrom1601To9999) {
    Shown shown(GetParam().make());
    Click(shown.w(), "radio6086");
    // Takes the outer ends of the range, the last second before 1970, and a moment in 2039, beyond
    // what signed 32-bit seconds can hold; those end in January 2038. A picker or conversion
    // limited to such a count would return another moment.
    for (const filecontents::LocalMoment moment : {filecontents::LocalMoment{1601, 1, 1, 0, 0, 0},
                                                   {1969, 12, 31, 23, 59, 59},
                                                   {2039, 1, 19, 3, 14, 8},
                                                   {9999, 12, 31, 23, 59, 59}}) {
        // Starts from the dialog's current criteria, so only the two moments change and the choice
        // of radio6086 is kept.
        AddCriteria criteria = shown.dialog->criteria();
        criteria.firstMoment = criteria.secondMoment = moment;
        shown.dialog->hide();
        shown.dialog->setCriteria(criteria);
        shown.show();
        // Sends the moment back from the pickers to the members; without it the comparison would
        // only see what setCriteria() had stored.
        ASSERT_TRUE(shown.pressOk());
        EXPECT_EQ(shown.dialog->criteria().firstMoment, moment) << moment.year;
        EXPECT_EQ(shown.dialog->criteria().secondMoment, moment) << moment.year;
    }
}

INSTANTIATE_TEST_SUITE_P(CriteriaDialogs, TimeFields, ::testing::ValuesIn(kTimeDialogs),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Browse ----

TEST(BrowseTest, ChosenFolderBecomesTheLocationAndKeepsEveryOtherChoice) {
    testsupport::TempDir folder;
    Shown shown(std::make_unique<CAddsize>());
    auto* location = Child<QLineEdit>(shown.w(), "location1105");
    auto* first = Child<QLineEdit>(shown.w(), "size1078");
    // Everything is filled in before browsing, so a browse that reloaded the widgets from the
    // members would lose these entries and be noticed.
    location->setText("typed");
    first->setText("4096");
    Click(shown.w(), "radio5078");
    Child<QLineEdit>(shown.w(), "size1079")->setText("8192");
    Child<QCheckBox>(shown.w(), "check1122")->setChecked(true);

    // A cancelled browser changes nothing.
    shown.chosenFolder.clear();
    Click(shown.w(), "browse1092");
    EXPECT_EQ(location->text(), "typed");

    // chosenFolder is the answer the folder browser gives in the test; left empty, it stands for a
    // cancelled browse.
    shown.chosenFolder = QString::fromStdString(folder.path());
    Click(shown.w(), "browse1092");
    EXPECT_EQ(location->text(), shown.chosenFolder);
    // After a folder is taken the focus moves to OK, so Enter can finish the dialog.
    EXPECT_EQ(shown.w().focusWidget(), Child(shown.w(), "ok1"));
    ASSERT_TRUE(shown.pressOk());

    const AddCriteria criteria = shown.dialog->criteria();
    EXPECT_EQ(criteria.location, folder.path());
    EXPECT_EQ(criteria.sizeTest, filecontents::SizeTest::Between);
    EXPECT_EQ(criteria.sizeFirst, 4096);
    EXPECT_EQ(criteria.sizeSecond, 8192);
    EXPECT_TRUE(criteria.notifyListed);
}

TEST(BrowseTest, FolderLongerThanTheFieldIsRefusedRatherThanCut) {
    Shown shown(std::make_unique<CAddlocation>());
    auto* location = Child<QLineEdit>(shown.w(), "location1105");
    location->setText("/kept");
    // The slash comes on top of kLocationLimit letters, so the path is exactly one character too
    // long. Cutting it to fit would name a different folder, which is why the old text must stay.
    shown.chosenFolder = "/" + QString(CAddlocation::kLocationLimit, 'd');
    Click(shown.w(), "browse1092");
    EXPECT_EQ(location->text(), "/kept");
    EXPECT_TRUE(shown.prompter.sawText(
        "The path of the chosen folder is longer than the location field can hold."));

    // Where the field has no limit the same folder is taken.
    Shown unlimited(std::make_unique<CAddattributes>());
    unlimited.chosenFolder = shown.chosenFolder;
    Click(unlimited.w(), "browse1092");
    EXPECT_EQ(Child<QLineEdit>(unlimited.w(), "location1105")->text(), shown.chosenFolder);
}

// ---- What OK hands over ----

struct HandOver {
    const char* name;
    Factory make;
    // Works the widgets as a user would; expect then makes the matching changes to a default
    // AddCriteria.
    std::function<void(QWidget&)> set;
    std::function<void(AddCriteria&)> expect;
};

// Each row states only the members that should change. As whole criteria are compared, a widget
// that also altered some other member would fail its row.
const HandOver kHandOvers[] = {
    {"location", Make<CAddlocation>(),
     [](QWidget& d) {
         Type(d, "location1105", "*");
         Click(d, "check1122");
         Click(d, "check1305");
     },
     [](AddCriteria& c) {
         c.location = "*";
         c.notifyListed = c.notifyNotAddable = true;
     }},
    {"type", Make<CAddtype>(),
     [](QWidget& d) {
         Type(d, "extension1107", "jpg");
         Type(d, "location1105", "/srv/photos");
     },
     [](AddCriteria& c) {
         c.extension = "JPG";
         c.location = "/srv/photos";
     }},
    {"attributes", Make<CAddattributes>(),
     [](QWidget& d) {
         // Plain and plus boxes of different attributes are mixed, so a box tied to its
         // neighbour's member would show.
         for (const char* box : {"check1124", "check1129", "check1136", "check1288", "check1289"})
             Click(d, box);
         Type(d, "location1105", "/etc");
         Click(d, "check1305");
     },
     [](AddCriteria& c) {
         c.attributes.readOnly = c.attributes.archivePlus = c.attributes.any = true;
         c.attributes.encrypted = c.attributes.compressedPlus = true;
         c.location = "/etc";
         c.notifyNotAddable = true;
     }},
    {"contents", Make<CAddcontents>(),
     [](QWidget& d) {
         Type(d, "text1169", "Secret Key");
         Click(d, "check1170");
         Click(d, "check1256");
         Click(d, "radio1175");
         Type(d, "location1105", "/home");
     },
     [](AddCriteria& c) {
         c.text = "Secret Key";
         c.matchCase = c.wholeWord = true;
         c.textOnly = false;
         c.location = "/home";
     }},
    {"abilities", Make<CAddabilities>(),
     [](QWidget& d) {
         Click(d, "check1176");
         Click(d, "check1257");
         Type(d, "location1105", "/usr/lib");
         Click(d, "check1122");
     },
     [](AddCriteria& c) {
         c.communicate = c.cookieIndex = true;
         c.location = "/usr/lib";
         c.notifyListed = true;
     }},
    {"size", Make<CAddsize>(),
     [](QWidget& d) {
         Type(d, "size1078", "1048576");
         Click(d, "radio5075");
         Type(d, "location1105", "/var");
     },
     [](AddCriteria& c) {
         c.sizeTest = filecontents::SizeTest::LargerThan;
         c.sizeFirst = 1048576;
         c.location = "/var";
     }},
    {"all", Make<CAddall>(),
     [](QWidget& d) {
         Click(d, "radio1205");
         Click(d, "check1305");
     },
     [](AddCriteria& c) {
         c.backupMode = filecontents::BackupMode::EncryptedBackup;
         c.notifyNotAddable = true;
     }},
    {"combo", Make<CAddcombo>(),
     [](QWidget& d) {
         // Sets something in each group of the combination dialog at once, which would show two
         // groups sharing or overwriting a member.
         Click(d, "radio5077");
         Type(d, "size1078", "512");
         Click(d, "radio1081");
         Click(d, "radio6084");
         Child<QDateEdit>(d, "date1086")->setDate(QDate(2020, 1, 2));
         Child<QTimeEdit>(d, "time1089")->setTime(QTime(3, 4, 5));
         Type(d, "extension1102", "log");
         for (const char* box : {"check1126", "check1131", "check1135", "check1291", "check1290"})
             Click(d, box);
         Type(d, "text1169", "*");
         Click(d, "check1256");
         Click(d, "check1255");
         Type(d, "location1101", "/opt");
         Click(d, "check1305");
     },
     [](AddCriteria& c) {
         c.sizeTest = filecontents::SizeTest::EqualTo;
         c.sizeFirst = 512;
         c.timeKind = filecontents::TimeKind::Created;
         c.timeTest = filecontents::TimeTest::After;
         c.firstMoment = {2020, 1, 2, 3, 4, 5};
         // The second pickers are not touched, but OK still reads them, so the expected moment is
         // their start value in local time and not the default of AddCriteria.
         c.secondMoment = TimeChoice::Moment(TimeChoice::StartValue(), TimeChoice::StartValue());
         c.extension = "LOG"; // turned to capitals as typed
         c.attributes.hidden = c.attributes.systemPlus = c.attributes.any = true;
         c.attributes.compressed = c.attributes.encryptedPlus = true;
         c.text = "*";
         c.wholeWord = true;
         c.coreSystem = true;
         c.location = "/opt";
         c.notifyNotAddable = true;
     }},
};

class OkHandsOver : public ::testing::TestWithParam<HandOver> {};

TEST_P(OkHandsOver, TheChoicesAsCriteria) {
    Shown shown(GetParam().make());
    GetParam().set(shown.w());
    ASSERT_TRUE(shown.pressOk());
    // Starts from the defaults, which the untouched dialogs were shown above to hand over.
    AddCriteria expected;
    GetParam().expect(expected);
    EXPECT_EQ(shown.dialog->criteria(), expected);
}

INSTANTIATE_TEST_SUITE_P(CriteriaDialogs, OkHandsOver, ::testing::ValuesIn(kHandOvers),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- As constructed ----

TEST(CAddallTest, HasNoBackupChoiceNoLocationAndNoListedQuestion) {
    Shown shown(std::make_unique<CAddall>());
    for (const char* radio : {"radio1306", "radio1144", "radio1205"})
        EXPECT_FALSE(Child<QRadioButton>(shown.w(), radio)->isChecked()) << radio;
    // Looks for a line edit of whatever name, so a location field under another name would be
    // found too.
    EXPECT_EQ(shown.w().findChild<QLineEdit*>(), nullptr);
    EXPECT_EQ(shown.w().findChild<QWidget*>("browse1092"), nullptr);
    EXPECT_EQ(shown.w().findChild<QWidget*>("check1122"), nullptr);

    // Its front end chooses "Don't backup every file." before showing it.
    shown.dialog->hide();
    // The member is reached through a cast, as ShownDialog holds the dialog by its base type. It
    // is set while the dialog is hidden and takes effect on the next show(), where 0 selects the
    // first radio button of the group.
    static_cast<CAddall&>(*shown.dialog).m_nBackupMode = 0;
    shown.show();
    EXPECT_TRUE(Child<QRadioButton>(shown.w(), "radio1306")->isChecked());
}

TEST(CAddcomboTest, StartsWithNoGroupChosenAndTextOnlySearched) {
    Shown shown(std::make_unique<CAddcombo>());
    // The size, time kind and time test groups all open with no button checked; only the choice
    // between radio1174 and radio1175 has a default.
    for (const char* radio : {"radio5075", "radio5076", "radio5077", "radio5078", "radio1081",
                              "radio1082", "radio6083", "radio6084", "radio6085", "radio6086"})
        EXPECT_FALSE(Child<QRadioButton>(shown.w(), radio)->isChecked()) << radio;
    EXPECT_TRUE(Child<QRadioButton>(shown.w(), "radio1174")->isChecked());
    EXPECT_FALSE(Child<QRadioButton>(shown.w(), "radio1175")->isChecked());
}

} // namespace

// The dialogs as the documentation pictures them; the pictures are kept only when a folder for them
// is given:
//   DARIRUDIZI_SCREENSHOT_DIR=docs/screenshots QT_QPA_PLATFORM=xcb xvfb-run -a ... select_gui_tests
TEST(CriteriaDialogPictures, ShowWhatTheyPicture) {
    const struct {
        const char* file;
        Factory make;
        const char* caption;
    } pictures[] = {
        {"criteria-location.png", Make<CAddlocation>(),
         "Add files to the database according to their location."},
        {"criteria-size.png", Make<CAddsize>(),
         "   Add files of a specific size from the database."},
        {"criteria-time.png", Make<CAddtime>(),
         "   Add files to the database according to their creation / modification time."},
        {"criteria-attributes.png", Make<CAddattributes>(),
         "Add files to the database according to their attributes."},
        {"criteria-combination.png", Make<CAddcombo>(), "   Add files."},
        {"criteria-all.png", Make<CAddall>(), "Add all files to a database."},
        {"criteria-type.png", Make<CAddtype>(), "   Add files of a specific type to the database"},
        {"criteria-contents.png", Make<CAddcontents>(),
         "   Add files to the database according to their contents. "},
        {"criteria-abilities.png", Make<CAddabilities>(),
         "Add files according to their abilities / functionality."}};
    for (const auto& picture : pictures) {
        // Lives for one pass of the loop, so each dialog is gone before the next one is opened.
        Shown shown(picture.make());
        // The short wait gives the window time to be laid out and painted, and is spent only when
        // pictures are wanted, so ordinary runs are not slowed.
        if (testsupport::ScreenshotsAsked())
            QTest::qWait(100);
        testsupport::CheckScreenshot(shown.w(), {picture.caption}, picture.file);
    }
}
