/*
 * Drives the remove commands through the main window as a user would, from the triggered action to
 * the changed list. Dialogs and the context menu hold up the call that opens them, so a timer in
 * UserAtTheScreen answers them from inside their event loops, by a script that must be set before
 * the command starts. Messages go to a scripted prompter. Once the call returns, the tests compare
 * the messages, the database, the backup copies and the rows shown.
 */
#include "RemovalFixture.h"
#include "app/CMainFrame.h"
#include "database/CRemoveprogress.h"
#include "database/OpenDatabaseCommand.h"
#include "filecontents/list/CListview.h"
#include "filecontents/list/FileContentsModel.h"
#include "filecontents/list/ListviewCommands.h"
#include "filecontents/remove/RemoveFilesCommands.h"
#include "filecontents/select/CriteriaDialog.h"
#include "session/ShellCommands.h"
#include "support/gui/DialogDriver.h"
#include "support/gui/Screenshot.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>

using namespace testsupport;
namespace cmd = shell::cmd;

namespace {

// Messages as the scripted prompter takes them; before each, a look at the windows then up.
class WatchingPrompter : public ScriptedPrompter {
public:
    ui::Answer ask(const ui::Message& message) override {
        if (onAsk)
            onAsk();
        return ScriptedPrompter::ask(message);
    }
    std::function<void()> onAsk;
};

// Plays the user's part in the windows of a command: each criteria dialog that comes up gets the
// next scripted answer (none left: Cancel), and a context menu has the named item chosen.
class UserAtTheScreen {
public:
    using DialogAnswer = std::function<void(CriteriaDialog&)>;

    // The timer keeps ticking inside the event loop of a modal dialog or menu, which lets look()
    // act while the test waits in trigger(). The object has to exist before the command starts,
    // and the connection holds its address.
    UserAtTheScreen() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start(15);
    }

    std::deque<DialogAnswer> answers;
    QString menuItem;
    int dialogsShown = 0;
    // Filled until the wanted item is found and chosen, so items after it in the menu don't appear
    // here.
    QStringList menuItemsSeen;

private:
    void look() {
        // If the named item is missing or disabled, the menu is closed below; otherwise the call
        // that opened it would keep waiting.
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions()) {
                menuItemsSeen << action->text();
                if (action->text() == menuItem && action->isEnabled()) {
                    menu->setActiveAction(action);
                    QTest::keyClick(menu, Qt::Key_Return);
                    return;
                }
            }
            menu->close();
            return;
        }
        auto* dialog = qobject_cast<CriteriaDialog*>(QApplication::activeModalWidget());
        // A dialog stays the active modal widget while its answer is at work, and a tick may come
        // in meanwhile; the mark keeps it from being answered twice.
        if (!dialog || !dialog->isVisible() || dialog == answered_)
            return;
        answered_ = dialog;
        ++dialogsShown;
        if (answers.empty()) {
            dialog->reject();
        } else {
            // Copied before the pop, which destroys the element in the queue, and popped before
            // the call, so the queue already stands at the next answer while this one works.
            const DialogAnswer answer = answers.front();
            answers.pop_front();
            answer(*dialog);
        }
        // Cleared once control is back in an event loop. Otherwise a dialog that comes back as the
        // same object, or a new one at the same address, would be taken for the answered one and
        // left open.
        QTimer::singleShot(0, [this] { answered_ = nullptr; });
    }

    QTimer timer_;
    // Only compared by address, never dereferenced, so it may outlast its dialog.
    CriteriaDialog* answered_ = nullptr;
};

// Types into the dialog's fields and presses OK, as a user does.
UserAtTheScreen::DialogAnswer Typing(std::vector<std::pair<const char*, const char*>> fields) {
    return [fields](CriteriaDialog& dialog) {
        for (const auto& [field, text] : fields)
            Type(dialog, field, text);
        Click(dialog, "ok1");
    };
}

UserAtTheScreen::DialogAnswer Pressing(const char* button) {
    return [button](CriteriaDialog& dialog) { Click(dialog, button); };
}

// The fixture's database open in the main window's list, three rows a page.
class RemoveGui : public ::testing::Test {
protected:
    // The page size is set before the frame exists, and the key, path and page are filled in by
    // hand before the list is shown. With three rows a page the eight files take three pages: 3, 3
    // and 2. Messages from the opening are cleared at the end.
    void SetUp() override {
        f.setConfig(session::Setting::RowsPerPage, "3");
        frame = std::make_unique<CMainFrame>(&prompter);
        MainFrameState& state = frame->state();
        state.m_fileKey = f.key;
        state.m_indexIv = f.indexAccess().iv;
        state.m_databasePath = f.database;
        state.m_digestType = "0";
        state.m_currentPage = 1;
        state.m_pageCount = 1;
        frame->resize(1280, 800);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        view = filecontents::ShowFileContentsList(*frame);
        ASSERT_NE(view, nullptr);
        prompter.clear();
    }

