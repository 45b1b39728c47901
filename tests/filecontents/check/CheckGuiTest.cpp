#include "CheckFixture.h"
#include "app/CMainFrame.h"
#include "app/SessionEndWatcher.h"
#include "app/VIVerozave.h"
#include "crypto/EncryptedFile.h"
#include "crypto/StorePaths.h"
#include "database/CCheckprogress.h"
#include "filecontents/check/CChecksummary.h"
#include "filecontents/check/CFileanalysis.h"
#include "filecontents/check/CFilechanges.h"
#include "filecontents/check/CFilerestore.h"
#include "filecontents/check/CFileview.h"
#include "filecontents/check/CheckMarks.h"
#include "filecontents/check/FileChkReport.h"
#include "filecontents/check/FileContentsKindEntries.h"
#include "frames/KindPlugIn.h"
#include "platform/FileFacts.h"
#include "session/KindReport.h"
#include "session/ShellCommands.h"
#include "store/CheckingSchedule.h"
#include "support/FixtureTree.h"
#include "support/gui/Screenshot.h"
#include "windows/FileTypeCache.h"
#include "windows/LazyRowsView.h"
#include "windows/PathLabel.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <map>

using namespace checktest;
using namespace filecontents;
using namespace testsupport;

namespace {

ChangedFileDetails Details() {
    ChangedFileDetails d;
    d.path = "/srv/data/report.txt";
    d.name = SplitNameLines(d.path);
    d.lastChecked = "Database last checked:   10:11:12   3.4.2025";
    d.fileType = "plain text document.";
    d.digestAdded = d.digestNow = std::string(128, 'a');
    d.sizeAdded = d.sizeNow = "13 Bytes. ";
    d.attributesAdded = d.attributesNow = "";
    d.createdAdded = d.createdNow = "Indeterminate";
    d.modifiedAdded = "10:00:00   1.1.2025";
    d.modifiedNow = "11:00:00   1.1.2025";
    d.digestTruncated = true;
    return d;
}

// The least screen the check's dialogs are made for, larger than the tests' own.
constexpr QSize kScreen(1280, 800);

QRadioButton* Choice(QWidget& dialog, int id) {
    return dialog.findChild<QRadioButton*>(QString("choice%1").arg(id));
}

QColor TextColour(QWidget& dialog, const QString& name) {
    return dialog.findChild<QLabel*>(name)->palette().color(QPalette::WindowText);
}

// Shows the window at the size its contents ask for and checks it shows what its picture is meant
// to, keeping the picture when pictures are asked for.
void Snapshot(QWidget& window, const char* title, const char* name) {
    window.show();
    window.adjustSize();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    CheckScreenshot(window, {title}, QString("check-%1.png").arg(name));
}

// Scheduled checking every second in the window mode given ("P" standard, "N" continuous), by a
// frame that holds the keys and has the file-contents passes registered.
void ScheduleEverySecond(CheckFixture& f, CMainFrame& frame, const char* mode) {
    f.setConfig(session::Setting::CheckingHours, "0");
    f.setConfig(session::Setting::CheckingMinutes, "0");
    f.setConfig(session::Setting::CheckingSeconds, "1");
    f.setConfig(session::Setting::CheckingMode, mode);
    frame.state().m_fileKey = f.key;
    frame.state().m_indexIv = crypto::IndexIv();
    frame.state().m_scheduleIv = crypto::ScheduleIv();
    frame.state().m_logIv = crypto::LogIv();
    frames::RegisterKind(frame, PlugIn());
    frame.idleView()->m_showScheduledLogSummary = [] {};
}

std::string SessionLogPath(const CheckFixture& f) {
    return f.scheduleFolder + "Scheduled Checking Log File~";
}

std::string SessionLogText(const CheckFixture& f) {
    return crypto::DecryptToMemory(SessionLogPath(f), f.key, crypto::LogIv(),
                                   {crypto::MissingInput::Throw, "", nullptr, nullptr})
        .text;
}

} // namespace

