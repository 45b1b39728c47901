// The complete-system check's two windows: the scan selection, ticked anew each time and taking
// any choice, none included, and the check window, whose sections each component writes
// by id and whose unchosen sections are greyed out.

#include "app/CMainFrame.h"
#include "completesystem/CCompcheck.h"
#include "completesystem/CScanselection.h"
#include "completesystem/CompleteSystemCreationEntries.h"
#include "filecontents/check/FileContentsKindEntries.h"
#include "frames/KindPlugIn.h"
#include "support/Installation.h"
#include "windows/BannerStrip.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

namespace ids = ui::progress_ids;

TEST(CompleteCheckWindows, ScanSelectionOpensAllTickedAndTakesAnyChoice) {
    std::vector<std::string> topics;
    {
        CScanselection selection(nullptr,
                                 [&topics](const std::string& topic) { topics.push_back(topic); });
        EXPECT_EQ(selection.windowTitle(), "Scan selection.");
        // The picture strip down the right edge, as in every window of the check.
        selection.show();
        QApplication::processEvents();
        const BannerStrip* banner = selection.findChild<BannerStrip*>();
        ASSERT_NE(banner, nullptr);
        EXPECT_TRUE(banner->isVisible());
        EXPECT_GT(banner->x(), selection.findChild<QGroupBox*>()->geometry().right());
        EXPECT_GE(banner->height(), selection.findChild<QGroupBox*>()->height());
        EXPECT_EQ(selection.chosen(),
                  (completesystem::ComponentChoice{true, true, true, true, true}));
        const std::vector<QString> texts = {"File Contents.", "Directory Structure.",
                                            "Permissions.", "Registry.", "Services."};
        for (size_t i = 0; i < texts.size(); ++i)
            EXPECT_EQ(selection.box(i)->text(), texts[i]);
        for (size_t i = 0; i < 5; ++i)
            selection.box(i)->setChecked(false);
        EXPECT_TRUE(selection.okButton()->isEnabled()) << "a choice of nothing is taken too";
        EXPECT_EQ(selection.chosen(), completesystem::ComponentChoice{});
        selection.box(3)->setChecked(true);
        EXPECT_TRUE(selection.okButton()->isEnabled());
        EXPECT_EQ(completesystem::FirstChosen(selection.chosen()), session::Kind::Registry);
        for (QPushButton* button : selection.findChildren<QPushButton*>())
            if (button->text() == "Help")
                button->click();
        EXPECT_EQ(topics, std::vector<std::string>{"scanselection.html"});
    }
    // Nothing is remembered from the last time.
    CScanselection again;
    EXPECT_EQ(again.chosen(), (completesystem::ComponentChoice{true, true, true, true, true}));
}

TEST(CompleteCheckWindows, CheckWindowGreysOutTheComponentsNotChosen) {
    CCompcheck window;
    window.showChosen({false, true, false, true, false});
    const std::vector<QString> captions = {
        "File Contents:", "Directory Structure:", "Permissions:", "Registry:", "Services:"};
    for (size_t i = 0; i < captions.size(); ++i) {
        EXPECT_EQ(window.section(i)->title(), captions[i]);
        EXPECT_EQ(window.section(i)->isEnabled(), i == 1 || i == 3) << i;
    }
    EXPECT_EQ(window.textColour(ids::kFilesChanged), QColor(255, 0, 0));

    // Each component's bar and percentage by id, the percentage at the next id.
    window.setBarPosition(ids::kFilesCheckBar, 32500);
    EXPECT_EQ(window.barValue(ids::kFilesCheckBar), 32500);
    EXPECT_EQ(window.shownText(ids::kFilesCheckBar + 1), "50%");
    window.setBarPosition(ids::kServicesCheckBar, ui::kProgressUpper);
    EXPECT_EQ(window.shownText(ids::kServicesCheckBar + 1), "100%");
    EXPECT_EQ(window.barValue(ids::kPermissionsCheckBar), 0);
    EXPECT_EQ(window.shownText(ids::kPermissionsCheckBar + 1).toStdString(), " 0 %")
        << "as it first shows";

    window.setText(ids::kFilesChanged, "3");
    EXPECT_EQ(window.shownText(ids::kFilesChanged), "3");
    // The rows at the head are labelled by the component in hand.
    EXPECT_EQ(window.shownText(ids::kCheckRowLabels[0]), "Scanning Drive:");
    window.setText(ids::kCheckRowLabels[0], "Registry Key:");
    EXPECT_EQ(window.shownText(ids::kCheckRowLabels[0]), "Registry Key:");
    EXPECT_EQ(window.proceedButton()->text(), "View Report");
    EXPECT_FALSE(window.proceedButton()->isEnabled());
}

