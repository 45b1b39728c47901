#include "app/VIVerozave.h"
#include "platform/RecordText.h"
#include "registry/CRegview.h"
#include "session/KindEntryPoints.h"
#include "support/gui/ReportViewFixture.h"
#include "windows/PictureNumbers.h"
#include "windows/ReportChain.h"

#include <QTreeWidget>
#include <gtest/gtest.h>

using session::Kind;

namespace {

constexpr char kDel = '\x7F';

// A removed or added record as the check writes it: path, type and data, each followed by the
// separator, then the code.
std::string Line(const std::string& path, const std::string& type, const std::string& data,
                 const std::string& code) {
    return path + kDel + type + kDel + data + kDel + code + kDel + "\n";
}

// A changed record: the stored path, type and data, then the type and data found now.
std::string Changed(const std::string& path, const std::string& type, const std::string& data,
                    const std::string& newType, const std::string& newData) {
    return path + kDel + type + kDel + data + kDel + "C" + kDel + newType + kDel + newData + kDel +
           "\n";
}

std::string Added(const std::string& path) {
    return Line(path, "REG_SZ", "on", "A");
}

struct RegistryReportView : testsupport::ReportViewOf<CRegview> {
    RegistryReportView() : ReportViewOf(Kind::Registry) {}
};

TEST_F(RegistryReportView, EveryCodeShowsItsColumnsAndColours) {
    const QColor list; // invalid: the list's own colour
    const QColor grey(245, 245, 245);
    const struct {
        const char* name;
        std::string line;
        std::vector<QString> columns; // 0 to 5
        int data;
        QColor text;
        QColor background;
    } cases[] = {
        {"changed type",
         Changed("HKEY_CURRENT_USER\\Software\\Darirudizi\\Config\\Config15", "REG_DWORD",
                 "00001388", "REG_SZ", "5000"),
         {"HKEY_CURRENT_USER", "Software\\Darirudizi\\Config\\Config15", "Changed.", "REG_DWORD",
          "00001388", "5000"},
         3,
         QColor(255, 0, 0),
         grey},
        {"added",
         Line("HKEY_CURRENT_USER\\Software\\Darirudizi\\Run\\Darirudizi", "REG_SZ",
              "/usr/bin/darirudizi", "A"),
         {"HKEY_CURRENT_USER", "Software\\Darirudizi\\Run\\Darirudizi", "Added.", "REG_SZ",
          "/usr/bin/darirudizi", ""},
         1,
         QColor(0, 0, 255),
         list},
        {"removed default value",
         Line("HKEY_LOCAL_MACHINE\\Software\\Old\\", "REG_BINARY", "01 02 ", "R"),
         {"HKEY_LOCAL_MACHINE", "Software\\Old\\", "Removed.", "REG_BINARY", "01 02 ", ""},
         2,
         QColor(0, 180, 0),
         list},
        {"removed key without values",
         Line("HKEY_USERS\\.DEFAULT", "REG_SZ", " ", "R"),
         {"HKEY_USERS", ".DEFAULT", "Removed.", "REG_SZ", " ", ""},
         2,
         QColor(0, 180, 0),
         list},
        {"value under a root",
         Added("HKEY_CURRENT_CONFIG\\\\Mode"),
         {"HKEY_CURRENT_CONFIG", "\\Mode", "Added.", "REG_SZ", "on", ""},
         1,
         QColor(0, 0, 255),
         list},
        // A value that could not be read.
        {"error record",
         Line("HKEY_CLASSES_ROOT\\.txt\\gone", "Error", "Error", "R"),
         {"HKEY_CLASSES_ROOT", ".txt\\gone", "Removed.", "Error", "Error", ""},
         2,
         QColor(0, 180, 0),
         list},
    };
    std::string text;
    for (const auto& c : cases)
        text += c.line;
    writeReport(text);
    CRegview shown(frame);
    shown.OnInitialUpdate();
    EXPECT_TRUE(inst.prompter.texts().empty());
    EXPECT_EQ(shown.listControl()->columnCount(), 7);
    EXPECT_FALSE(shown.listControl()->headerItem()->icon(1).isNull());
    ASSERT_EQ(rows(shown), static_cast<int>(std::size(cases)));
    for (int i = 0; i < rows(shown); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const QTreeWidgetItem* item = row(shown, i);
        for (int column = 0; column < 6; ++column)
            EXPECT_EQ(item->text(column), c.columns[static_cast<size_t>(column)]) << column;
        EXPECT_EQ(item->text(6), "");
        EXPECT_EQ(item->data(0, Qt::UserRole).toInt(), c.data);
        EXPECT_EQ(item->data(0, CRegview::kImageRole).toInt(), images::kFolder);
        EXPECT_FALSE(item->icon(0).isNull());
        testsupport::ExpectRowColours(*item, 7, c.text, c.background);
    }
    // The type found now is not shown anywhere.
    for (int column = 0; column < 7; ++column)
        EXPECT_NE(row(shown, 0)->text(column), "REG_SZ");

    shown.OnInvertColourScheme();
    EXPECT_EQ(row(shown, 0)->data(0, CRegview::kImageRole).toInt(), images::kFolderInverted);
}

// Names and data are as long as the store holds them, and escaped bytes show as their pictures.
TEST_F(RegistryReportView, LongAndEscapedFieldsShowWhole) {
    std::string hex;
    for (int i = 0; i < 700000; ++i)
        hex += "a5 "; // 2.1 MB of binary data in one record
    const std::string name = platform::EscapeRecordText("line\nbreak%\x7F");
    const std::string longName(1000, 'n');
    writeReport(Changed("HKEY_CURRENT_USER\\Software\\Big", "REG_BINARY", hex, "REG_BINARY", "") +
                Added("HKEY_CURRENT_USER\\Software\\" + name) +
                Added("HKEY_CURRENT_USER\\Software\\" + longName));
    CRegview shown(frame);
    shown.OnInitialUpdate();
    EXPECT_TRUE(inst.prompter.texts().empty());
    ASSERT_EQ(rows(shown), 3);
    EXPECT_EQ(row(shown, 0)->text(4).size(), static_cast<qsizetype>(hex.size()));
    EXPECT_EQ(row(shown, 0)->text(2), "Changed.");
    EXPECT_EQ(row(shown, 1)->text(1), QString::fromUtf8("Software\\line\u240Abreak%\u2421"));
    EXPECT_EQ(row(shown, 2)->text(1).toStdString(), "Software\\" + longName);
}

// A report whose lines are text but not all of this kind's is named as no registry report after
// the rows of the lines before the first of them; one that is no text at all is named damaged,
// and nothing of it is listed.
TEST_F(RegistryReportView, MissingEmptyForeignAndDamagedReportsSaySo) {
    const std::string damaged = session::DamagedReportText(current().path());
    const std::string good = Added("HKEY_USERS\\S-1\\a");
    const Refused cases[] = {
        {"no report", std::nullopt, "The Registry component was not checked."},
        {"empty report", std::string(), "There are no Registry changes to report."},
        // Root names are exact: case counts, and the root ends at the first backslash.
        {"root in lower case", good + Added("hkey_local_machine\\Software\\a") + good, notAReport(),
         1},
        {"longer root", good + Added("HKEY_USERSX\\a"), notAReport(), 1},
        {"no backslash", good + Line("HKEY_USERS", "REG_SZ", " ", "R"), notAReport(), 1},
        {"blank line", good + "\n" + good, notAReport(), 1},
        {"another report",
         "/home/ann/notes.txt\x7F"
         "A\x7F\r\n",
         notAReport()},
        // Every line reads as the check writes it, however far on it stands.
        {"a field fewer", good + "HKEY_CLASSES_ROOT\\.txt\\gone\x7F" + "Error\x7F" + "R\x7F\n",
         notAReport(), 1},
        {"unknown code", good + Line("HKEY_USERS\\S-1\\x", "REG_DWORD", "00000001", "X"),
         notAReport(), 1},
        {"found values after an added record",
         good + "HKEY_USERS\\S-1\\x\x7FREG_SZ\x7F" + "a\x7F" + "A\x7FREG_SZ\x7F" + "b\x7F\n",
         notAReport(), 1},
        {"no found values after a change", good + Line("HKEY_USERS\\S-1\\x", "REG_SZ", "a", "C"),
         notAReport(), 1},
        {"lines ended CR LF",
         "HKEY_USERS\\S-1\\a\x7FREG_SZ\x7Fon\x7F"
         "A\x7F\r\n",
         notAReport()},
        {"last line without its end", good + good.substr(0, good.size() - 1), notAReport(), 1},
        // Bytes no writer leaves unescaped: the report does not read as text.
        {"unescaped byte in the data", good + Line("HKEY_USERS\\S-1\\x", "REG_SZ", "a\tb", "A"),
         damaged},
        {"unescaped byte in a found value",
         good + Changed("HKEY_USERS\\S-1\\x", "REG_SZ", "a", "REG_SZ", "b\x01"), damaged},
        {"no text", good + "\xC0\xAF\xFE\x7F\n", damaged},
        {"a block spoilt inside a name",
         good + Added("HKEY_USERS\\S-1\\b" + testsupport::kSpoiltBlock), damaged},
    };
    expectEachRefused(cases);
}

// Pages hold Config15 lines each, and there is always a page after the last full one. Every line
// is read, on every page.
TEST_F(RegistryReportView, PagesHoldConfig15LinesAndEveryLineIsRead) {
    constexpr int kPerPage = 1000; // the least the setting takes
    ASSERT_TRUE(testsupport::StoreSettingText(session::Setting::RowsPerPage, "1000"));
    CRegview::Register(frame);
    const auto numbered = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += Added("HKEY_CURRENT_USER\\Software\\v" + std::to_string(i));
        return text;
    };