    QStringList shownNames() const {
        QStringList names;
        // Asks for the active view instead of using view, because a command may have put up
        // another one. If the active view is no list, the result is empty.
        auto* shown = qobject_cast<CListview*>(frame->activeView());
        for (int row = 0; shown && row < shown->listModel()->rowCount(); ++row)
            names << QString::fromStdString(f.nameOf(shown->listModel()->pathAt(row)));
        return names;
    }

    RemovalFixture f;
    // Declared before frame, which is given a pointer to it: members are destroyed in reverse
    // order, so the frame goes first.
    WatchingPrompter prompter;
    std::unique_ptr<CMainFrame> frame;
    CListview* view = nullptr;
};

std::vector<std::string> Without(std::vector<std::string> names,
                                 const std::vector<std::string>& gone) {
    std::erase_if(names, [&](const std::string& name) {
        return std::find(gone.begin(), gone.end(), name) != gone.end();
    });
    return names;
}

std::vector<std::string> AllNames() {
    std::vector<std::string> names;
    for (const auto& spec : RemovalFixture::Specs())
        names.push_back(spec.name);
    return names;
}

} // namespace

// Rows selected on the second page leave the database from the list's context menu, each with its
// own backup copy, and the list shows the page again without them.
TEST_F(RemoveGui, SelectedRowsLeaveFromTheContextMenu) {
    view->OnNextPage();
    ASSERT_EQ(shownNames(), (QStringList{"data/a.txt.bak", "data/README", "data/tool.exe"}));
    QItemSelectionModel* selection = view->listControl()->selectionModel();
    // Selected from the bottom up, with README left out between them, so neither the order nor a
    // gap may matter.
    for (const int row : {2, 0})
        selection->select(view->listModel()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);

    UserAtTheScreen user;
    user.menuItem = "Remove Selected Files";
    view->OnContextMenu(QPoint(-1, -1));

    EXPECT_TRUE(user.menuItemsSeen.contains("Paste Files into the Database"));
    EXPECT_EQ(prompter.texts(),
              std::vector<std::string>{"2 files successfuly removed from the database."});
    const std::vector<std::string> kept = Without(AllNames(), {"data/a.txt.bak", "data/tool.exe"});
    EXPECT_EQ(f.listedNames(), kept);
    EXPECT_EQ(f.copiedNames(), kept);
    // a.txt must survive the removal of a.txt.bak, whose path begins with the same letters.
    EXPECT_EQ(f.restored("data/a.txt"), "a");
    EXPECT_TRUE(f.sealHolds());
    // Still the second page: six entries are left, so it now holds the fourth to the sixth, and
    // the two from the third page have moved up.
    EXPECT_EQ(shownNames(),
              (QStringList{"data/README", "database/report.TXT", "database/index.dat"}));
}

// With nothing selected the command asks for a selection and touches nothing.
TEST_F(RemoveGui, SelectedFilesWithNoSelectionAsksForOne) {
    const std::string before = f.databaseText(f.database);
    frame->commandAction(cmd::kRemoveSelectedFiles)->trigger();
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Select files from the list first."});
    EXPECT_EQ(f.databaseText(f.database), before);
}

