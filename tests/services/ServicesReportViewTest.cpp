#include "app/VIVerozave.h"
#include "platform/RecordText.h"
#include "registry/CRegview.h"
#include "services/CServview.h"
#include "session/KindEntryPoints.h"
#include "support/gui/ReportViewFixture.h"
#include "windows/ReportChain.h"

#include <QTreeWidget>
#include <gtest/gtest.h>

using session::Kind;

namespace {

constexpr char kDel = '\x7F';

// A report line as the check writes it: each record field escaped and followed by the separator,
// then the code and the separator.
std::string Line(const std::vector<std::string>& fields, const std::string& code) {
    std::string line;
    for (const std::string& field : fields)
        line += platform::EscapeRecordText(field) + kDel;
    return line + code + kDel + "\r\n";
}

// The ten fields of a service whose configuration was read.
std::vector<std::string> Full(const std::string& name, const std::string& state,
                              const std::string& controls, const std::string& binary,
                              const std::string& description = "") {
    return {name,   "Display of " + name, "OWN PROCESS  ", state, controls,
            binary, "AUTO START",         "ERROR NORMAL",  "",    description};
}

// A service whose configuration could not be read: the first five fields only.
std::vector<std::string> Cut(const std::string& name, const std::string& state) {
    return {name, name, "OWN PROCESS  ", state, ""};
}

std::string Numbered(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text +=
            Line(Full("unit" + std::to_string(i) + ".service", "RUNNING", "", "/bin/true"), "A");
    return text;
}

struct ServicesReportView : testsupport::ReportViewOf<CServview> {
    ServicesReportView() : ReportViewOf(Kind::Services) {}
};

// Each line's fields go to their columns, its code to its text, colours and picture, and the page
// is listed from its last line to its first.
TEST_F(ServicesReportView, RowsShowTheirFieldsColoursAndPicturesLastLineFirst) {
    const QColor list; // invalid: the list's own colour
    const QColor grey(245, 245, 245);
    enum Picture { Service, Warning };
    const struct {
        const char* name;
        std::string line;
        std::vector<QString> columns; // 0 to 10, as shown
        int mark;
        QColor text;
        QColor background;
        Picture picture;
    } cases[] = {
        // In the order of the report; the list shows them the other way round.
        {"old details",
         Line(Full("cron.service", "RUNNING", "ACCEPT STOP  ACCEPT SHUTDOWN  ", "/usr/sbin/cron -f",
                   "Wants=network.target"),
              "Cf"),
         {"cron.service", "Display of cron.service", "Changed - Old Details", "RUNNING",
          "OWN PROCESS  ", "ACCEPT STOP  ACCEPT SHUTDOWN  ", "/usr/sbin/cron -f", "AUTO START",
          "ERROR NORMAL", "", "Wants=network.target"},
         3,
         list,
         list,
         Service},
        {"new details",
         Line(Full("cron.service", "STOPPED", "", "/usr/sbin/cron -f", "Wants=network.target"),
              "Ct"),
         {"cron.service", "Display of cron.service", "Changed - New Details", "STOPPED",
          "OWN PROCESS  ", "", "/usr/sbin/cron -f", "AUTO START", "ERROR NORMAL", "",
          "Wants=network.target"},
         4,
         QColor(180, 0, 0),
         grey,
         Warning},
        {"added, escaped bytes shown as their pictures",
         Line(Full("evil\n%.service", "START PENDING", "ACCEPT STOP  ", "/tmp/x\x7Fy"), "A"),
         {QString::fromUtf8("evil\u240A%.service"),
          QString::fromUtf8("Display of evil\u240A%.service"), "Added", "START PENDING",
          "OWN PROCESS  ", "ACCEPT STOP  ", QString::fromUtf8("/tmp/x\u2421y"), "AUTO START",
          "ERROR NORMAL", "", ""},
         1,
         QColor(0, 0, 255),
         list,
         Service},
        // A cut record: the code is its sixth field and the configuration's columns stay empty.
        {"removed cut record",
         Line(Cut("gone.service", "STOPPED"), "R"),
         {"gone.service", "gone.service", "Removed", "STOPPED", "OWN PROCESS  ", "", "", "", "", "",
          ""},
         2,
         QColor(255, 0, 0),
         grey,
         Service},
        {"cut record, new details",
         Line(Cut("ssh.service", "PAUSED"), "Ct"),
         {"ssh.service", "ssh.service", "Changed - New Details", "PAUSED", "OWN PROCESS  ", "", "",
          "", "", "", ""},
         4,
         QColor(180, 0, 0),
         grey,
         Warning},
        {"unknown code",
         Line(Full("odd.service", "PAUSE PENDING", "", ""), "X"),
         {"odd.service", "Display of odd.service", "", "PAUSE PENDING", "OWN PROCESS  ", "", "",
          "AUTO START", "ERROR NORMAL", "", ""},
         0,
         list,
         list,
         Service},
    };
    constexpr int kCases = static_cast<int>(std::size(cases));
    std::string text;
    for (const auto& c : cases)
        text += c.line;
    writeReport(text);
    CServview shown(frame);
    shown.OnInitialUpdate();
    EXPECT_TRUE(inst.prompter.texts().empty());
    EXPECT_EQ(frame.state().m_pageText, "Page: 1 of 1");
    ASSERT_EQ(shown.listControl()->columnCount(), CServview::kColumnCount);
    EXPECT_EQ(shown.listControl()->headerItem()->text(3), "Current Status");
    EXPECT_EQ(shown.listControl()->headerItem()->text(10), "Description");
    EXPECT_FALSE(shown.listControl()->headerItem()->icon(6).isNull());
    ASSERT_EQ(rows(shown), kCases);

    const int serviceImage = row(shown, kCases - 1)->data(0, CServview::kImageRole).toInt();
    const int warningImage = row(shown, kCases - 2)->data(0, CServview::kImageRole).toInt();
    EXPECT_GE(serviceImage, ReportImageList::kFixedCount);
    EXPECT_GE(warningImage, ReportImageList::kFixedCount);
    EXPECT_NE(serviceImage, warningImage);
    EXPECT_FALSE(shown.image(serviceImage).isNull());
    EXPECT_FALSE(shown.image(warningImage).isNull());
    for (int i = 0; i < kCases; ++i) {
        const auto& c = cases[kCases - 1 - i];
        SCOPED_TRACE(c.name);
        const QTreeWidgetItem* item = row(shown, i);
        for (int column = 0; column < CServview::kColumnCount; ++column)
            EXPECT_EQ(item->text(column), c.columns[static_cast<size_t>(column)]) << column;
        EXPECT_EQ(item->data(0, Qt::UserRole).toInt(), c.mark);
        EXPECT_EQ(item->data(0, CServview::kImageRole).toInt(),
                  c.picture == Warning ? warningImage : serviceImage);
        EXPECT_FALSE(item->icon(0).isNull());
        testsupport::ExpectRowColours(*item, CServview::kColumnCount, c.text, c.background);
    }
}

// A report whose lines are text but not all of this kind's is named as no services report after
// the rows of the lines before the first of them; one that is no text at all is named damaged,
// and nothing of it is listed.
TEST_F(ServicesReportView, MissingEmptyForeignAndDamagedReportsSaySo) {
    const std::string damaged = session::DamagedReportText(current().path());
    const std::string good = Line(Full("a.service", "RUNNING", "", "/bin/a"), "A");
    std::string rawTab = good;
    rawTab.replace(rawTab.find("/bin/a"), 6, "/bin\ta");
    const Refused cases[] = {
        {"no report", std::nullopt, "The Services component was not checked."},
        {"empty report", std::string(), "There are no Service changes to report."},
        // A registry report's fourth field holds its code, never a state word.
        {"registry report",
         std::string("HKEY_USERS\\S-1\\a") + kDel + "REG_SZ" + kDel + "on" + kDel + "A" + kDel +
             "\n",
         notAReport()},
        {"state word in lower case",
         good + good + Line(Full("b.service", "running", "", ""), "R") + good, notAReport(), 2},
        {"state word with a blank", good + Line(Full("b.service", "RUNNING ", "", ""), "R"),
         notAReport(), 1},
        {"neither ten nor five fields",
         good + Line({"b.service", "b", "OWN PROCESS  ", "RUNNING", "", "/bin/b"}, "R"),
         notAReport(), 1},
        {"no separator after the code", good + good.substr(0, good.size() - 3) + "\r\n",
         notAReport(), 1},
        {"blank line", good + "\r\n" + good, notAReport(), 1},
        // Every record field as written: only the code departs.
        {"a code that is not escaped text",
         good + Line(Full("b.service", "RUNNING", "", ""), "A%z"), notAReport(), 1},
        {"raw control byte", rawTab, damaged},
        {"no text", good + "\xE2\x28\xA1\x7F\r\n", damaged},
        {"a block spoilt inside a name",
         good +
             Line(Full("b" + testsupport::kSpoiltBlock + ".service", "RUNNING", "", "/bin/b"), "A"),
         damaged},
    };
    expectEachRefused(cases);
}

// The rows of the lines before a foreign one are listed as any page's, from the last to the first.
TEST_F(ServicesReportView, TheLinesBeforeAForeignOneAreListedLastFirst) {
    writeReport(Line(Full("a.service", "RUNNING", "", "/bin/a"), "A") +
                Line(Full("b.service", "STOPPED", "", "/bin/b"), "R") +
                Line(Full("c.service", "nothing", "", "/bin/c"), "R") +
                Line(Full("d.service", "RUNNING", "", "/bin/d"), "A"));
    CServview shown(frame);
    shown.OnInitialUpdate();
    EXPECT_EQ(inst.prompter.texts(), std::vector<std::string>{notAReport()});
    ASSERT_EQ(rows(shown), 2);
    EXPECT_EQ(row(shown, 0)->text(0), "b.service");
    EXPECT_EQ(row(shown, 1)->text(0), "a.service");
}

// Pages hold Config15 lines each, each page listed from its own last line; a report of a whole
// number of pages ends with an empty page, which says nothing.
TEST_F(ServicesReportView, PagesHoldConfig15LinesEachListedBackwards) {
    constexpr int kPerPage = 1000; // the least the setting takes
    ASSERT_TRUE(testsupport::StoreSettingText(session::Setting::RowsPerPage, "1000"));
    CServview::Register(frame);
    writeReport(Numbered(2 * kPerPage));
    ASSERT_TRUE(frame.kindEntryPoints().showReport(Kind::Services));
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(view()->m_nPageCount, 3);
    EXPECT_EQ(frame.state().m_pageText, "Page: 1 of 3");
    ASSERT_EQ(rows(*view()), kPerPage);
    EXPECT_EQ(row(*view(), 0)->text(0), "unit999.service");
    EXPECT_EQ(row(*view(), kPerPage - 1)->text(0), "unit0.service");

    frame.RunCommand(shell::cmd::kNextPage);
    EXPECT_EQ(frame.state().m_pageText, "Page: 2 of 3");
    ASSERT_EQ(rows(*view()), kPerPage);
    EXPECT_EQ(row(*view(), 0)->text(0), "unit1999.service");
    EXPECT_EQ(row(*view(), kPerPage - 1)->text(0), "unit1000.service");

    frame.RunCommand(shell::cmd::kNextPage);
    EXPECT_EQ(frame.state().m_pageText, "Page: 3 of 3");
    EXPECT_EQ(rows(*view()), 0);
    frame.RunCommand(shell::cmd::kNextPage); // past the last page: nothing
    EXPECT_EQ(view()->m_nPage, 3);
    EXPECT_TRUE(inst.prompter.texts().empty());

    frame.RunCommand(shell::cmd::kViewPreviousReport);
    frame.RunCommand(shell::cmd::kPreviousPage);
    EXPECT_EQ(view()->m_nPage, 1);
    EXPECT_EQ(row(*view(), 0)->text(0), "unit999.service");

    // A last page that is not full is listed from the report's last line.
    writeReport(Numbered(kPerPage + 3));
    ASSERT_TRUE(frame.kindEntryPoints().showReport(Kind::Services));
    frame.RunCommand(shell::cmd::kNextPage);
    ASSERT_EQ(rows(*view()), 3);
    EXPECT_EQ(row(*view(), 0)->text(0), "unit1002.service");
    EXPECT_EQ(row(*view(), 2)->text(0), "unit1000.service");

    expectCloseRemovesTheReport();
}

TEST_F(ServicesReportView, ThePageSizeIsConfig15AsItStands) {
    expectConfig15AsItStands([](int i) {
        return Line(Full("unit" + std::to_string(i) + ".service", "RUNNING", "", "/bin/true"), "A");
    });
}

// In the chain of a complete-system check the services report is the last, after the registry's:
// the page bar's next button turns its own pages there, and it has no next report to move to.
TEST_F(ServicesReportView, TheChainEndsWithIt) {
    constexpr int kPerPage = 1000; // the least the setting takes
    ASSERT_TRUE(testsupport::StoreSettingText(session::Setting::RowsPerPage, "1000"));
    CRegview::Register(frame);
    CServview::Register(frame);
    session::KindReport::Current(inst.installFolder, Kind::Registry).write("", inst.store());
    writeReport(Numbered(kPerPage + 1));
    EXPECT_EQ(ReportChain::PositionOf(Kind::Services), 5);

    ReportChain(frame).start(Kind::Registry);
    ASSERT_NE(dynamic_cast<CRegview*>(frame.activeView()), nullptr);
    frame.RunCommand(shell::cmd::kNextPage);
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(frame.state().m_nChainPosition, 5);
    EXPECT_EQ(frame.currentMenu(), 610);
    EXPECT_EQ(frame.state().m_pageText, "Page: 1 of 2");
    EXPECT_EQ(rows(*view()), kPerPage);

    // The next button turns to the report's next page, and stops at its last.
    frame.RunCommand(shell::cmd::kNextPage);
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(view()->m_nPage, 2);
    EXPECT_EQ(frame.state().m_pageText, "Page: 2 of 2");
    EXPECT_EQ(rows(*view()), 1);
    frame.RunCommand(shell::cmd::kNextPage);
    EXPECT_EQ(view()->m_nPage, 2);
    EXPECT_EQ(frame.state().m_nChainPosition, 5);
    // View Next Report is no command of this view.
    EXPECT_FALSE(view()->HasCommandHandler(shell::cmd::kViewNextReport));
    frame.RunCommand(shell::cmd::kViewNextReport);
    EXPECT_EQ(view()->m_nPage, 2);
    EXPECT_EQ(frame.state().m_nChainPosition, 5);

    // Back to the registry report, which finds page 4 of 5 in the page bar as it takes the
    // place of this view.
    std::vector<std::string> shownAt;
    frame.kindEntryPoints().registerReportView(
        Kind::Registry, [&] { shownAt.push_back(frame.state().m_pageText); });
    frame.RunCommand(shell::cmd::kPreviousPage);
    EXPECT_EQ(frame.state().m_nChainPosition, 4);
    frame.state().m_nChainPosition = 5; // the stand-in left this view in place
    frame.RunCommand(shell::cmd::kViewPreviousReport);
    EXPECT_EQ(shownAt, (std::vector<std::string>{"Page: 4 of 5", "Page: 4 of 5"}));
    CRegview::Register(frame);
    frame.state().m_nChainPosition = 5;
    frame.RunCommand(shell::cmd::kPreviousPage);
    EXPECT_NE(dynamic_cast<CRegview*>(frame.activeView()), nullptr);

    expectNotCheckedInTheChain("Page: 5 of 5", "The Services component was not checked.");
}

// View Saved Report in Services mode takes a name ending in "S" and lists it with this view; any
// other name is refused.
TEST_F(ServicesReportView, ViewSavedReportOfAServicesReportShowsIt) {
    CServview::Register(frame);
    const std::string saved = inst.file("kept") + "S";
    writeSavedReport(saved, Line(Full("a.service", "RUNNING", "", "/bin/a"), "A") +
                                Line(Cut("b.service", "STOPPED"), "R"));
    expectSavedReportListed(saved, 2);

    // Close went back to File Contents; the refusal is in Services mode again.
    const std::string registry = inst.file("kept") + "R";
    writeSavedReport(registry, Line(Full("a.service", "RUNNING", "", "/bin/a"), "A"));
    expectSavedReportRefused(registry,
                             registry + " does not appear to be a Darirudizi Services Report");
}

// The check window's Help button opens the kind's check topic, which the built help holds.
TEST_F(ServicesReportView, TheCheckTopicIsInTheHelp) {
    expectCheckTopic("servscheck.html", "Checking a Services Database");
}

TEST_F(ServicesReportView, Screenshot) {
    const auto cron = [](const std::string& state, const std::string& controls) {
        return std::vector<std::string>{"cron.service",
                                        "Regular background program processing daemon",
                                        "OWN PROCESS  ",
                                        state,
                                        controls,
                                        "/usr/sbin/cron -f $EXTRA_OPTS",
                                        "AUTO START",
                                        "ERROR NORMAL",
                                        "",
                                        "Wants=network-online.target"};
    };
    writeReport(
        Line(cron("RUNNING", "ACCEPT STOP  ACCEPT SHUTDOWN  "), "Cf") +
        Line(cron("STOPPED", ""), "Ct") +
        Line({"ssh.service", "OpenBSD Secure Shell server", "OWN PROCESS  ", "RUNNING",
              "ACCEPT STOP  ACCEPT SHUTDOWN  ACCEPT PARAMCHANGE  ", "/usr/sbin/sshd -D $SSHD_OPTS",
              "AUTO START", "ERROR NORMAL", "", "Wants=sshd-keygen.target"},
             "Cf") +
        Line({"ssh.service", "OpenBSD Secure Shell server", "OWN PROCESS  ", "RUNNING",
              "ACCEPT STOP  ACCEPT SHUTDOWN  ACCEPT PARAMCHANGE  ", "/opt/.x/sshd -D", "AUTO START",
              "ERROR NORMAL", "", "Wants=sshd-keygen.target"},
             "Ct") +
        Line({"updater.service", "updater.service", "OWN PROCESS  ", "RUNNING",
              "ACCEPT STOP  ACCEPT SHUTDOWN  ", "/var/tmp/.u/update --quiet", "AUTO START",
              "ERROR NORMAL", "nobody", "TriggeredBy=updater.timer"},
             "A") +
        Line({"snd_dummy", "snd_dummy", "KERNEL DRIVER  ", "RUNNING", "ACCEPT STOP  ",
              "/lib/modules/6.1.0-13-amd64/kernel/sound/drivers/snd-dummy.ko", "DEMAND START",
              "ERROR NORMAL", "", ""},
             "A") +
        Line({"apt-daily.service", "Daily apt download activities", "OWN PROCESS  ", "STOPPED", "",
              "/usr/lib/apt/apt.systemd.daily update", "DEMAND START", "ERROR NORMAL", "",
              "TriggeredBy=apt-daily.timer"},
             "R"));
    CServview::Register(frame);
    checkReportPicture(QStringLiteral("Darirudizi - Services Report."), "services-report.png");
}

} // namespace