    // Exactly one page of lines: the page after it is empty, and says there is nothing on it.
    writeReport(numbered(kPerPage));
    ASSERT_TRUE(frame.kindEntryPoints().showReport(Kind::Registry));
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(frame.state().m_pageText, "Page: 1 of 2");
    EXPECT_EQ(rows(*view()), kPerPage);
    EXPECT_TRUE(inst.prompter.texts().empty());
    frame.RunCommand(shell::cmd::kNextPage);
    EXPECT_EQ(frame.state().m_pageText, "Page: 2 of 2");
    EXPECT_EQ(rows(*view()), 0);
    EXPECT_EQ(inst.prompter.texts(),
              std::vector<std::string>{"There are no Registry changes to report."});
    inst.prompter.clear();

    // 2R + 1 lines: each page lists its own.
    writeReport(numbered(2 * kPerPage) + Added("HKEY_USERS\\x"));
    ASSERT_TRUE(frame.kindEntryPoints().showReport(Kind::Registry));
    EXPECT_EQ(frame.state().m_pageText, "Page: 1 of 3");
    const int expected[] = {kPerPage, kPerPage, 1};
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(view()->m_nPage, page);
        ASSERT_EQ(rows(*view()), expected[page - 1]);
        EXPECT_EQ(row(*view(), 0)->text(1).toStdString(),
                  page == 3 ? "x" : "Software\\v" + std::to_string((page - 1) * kPerPage));
        frame.RunCommand(shell::cmd::kViewNextReport); // outside a chain: the next page
    }
    EXPECT_EQ(view()->m_nPage, 3);
    EXPECT_EQ(row(*view(), 0)->text(0), "HKEY_USERS");
    EXPECT_TRUE(inst.prompter.texts().empty());
    frame.RunCommand(shell::cmd::kViewPreviousReport);
    EXPECT_EQ(view()->m_nPage, 2);

    // A foreign line on the last page names the report on the first, after its rows.
    const Fill foreign = fillOver<CRegview>(numbered(2 * kPerPage) + Added("elsewhere\\x"));
    EXPECT_EQ(foreign.rows, kPerPage);
    EXPECT_EQ(foreign.texts, std::vector<std::string>{notAReport()});
    writeReport(numbered(2 * kPerPage));

    expectCloseRemovesTheReport();
}