TEST(CheckDialogs, DetailsMarkOnlyTheChangedRowAndKeepThePresetWithoutOk) {
    const ChangedFileDetails d = Details();
    CFilechanges dialog(d, QIcon());
    for (const int id : {1192, 1191, 1196, 1190})
        EXPECT_TRUE(
            dialog.findChild<QLabel*>(QString("mark%1").arg(id))->property("same").toBool());
    EXPECT_FALSE(dialog.findChild<QLabel*>("mark1189")->property("same").toBool());
    EXPECT_EQ(TextColour(dialog, "now1189"), QColor(255, 0, 0));
    EXPECT_EQ(TextColour(dialog, "now1191"), QColor(0, 0, 255));
    QStringList labels;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains("[Truncated]"));
    EXPECT_TRUE(labels.contains("Attributes  now:")) << "two blanks, as the dialog is worded";
    EXPECT_TRUE(labels.contains("Attributes when added:"));

    Choice(dialog, 1205)->setChecked(true);
    dialog.reject(); // Escape: the preset Ignore stands
    EXPECT_EQ(dialog.m_nAction, 0);
    Choice(dialog, 1206)->setChecked(true);
    dialog.accept();
    EXPECT_EQ(dialog.m_nAction, static_cast<int>(ChangeAction::UpdateKeepBackup));

    std::string analysed;
    dialog.onFurtherAnalysis = [&](const std::string& path) { analysed = path; };
    dialog.OnFurtherAnalysis();
    EXPECT_EQ(analysed, d.path);

    ChangedFileDetails index = d;
    index.databaseIndexChanged = true;
    CFilechanges indexDialog(index, QIcon());
    EXPECT_TRUE(Choice(indexDialog, 1203)->isEnabled());
    for (const int id : {1204, 1205, 1206})
        EXPECT_FALSE(Choice(indexDialog, id)->isEnabled());
}

// A path of 4,000 bytes in the change prompt: the window stays as wide as the screen with OK and
// the choices inside it, and the whole path is in reach as a tooltip.
TEST(CheckDialogs, ALongPathKeepsTheChangePromptOnTheScreen) {
    ChangedFileDetails d = Details();
    d.path = "/srv/" + std::string(3995, 'p');
    d.name = SplitNameLines(d.path);
    CFilechanges dialog(d, QIcon());
    dialog.show();
    QApplication::processEvents();
    EXPECT_LE(dialog.frameGeometry().width(), kScreen.width());
    const QRect inside(QPoint(0, 0), dialog.size());
    std::vector<QWidget*> controls{Choice(dialog, 1203), Choice(dialog, 1206)};
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        controls.push_back(button);
    for (QWidget* control : controls)
        EXPECT_TRUE(inside.contains(QRect(control->mapTo(&dialog, QPoint(0, 0)), control->size())))
            << control->objectName().toStdString();
    const auto* last = dialog.findChild<QLabel*>("name1179");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(WithoutBreakMarks(last->toolTip()).toStdString(), d.path);
    EXPECT_TRUE(last->textInteractionFlags() & Qt::TextSelectableByMouse);
}

// Whether a label draws all of its text within itself: on one line, or wrapped where it may break.
bool DrawnWhole(const QLabel& label) {
    const QRect room = label.contentsRect();
    const int flags =
        static_cast<int>(label.alignment()) | (label.wordWrap() ? Qt::TextWordWrap : 0);
    const QRect needed = label.fontMetrics().boundingRect(room, flags, label.text());
    return needed.width() <= room.width() && needed.height() <= room.height();
}