// "According toType" from the Remove Files toolbar: the extension typed in small letters takes
// its files in any case, and the removal window is pictured as its summary comes up.
TEST_F(RemoveGui, RemovesByTypeFromTheToolbar) {
    bool pictured = false;
    prompter.onAsk = [&] {
        // The test has no pointer to the removal window, so it is found among the top-level
        // widgets. pictured limits this to one picture and later proves that the window was up.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<CRemoveprogress*>(widget);
                window && window->isVisible() && !pictured) {
                pictured = true;
                EXPECT_EQ(window->percentText(), "100%");
                CheckScreenshot(*window,
                                {QString::fromStdString("Removing files from: " + f.database)},
                                "removing-window.png");
            }
        }
    };
    UserAtTheScreen user;
    user.answers = {Typing({{"extension1073", "txt"}})};
    QAction* action = frame->commandAction(cmd::kRemoveType);
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled());
    action->trigger();

    EXPECT_TRUE(pictured);
    EXPECT_EQ(prompter.texts(),
              std::vector<std::string>{
                  "3 Files\n\n -Type 'TXT'\n\n successfully removed from the database."});
    const std::vector<std::string> kept =
        Without(AllNames(), {"data/notes.txt", "data/a.txt", "database/report.TXT"});
    EXPECT_EQ(f.listedNames(), kept);
    EXPECT_EQ(f.copiedNames(), kept);
    EXPECT_EQ(f.restored("data/notes.txt.bak"), "older meeting notes, kept\n");
    // The store is exactly as long as the kept copies, so the segments of the three removed files
    // leave no gap.
    EXPECT_EQ(f.storeLength(), f.keptStoredLengths());
    EXPECT_EQ(shownNames(), (QStringList{"data/notes.txt.bak", "data/a.txt.bak", "data/README"}));

    // The next command's dialog keeps nothing of this one.
    user.answers = {[](CriteriaDialog& dialog) {
        EXPECT_EQ(Child<QLineEdit>(dialog, "extension1073")->text(), "");
        Click(dialog, "cancel2");
    }};
    action->trigger();
    // The same user object counted the first command's dialog too, so this showing makes two.
    EXPECT_EQ(user.dialogsShown, 2);
}

// The dialogs come back until their choices can be used, holding what the user left in them;
// Cancel at any showing changes nothing.
TEST_F(RemoveGui, DialogsComeBackUntilTheirChoicesCanBeUsed) {
    const std::string before = f.databaseText(f.database);
    const auto keeps = [](const char* field, const char* text) -> UserAtTheScreen::DialogAnswer {
        return [field, text](CriteriaDialog& dialog) {
            EXPECT_EQ(Child<QLineEdit>(dialog, field)->text(), text) << field;
            Click(dialog, "cancel2");
        };
    };
    // Each script ends in Cancel, since the dialog would otherwise come back again. The
    // combination is typed exe and must return as EXE, because the field turns letters into
    // capitals.
    const struct {
        const char* name;
        int command;
        std::deque<UserAtTheScreen::DialogAnswer> answers;
        std::vector<std::string> messages;
    } loops[] = {
        {"empty location",
         cmd::kRemoveLocation,
         {Pressing("ok1"), Pressing("ok1"), Pressing("cancel2")},
         {}},
        {"empty text",
         cmd::kRemoveContents,
         {[](CriteriaDialog& dialog) {
              Click(dialog, "check1256");
              Click(dialog, "ok1");
          },
          [](CriteriaDialog& dialog) {
              EXPECT_TRUE(Child<QCheckBox>(dialog, "check1256")->isChecked());
              Click(dialog, "cancel2");
          }},
         {}},
        {"no ability", cmd::kRemoveAbilities, {Pressing("ok1"), Pressing("cancel2")}, {}},
        {"combination without a location",
         cmd::kRemoveCombination,
         {Typing({{"extension1102", "exe"}}), keeps("extension1102", "EXE")},
         {kRemoveLocationMissingText}},
    };
    for (const auto& loop : loops) {
        prompter.clear();
        UserAtTheScreen user;
        user.answers = loop.answers;
        frame->commandAction(loop.command)->trigger();
        // loop.answers is still whole, as the user emptied a copy. A showing beyond the script
        // would be cancelled by look() but still counted, so it fails here.
        EXPECT_EQ(user.dialogsShown, static_cast<int>(std::size(loop.answers))) << loop.name;
        EXPECT_EQ(prompter.texts(), loop.messages) << loop.name;
        EXPECT_EQ(f.databaseText(f.database), before) << loop.name;
    }
}

// The location "*" empties the database as "All Files" does, with the status bar's progress.
TEST_F(RemoveGui, EveryLocationRemovesAllFiles) {
    // On its own, the location * brings the summary of All Files instead of the "located in" text;
    // in the combination it merely opens the location group.
    UserAtTheScreen user;
    user.answers = {Typing({{"location1093", "*"}})};
    frame->commandAction(cmd::kRemoveLocation)->trigger();
    EXPECT_EQ(prompter.texts(),
              std::vector<std::string>{"8 files successfully removed from the database."});
    EXPECT_EQ(f.databaseText(f.database), "");
    EXPECT_TRUE(f.copiedNames().empty());
    EXPECT_TRUE(f.sealHolds());
    EXPECT_EQ(frame->statusText(), "Ready");
    EXPECT_EQ(frame->statusProgressBar(), nullptr);
    EXPECT_TRUE(shownNames().isEmpty());
}