// In the chain of a complete-system check the registry report stands between the permissions and
// the services reports.
TEST_F(RegistryReportView, ThePageSizeIsConfig15AsItStands) {
    expectConfig15AsItStands(
        [](int i) { return Added("HKEY_CURRENT_USER\\Software\\v" + std::to_string(i)); });
}

TEST_F(RegistryReportView, TheChainMovesToAndFromIt) {
    CRegview::Register(frame);
    std::vector<Kind> neighbours;
    for (const Kind kind : {Kind::Permissions, Kind::Services})
        frame.kindEntryPoints().registerReportView(
            kind, [&neighbours, kind] { neighbours.push_back(kind); });
    writeReport(Added("HKEY_CURRENT_USER\\Software\\Darirudizi\\Run\\Darirudizi"));

    ReportChain(frame).start(Kind::Permissions);
    ReportChain(frame).move(+1);
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(ReportChain::PositionOf(Kind::Registry), 4);
    EXPECT_EQ(frame.state().m_nChainPosition, 4);
    EXPECT_EQ(frame.currentMenu(), 610);
    EXPECT_EQ(rows(*view()), 1);

    frame.RunCommand(shell::cmd::kPreviousPage);
    EXPECT_EQ(frame.state().m_nChainPosition, 3);
    EXPECT_EQ(frame.state().m_pageText, "Page: 3 of 5");
    frame.RunCommand(shell::cmd::kViewNextReport); // the neighbour left this view in place
    EXPECT_EQ(frame.state().m_nChainPosition, 4);
    frame.RunCommand(shell::cmd::kNextPage);
    EXPECT_EQ(frame.state().m_nChainPosition, 5);
    EXPECT_EQ(frame.state().m_pageText, "Page: 5 of 5");
    EXPECT_EQ(neighbours,
              (std::vector<Kind>{Kind::Permissions, Kind::Permissions, Kind::Services}));
    frame.RunCommand(shell::cmd::kNextPage); // at the end of the chain: nothing
    EXPECT_EQ(frame.state().m_nChainPosition, 5);

    expectNotCheckedInTheChain("Page: 4 of 5", "The Registry component was not checked.");
}