// The check window as it is laid out: wider than tall and, with its frame, within a screen of 1280
// by 800; View Report, Cancel and Help in a column at its right, from top to bottom, and the
// picture strip down its right edge over its whole height. On a screen it fits, it is shown at its
// own size with nothing to scroll.
TEST(CompleteCheckWindows, CheckWindowHasItsButtonsInAColumnAndFitsAScreenOf1280By800) {
    CCompcheck window;
    const QSize natural = window.size();
    window.showProgress();
    QApplication::processEvents();
    const QRect frame = window.frameGeometry();
    EXPECT_GT(window.width(), window.height());
    EXPECT_LE(frame.width(), 1280);
    EXPECT_LE(frame.height(), 800);
    EXPECT_EQ(window.size(), natural);
    EXPECT_EQ(window.findChild<QScrollArea*>(), nullptr);

    const auto placed = [&window](const QWidget* widget) {
        return QRect(widget->mapTo(&window, QPoint()), widget->size());
    };
    const QPushButton* column[] = {window.proceedButton(), window.cancelButton(),
                                   window.helpButton()};
    const std::vector<QString> texts = {"View Report", "Cancel", "Help"};
    int sectionsRight = 0;
    for (size_t i = 0; i < completesystem::kComponents.size(); ++i)
        sectionsRight = std::max(sectionsRight, placed(window.section(i)).right());
    const BannerStrip* banner = window.findChild<BannerStrip*>();
    ASSERT_NE(banner, nullptr);
    for (size_t i = 0; i < std::size(column); ++i) {
        SCOPED_TRACE(texts[i].toStdString());
        EXPECT_EQ(column[i]->text(), texts[i]);
        EXPECT_TRUE(column[i]->isVisible());
        EXPECT_GT(placed(column[i]).left(), sectionsRight) << "right of the sections";
        EXPECT_LT(placed(column[i]).right(), placed(banner).left()) << "left of the strip";
        if (i > 0) {
            EXPECT_EQ(placed(column[i]).left(), placed(column[i - 1]).left());
            EXPECT_GT(placed(column[i]).top(), placed(column[i - 1]).bottom()) << "under the last";
        }
    }
    EXPECT_GE(placed(banner).height(),
              placed(window.section(4)).bottom() - window.findChild<QGroupBox*>()->y())
        << "the strip runs down the whole height";
    window.finish();
}

// On a screen shorter than the window (here the window made taller than the tests' screen), it
// takes no more than the screen's free height, its buttons stay in view and its sections scroll.
TEST(CompleteCheckWindows, CheckWindowFitsAScreenShorterThanItself) {
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    CCompcheck window;
    window.resize(window.width(), room.height() + 100);
    ASSERT_GT(window.height(), room.height()) << "the screen is tall enough for the window";
    const int naturalWidth = window.width();
    window.showProgress();
    QApplication::processEvents();
    EXPECT_LE(window.frameGeometry().height(), room.height());
    EXPECT_GE(window.width(), naturalWidth) << "nothing is cut at the sides";
    for (QPushButton* button :
         {window.proceedButton(), window.cancelButton(), window.helpButton()}) {
        EXPECT_TRUE(button->isVisible());
        EXPECT_TRUE(room.contains(QRect(button->mapToGlobal(QPoint()), button->size())))
            << button->text().toStdString() << " is off the screen";
        EXPECT_EQ(button->visibleRegion().boundingRect(), button->rect())
            << button->text().toStdString() << " is not wholly in view";
    }
    auto* scroll = window.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    scroll->ensureWidgetVisible(window.section(4));
    QApplication::processEvents();
    EXPECT_EQ(window.section(4)->visibleRegion().boundingRect(), window.section(4)->rect())
        << "the last section scrolls into view";
    window.finish();
}

} // namespace

namespace {

// The complete system is offered for checking only once every component can be checked; the
// file-contents component's check comes with the file-contents kind's own plug-in.
TEST(CompleteCheckWindows, TheCheckIsOfferedOnlyWithEveryComponentCheck) {
    testsupport::Installation inst;
    CMainFrame frame{&inst.prompter};
    session::KindEntryPointTable& table = frame.kindEntryPoints();
    const auto stand = [&table](session::Kind kind) {
        session::KindEntryPoints entries = table.of(kind);
        entries.componentCheck = [](const session::ComponentContext&) {};
        table.registerKind(kind, std::move(entries));
    };
    stand(session::Kind::DirectoryStructure);
    stand(session::Kind::Registry);
    frames::RegisterKind(frame, filecontents::PlugIn());
    frames::RegisterKind(frame, completesystem::PlugIn());
    EXPECT_TRUE(table.of(session::Kind::FileContents).componentCheck);
    EXPECT_FALSE(table.canCheck(session::Kind::CompleteSystem));

    stand(session::Kind::Permissions);
    stand(session::Kind::Services);
    frames::RegisterKind(frame, completesystem::PlugIn());
    EXPECT_TRUE(table.canCheck(session::Kind::CompleteSystem));
}

} // namespace