// The three dialogs of a check show every character of their values: each of the path's three
// lines as it stands (92 characters, 92 and the rest) and both digests, each label drawn whole,
// the dialog grown to them within a screen of 1280 by 800.
TEST(CheckDialogs, EveryValueIsShownWhole) {
    const std::string path = "/srv/a very long folder name to make the path of the database longer "
                             "than ninety-two characters/and the name of the file that ends it, "
                             "long enough to reach a third line of the dialog.txt";
    ASSERT_GT(path.size(), 184u);
    ChangedFileDetails d = Details();
    d.path = path;
    d.name = SplitNameLines(path);
    d.digestTruncated = false;
    d.digestAdded = "45686156f2c9ab7d0921aeb826f0065e45686156f2c9ab7d0921aeb826f0065e";
    d.digestNow = "dd313237912a937c01e5b2856581d6874a51dd313237912a937c01e5b2856581";
    CFilechanges details(d, QIcon());
    RestoreChoice choice{path, d.name, ChangedFileAction::MoveToChangedFiles};
    CFilerestore restore(choice, QIcon());
    CheckSummary s;
    s.name = d.name;
    s.checkedTime = "12:00:00   1.2.2025";
    s.filesListed = s.totalListed = s.filesChecked = "10";
    s.filesUnchecked = s.filesChanged = "0";
    s.filesIdentical = "10";
    CChecksummary summary(s);

    const std::map<QString, std::string> names = {
        {"name1177", d.name[0]}, {"name1178", d.name[1]}, {"name1179", d.name[2]}};
    std::map<QString, std::string> digests = names;
    digests.insert({{"added1190", d.digestAdded}, {"now1190", d.digestNow}});
    const struct {
        QDialog* dialog;
        const std::map<QString, std::string>& values;
    } cases[] = {{&details, digests}, {&restore, names}, {&summary, names}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog->windowTitle().toStdString());
        c.dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c.dialog));
        QApplication::processEvents();
        for (const auto& [name, value] : c.values) {
            const auto* label = c.dialog->findChild<QLabel*>(name);
            ASSERT_NE(label, nullptr) << name.toStdString();
            EXPECT_EQ(WithoutBreakMarks(label->text()).toStdString(), value) << name.toStdString();
        }
        for (const QLabel* label : c.dialog->findChildren<QLabel*>()) {
            if (label->isVisible() && !label->text().isEmpty()) {
                EXPECT_TRUE(DrawnWhole(*label)) << label->text().toStdString();
            }
        }
        EXPECT_LE(c.dialog->frameGeometry().width(), kScreen.width());
        EXPECT_LE(c.dialog->frameGeometry().height(), kScreen.height());
    }
}

// A path of the given length: the start, then the folder name over and over, as a path of
// ordinary names or of numbered folders reads.
std::string PathOf(std::string_view start, std::string_view folder, std::size_t length) {
    std::string path(start);
    while (path.size() < length)
        path += folder;
    path.resize(length);
    return path;
}

// The three dialogs of a check on the screen they open on: each of the path's three lines is one
// line of the screen, the dialog growing or its font stepping down first, and no dialog is wider
// than the screen. ctest runs it on a real display of 1024 by 768, the least screen the dialogs
// are made for, and on one of 1280 by 800 (check_dialogs_on_screens).
TEST(CheckDialogs, EachLineOfThePathIsOneLineOfTheScreen) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect room = screen->availableGeometry();
    if (room.width() < 1024)
        GTEST_SKIP() << "a screen narrower than the dialogs are made for";
    const struct {
        const char* name;
        std::string path;
    } paths[] = {
        {"letters, 92", PathOf("/home/someone/", "documents and letters/", 92)},
        {"digits, 92", PathOf("/srv/backup/2026/12/18/", "0123456789/", 92)},
        {"letters, 185", PathOf("/home/someone/", "documents and letters/", 185)},
        {"digits, 185", PathOf("/srv/backup/2026/12/18/", "0123456789/", 185)},
    };
    for (const auto& p : paths) {
        ChangedFileDetails d = Details();
        d.path = p.path;
        d.name = SplitNameLines(p.path);
        CFilechanges details(d, QIcon());
        CFilerestore restore(RestoreChoice{p.path, d.name, ChangedFileAction::MoveToChangedFiles},
                             QIcon());
        CheckSummary s;
        s.name = d.name;
        s.checkedTime = "12:00:00   1.2.2025";
        s.filesListed = s.totalListed = s.filesChecked = s.filesIdentical = "10";
        s.filesUnchecked = s.filesChanged = "0";
        CChecksummary summary(s);
        for (QDialog* dialog : std::initializer_list<QDialog*>{&details, &restore, &summary}) {
            SCOPED_TRACE(std::string(p.name) + ", " + dialog->windowTitle().toStdString());
            dialog->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
            QApplication::processEvents();
            const QRect frame = dialog->frameGeometry();
            EXPECT_LE(frame.width(), room.width());
            EXPECT_LE(frame.height(), room.height());
            const auto* first = dialog->findChild<QLabel*>("name1177");
            ASSERT_NE(first, nullptr);
            std::cout << "[ sizes    ] " << room.width() << "x" << room.height() << " "
                      << dialog->windowTitle().toStdString() << " " << p.name << ": "
                      << frame.width() << "x" << frame.height() << ", path lines in "
                      << first->font().pointSizeF() << " pt\n";
            for (int i = 0; i < 3; ++i) {
                const QString name = QString("name%1").arg(1177 + i);
                const auto* line = dialog->findChild<QLabel*>(name);
                ASSERT_NE(line, nullptr);
                EXPECT_EQ(WithoutBreakMarks(line->text()).toStdString(), d.name[i]);
                if (d.name[i].empty())
                    continue;
                EXPECT_LT(line->contentsRect().height(), 2 * line->fontMetrics().lineSpacing())
                    << name.toStdString();
                EXPECT_GE(line->contentsRect().width(),
                          line->fontMetrics().horizontalAdvance(line->text()))
                    << name.toStdString();
            }
            dialog->hide();
        }
    }
}