// View Saved Report in Registry mode takes a name ending in "R" and lists it with this view.
TEST_F(RegistryReportView, ViewSavedReportOfARegistryReportShowsIt) {
    CRegview::Register(frame);
    const std::string saved = inst.file("kept") + "R";
    writeSavedReport(saved,
                     Added("HKEY_USERS\\S-1\\a") + Line("HKEY_USERS\\S-1\\b", "REG_SZ", "x", "R"));
    expectSavedReportListed(saved, 2);
}

// The check window's Help button opens the kind's check topic, which the built help holds.
TEST_F(RegistryReportView, TheCheckTopicIsInTheHelp) {
    expectCheckTopic("regcheck.html", "Checking a Registry Database");
}

TEST_F(RegistryReportView, Screenshot) {
    const std::string dar = "HKEY_CURRENT_USER\\Software\\Darirudizi\\";
    writeReport(
        Changed(dar + "Config\\Config15", "REG_DWORD", "00001388", "REG_DWORD", "000003e8") +
        Changed(dar + "Backup Directory", "REG_SZ", "/var/lib/darirudizi/Backup Files/", "REG_SZ",
                "/tmp/elsewhere/") +
        Added(dar + "Run\\Updater") + Line(dar + "Config\\Config13", "REG_DWORD", "00000002", "R") +
        Line("HKEY_LOCAL_MACHINE\\Software\\Vendor", "REG_SZ", " ", "A") +
        Line("HKEY_USERS\\.DEFAULT\\", "REG_BINARY", "00 01 02 03 ", "R"));
    CRegview::Register(frame);
    checkReportPicture(QStringLiteral("Darirudizi - Registry Report."), "registry-report.png");
}

} // namespace