TEST(CheckDialogs, RestoreChoiceCancelMovesAndSummaryMarksItsCounts) {
    RestoreChoice choice;
    choice.path = "/srv/data/report.txt";
    choice.name = SplitNameLines(choice.path);
    CFilerestore restore(choice, QIcon());
    Choice(restore, 1201)->setChecked(true);
    restore.reject();
    EXPECT_EQ(restore.m_nChangedFileAction, 1);
    restore.accept();
    EXPECT_EQ(restore.m_nChangedFileAction, 0);

    CheckSummary s;
    s.name = SplitNameLines("/srv/databases/files.db");
    s.checkedTime = "12:00:00   1.2.2025";
    s.filesListed = s.totalListed = "10";
    s.filesChecked = "9";
    s.filesUnchecked = "1";
    s.filesChanged = "9";
    s.filesIdentical = "0";
    CChecksummary summary(s);
    for (const int id : {1219, 1224, 1220, 1221})
        EXPECT_FALSE(
            summary.findChild<QLabel*>(QString("mark%1").arg(id))->property("good").toBool());
}

TEST(CheckDialogs, AnalysisListsBothFilesAsTextAndHex) {
    CheckFixture f;
    const std::string file = f.tree + "/notes.txt";
    WriteFile(file, std::string(128, 'n'));
    f.makeDatabase({file}, crypto::DigestAlgorithm::Md5);
    WriteFile(file, std::string(128, 'n') + "more");
    CFileanalysis analysis({f.database, file, f.store(), nullptr});
    const auto text = [](LazyRowsView* list, int row, int column) {
        return list->model()->index(row, column).data().toString();
    };
    analysis.OnTextDisplay();
    EXPECT_EQ(analysis.backupList()->model()->rowCount(), 2);
    EXPECT_EQ(analysis.fileNowList()->model()->rowCount(), 2);
    EXPECT_EQ(text(analysis.fileNowList(), 1, 1), "more");
    analysis.OnHexDisplay();
    EXPECT_EQ(analysis.fileNowList()->model()->columnCount(), 3);
    EXPECT_EQ(analysis.fileNowList()->model()->rowCount(), 5);
    EXPECT_EQ(text(analysis.fileNowList(), 4, 1), "6D 6F 72 65 ");
    EXPECT_EQ(analysis.fileNowList()->model()->headerData(1, Qt::Horizontal).toString(),
              "Bytes [Hex]");

    // The list draws the rows it scrolls to; the last one is marked as differing.
    analysis.resize(800, 400);
    analysis.show();
    analysis.fileNowList()->setCurrentRow(4);
    EXPECT_EQ(analysis.fileNowList()->currentRow(), 4);
    EXPECT_FALSE(analysis.fileNowList()->grab().isNull());
    const QIcon mark =
        analysis.fileNowList()->model()->index(4, 0).data(Qt::DecorationRole).value<QIcon>();
    EXPECT_EQ(mark.pixmap(16).toImage(),
              QIcon(checkmarks::MarkPixmap(checkmarks::Mark::Cross, 16)).pixmap(16).toImage());

    // A file that is not in the store says so in the backup list.
    const std::string unlisted = f.tree + "/unlisted.txt";
    WriteFile(unlisted, "u");
    CFileanalysis other({f.database, unlisted, f.store(), nullptr});
    other.OnTextDisplay();
    EXPECT_EQ(text(other.backupList(), 0, 1), "File was not backed up.");
    EXPECT_EQ(other.fileNowList()->model()->rowCount(), 1);
}

// The windows of one check with a changed file as the documentation pictures them (the pictures
// are kept only with a screenshot folder).
TEST(CheckDialogs, Screenshots) {
    ChangedFileDetails d = Details();
    d.digestAdded = "9b3c0d5e1f2a7c6b8d4e0f1a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c4d5e"
                    "6f708192a3b4c5d6e7f8091a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c4d5e";
    d.digestNow = "04e1f2a3b4c5d6e7f8091a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c4d5e6f7"
                  "08192a3b4c5d6e7f8091a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c4d5e6f7";
    d.sizeNow = "14 Bytes. ";
    QMessageBox prompt(QMessageBox::NoIcon, "Darirudizi",
                       QString::fromStdString(d.path + " has been changed! "), QMessageBox::Ok);
    Snapshot(prompt, "Darirudizi", "prompt");
    CFilechanges details(d, FileTypeCache::documentIcon());
    Snapshot(details, "Changed file details.", "details");
    RestoreChoice choice{d.path, d.name, ChangedFileAction::MoveToChangedFiles};
    CFilerestore restore(choice, FileTypeCache::documentIcon());
    Snapshot(restore, "File restore from backup.", "restore");
    CheckSummary s;
    s.name = SplitNameLines("/srv/databases/files.db");
    s.checkedTime = "12:00:00   1.2.2025";
    s.filesListed = s.totalListed = "10";
    s.filesChecked = "10";
    s.filesUnchecked = "0";
    s.filesChanged = "1";
    s.filesIdentical = "9";
    CChecksummary summary(s);
    Snapshot(summary, "Checking Summary.", "summary");
}

TEST(FileContentsReportView, ListsPairsWithTheFoundValuesInRedAndRefusesMalformedReports) {
    CheckFixture f; // settings, with the install folder in its temporary folder
    CMainFrame frame(&f.prompter);
    frame.state().m_fileKey = f.key;
    frame.state().m_indexIv = crypto::IndexIv();
    const std::string report = f.installFolder + "FileChk084261495k";
    FileChkLine recorded{"/no/longer/there.txt",
                         std::string(32, 'a'),
                         10,
                         0x20,
                         platform::FileTimeFromUnix(1700000000, 0),
                         platform::FileTimeFromUnix(1600000000, 0),
                         false};
    FileChkLine found = recorded;
    found.digest = std::string(32, 'b');
    crypto::EncryptFromMemory(
        report, FormatFileChkLine(recorded) + "\r\n" + FormatFileChkLine(found) + "\r\n", f.key,
        crypto::IndexIv());
    f.prompter.clear();
    CFileview view(frame);
    view.OnInitialUpdate();
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{}); // its files need not exist
    ASSERT_EQ(view.listControl()->topLevelItemCount(), 2);
    EXPECT_EQ(view.listControl()->topLevelItem(0)->text(0), "there.txt");
    EXPECT_EQ(view.listControl()->topLevelItem(1)->foreground(0).color(), QColor(255, 0, 0));
    EXPECT_EQ(view.listControl()->topLevelItem(1)->text(1), QString(32, 'b'));

    crypto::EncryptFromMemory(report, "not a report\r\n", f.key, crypto::IndexIv());
    view.OnInitialUpdate();
    EXPECT_EQ(f.prompter.texts(), (std::vector<std::string>{session::DamagedReportText(report)}));
    EXPECT_EQ(view.listControl()->topLevelItemCount(), 0);

    f.prompter.clear();
    view.OnCloseDatabase();
    EXPECT_FALSE(platform::TryStat(report));
}

// The walk of scheduled checking in the main window hands a file-contents database to the
// continuous pass registered for the kind, and a kind with no pass yet to its log entry.
TEST(ScheduledPassEntries, TheContinuousWalkLogsEachScheduledDatabase) {
    CheckFixture f;
    WriteFile(f.tree + "/a.txt", "listed\n");
    f.makeDatabase({f.tree + "/a.txt"}, crypto::DigestAlgorithm::Md5);
    const std::string directories = f.databasePath("dirs.db");
    f.appendIndexLine(Installation::Record(directories, "D"));
    WriteFile(directories, std::string(16, 'd'));
    f.writeSchedule(store::ScheduleLineFor(f.database) + store::ScheduleLineFor(directories));

    CMainFrame frame(&f.prompter);
    ScheduleEverySecond(f, frame, "N");
    frame.RunCommand(shell::cmd::kStartScheduledChecking);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return platform::TryStat(SessionLogPath(f)).has_value(); }, 10000));
    frame.RunCommand(shell::cmd::kStopScheduledChecking);

    const std::string log = SessionLogText(f);
    const size_t checked = log.find("Database: " + f.database + " checked.");
    const size_t notBuilt = log.find("Reason: scheduled checking of Directory Structure databases "
                                     "is not in this version.");
    ASSERT_NE(checked, std::string::npos) << log;
    ASSERT_NE(notBuilt, std::string::npos) << log;
    EXPECT_LT(checked, notBuilt) << "the schedule's order is kept";
    EXPECT_NE(log.find("1 File checked. \r\n0 Files unchecked. "), std::string::npos) << log;
}

// The session ends (SIGTERM) while a window pass of the schedule runs: a standard pass waiting at
// its change prompt, a continuous pass in the middle of a digest. The pass stops without asking,
// the walk takes up no further database, the closing clean-up runs once the pass is over, and
// every stored file stays whole with no plain copy left beside it.
TEST(ScheduledPassEntries, TheEndOfTheSessionStopsAWindowPassAndKeepsTheStoredFilesWhole) {
    for (const bool standard : {true, false}) {
        SCOPED_TRACE(standard ? "standard" : "continuous");
        CheckFixture f;
        std::vector<std::string> files;
        for (int i = 0; i < 4; ++i) {
            files.push_back(f.tree + "/disk-" + std::to_string(i) + ".img");
            WriteFile(files.back(), "small\n");
        }
        f.makeDatabase(files, crypto::DigestAlgorithm::Md5, 0);
        const std::string first = f.database;
        f.database = f.databasePath("second.db");
        f.makeDatabase({files[0]}, crypto::DigestAlgorithm::Md5, 0);
        const std::string second = f.database;
        // Every file changed: the standard pass asks at the first, and the continuous pass has
        // large sparse files that take many blocks to digest.
        for (const std::string& file : files)
            if (standard)
                WriteFile(file, "changed\n");
            else
                std::filesystem::resize_file(file, uint64_t(256) << 20);
        f.writeSchedule(store::ScheduleLineFor(first) + store::ScheduleLineFor(second));
        const std::string firstBefore = ReadFile(first), secondBefore = ReadFile(second);
        const std::vector<std::string> filesBefore = f.files();

        CMainFrame frame(&f.prompter);
        ScheduleEverySecond(f, frame, standard ? "P" : "N");
        std::optional<bool> cleanUpDuringOperation;
        frame.SetCloseHandler(
            [&] { cleanUpDuringOperation = frame.state().m_operation.running(); });
        bool quitAsked = false;
        SessionEndWatcher sessionEnd;
        QObject::connect(&sessionEnd, &SessionEndWatcher::sessionEnding,
                         [&] { frame.OnEndSession([&] { quitAsked = true; }); });

        bool signalled = false;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                const bool waiting = standard ? qobject_cast<CFilechanges*>(widget) != nullptr
                                              : qobject_cast<CCheckprogress*>(widget) != nullptr;
                if (!signalled && waiting && widget->isVisible()) {
                    signalled = true;
                    std::raise(SIGTERM);
                }
            }
        });
        user.start(5);
        frame.RunCommand(shell::cmd::kStartScheduledChecking);
        EXPECT_TRUE(QTest::qWaitFor([&] { return quitAsked; }, 60000));
        user.stop();

        ASSERT_TRUE(signalled) << "the pass never showed its window";
        EXPECT_EQ(cleanUpDuringOperation, std::optional<bool>(false));
        EXPECT_EQ(ReadFile(first), firstBefore);
        EXPECT_EQ(ReadFile(second), secondBefore);
        const std::string index = f.indexText(); // still decrypts whole
        ASSERT_TRUE(crypto::FindDatabaseIndexRecord(index, second));
        EXPECT_FALSE(crypto::FindDatabaseIndexRecord(index, second)->lastChecked)
            << "the walk stopped before the second database";
        std::vector<std::string> filesAfter = f.files();
        if (!standard) {
            const std::string log = SessionLogText(f);
            EXPECT_NE(log.find("[ CANCELLED MID CHECK ]"), std::string::npos) << log;
            EXPECT_EQ(log.find(second), std::string::npos) << log;
            std::erase(filesAfter, SessionLogPath(f).substr(f.root.size() + 1));
        }
        EXPECT_EQ(filesAfter, filesBefore) << "no plain copy or temporary is left";
    }
}
