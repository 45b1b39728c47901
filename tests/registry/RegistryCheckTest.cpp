// The one registry checker in every frame that runs it: the same changes in the same order from the
// checker, the standalone check, the complete-system component and the window and background
// passes, with counts that agree with them; the pairing pass over the report; the log's blocks.

#include "RegistryCheckFixture.h"
#include "platform/FileFacts.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"
#include "support/AfterCall.h"
#include "support/RecordingPassTray.h"
#include "ui/FailureText.h"

#include <algorithm>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace registrytest;

const std::string kApp = "HKEY_CURRENT_USER\\Software\\App\\";
const std::string kSub = kApp + "Sub\\";
const std::string kTail = "HKEY_CURRENT_CONFIG\\Tail\\";

// The store every scenario starts from.
void Seed(const platform::Registry& store) {
    Set(store, RegRoot::CurrentUser, "Software\\App", "", reg::kSz, "home\0"s);
    Set(store, RegRoot::CurrentUser, "Software\\App", "Run", reg::kSz, "a.exe\0"s);
    Set(store, RegRoot::CurrentUser, "Software\\App", "RunOnce", reg::kSz, "b.exe\0"s);
    Set(store, RegRoot::CurrentUser, "Software\\App", "Count", reg::kDword, "\x01\0\0\0"s);
    Set(store, RegRoot::CurrentUser, "Software\\App", "Name", reg::kSz, "Darirudizi Checker\0"s);
    Set(store, RegRoot::CurrentUser, "Software\\App\\Sub\\A", "x", reg::kSz, "1\0"s);
    Set(store, RegRoot::CurrentUser, "Software\\App\\Sub\\A", "y", reg::kBinary, "\x01\x02"s);
    MakeKey(store, RegRoot::CurrentUser, "Software\\App\\Sub\\B");
    MakeKey(store, RegRoot::CurrentUser, "Software\\RunOnce");
    Set(store, RegRoot::CurrentConfig, "Tail", "t1", reg::kDword, "\x05\0\0\0"s);
    Set(store, RegRoot::CurrentConfig, "Tail", "t2", reg::kSz, "z\0"s);
}

// Every record of HKEY_CURRENT_USER but the root key's own.
const Lines kRootEmptied = {"R HKEY_CURRENT_USER\\Software",
                            "R " + kApp,
                            "R " + kApp + "Run",
                            "R " + kApp + "RunOnce",
                            "R " + kApp + "Count",
                            "R " + kApp + "Name",
                            "R " + kSub.substr(0, kSub.size() - 1),
                            "R " + kSub + "A\\x",
                            "R " + kSub + "A\\y",
                            "R " + kSub + "B",
                            "R HKEY_CURRENT_USER\\Software\\RunOnce"};

struct Scenario {
    const char* name;
    std::function<void(const platform::Registry&)> change;
    Lines found;  // in the walk's order, as each frame reports them
    Lines paired; // the report after the pairing pass
};

const std::vector<Scenario>& Scenarios() {
    static const std::vector<Scenario> scenarios = {
        {"unchanged", [](const platform::Registry&) {}, {}, {}},
        {"a changed DWORD",
         [](const platform::Registry& s) {
             Set(s, RegRoot::CurrentUser, "Software\\App", "Count", reg::kDword, "\x02\0\0\0"s);
         },
         {"C " + kApp + "Count"},
         {"C " + kApp + "Count"}},
        {"a value added at the end of a key",
         [](const platform::Registry& s) {
             Set(s, RegRoot::CurrentUser, "Software\\App", "Zed", reg::kSz, "new\0"s);
         },
         {"A " + kApp + "Zed"},
         {"A " + kApp + "Zed"}},
        {"a deleted value",
         [](const platform::Registry& s) {
             DeleteValue(s, RegRoot::CurrentUser, "Software\\App", "RunOnce");
         },
         {"R " + kApp + "RunOnce"},
         {"R " + kApp + "RunOnce"}},
        {"a deleted subtree before a key without values",
         [](const platform::Registry& s) {
             ASSERT_EQ(s.deleteTree(RegRoot::CurrentUser, "Software\\App\\Sub\\A"), reg::kSuccess);
         },
         {"R " + kSub + "A\\x", "R " + kSub + "A\\y"},
         {"R " + kSub + "A\\x", "R " + kSub + "A\\y"}},
        {"two values swapped",
         [](const platform::Registry& s) {
             DeleteValue(s, RegRoot::CurrentUser, "Software\\App", "Count");
             Set(s, RegRoot::CurrentUser, "Software\\App", "Count", reg::kDword, "\x01\0\0\0"s);
         },
         {"R " + kApp + "Count", "A " + kApp + "Count"},
         {}},
        {"a shortened REG_SZ",
         [](const platform::Registry& s) {
             Set(s, RegRoot::CurrentUser, "Software\\App", "Name", reg::kSz, "Darirudizi\0"s);
         },
         {"C " + kApp + "Name"},
         {"C " + kApp + "Name"}},
        {"\"Run\" beside \"RunOnce\"",
         [](const platform::Registry& s) {
             ASSERT_EQ(s.deleteKey(RegRoot::CurrentUser, "Software\\RunOnce"), reg::kSuccess);
             MakeKey(s, RegRoot::CurrentUser, "Software\\Run");
         },
         {"A HKEY_CURRENT_USER\\Software\\Run", "R HKEY_CURRENT_USER\\Software\\RunOnce"},
         {"A HKEY_CURRENT_USER\\Software\\Run", "R HKEY_CURRENT_USER\\Software\\RunOnce"}},
        {"removals at the end",
         [](const platform::Registry& s) {
             ASSERT_EQ(s.deleteTree(RegRoot::CurrentConfig, "Tail"), reg::kSuccess);
         },
         {"R " + kTail + "t1", "R " + kTail + "t2"},
         {"R " + kTail + "t1", "R " + kTail + "t2"}},
        {"a value added in the middle of a key",
         [](const platform::Registry& s) {
             DeleteValue(s, RegRoot::CurrentUser, "Software\\App", "Count");
             DeleteValue(s, RegRoot::CurrentUser, "Software\\App", "Name");
             Set(s, RegRoot::CurrentUser, "Software\\App", "Mid", reg::kSz, "m\0"s);
             Set(s, RegRoot::CurrentUser, "Software\\App", "Count", reg::kDword, "\x01\0\0\0"s);
             Set(s, RegRoot::CurrentUser, "Software\\App", "Name", reg::kSz,
                 "Darirudizi Checker\0"s);
         },
         {"A " + kApp + "Mid"},
         {"A " + kApp + "Mid"}},
        {"a whole root emptied",
         [](const platform::Registry& s) {
             ASSERT_EQ(s.deleteTree(RegRoot::CurrentUser, "Software"), reg::kSuccess);
         },
         kRootEmptied, kRootEmptied},
        {"a key renamed",
         [](const platform::Registry& s) {
             ASSERT_EQ(s.deleteTree(RegRoot::CurrentUser, "Software\\App\\Sub\\A"), reg::kSuccess);
             Set(s, RegRoot::CurrentUser, "Software\\App\\Sub\\A2", "x", reg::kSz, "1\0"s);
             Set(s, RegRoot::CurrentUser, "Software\\App\\Sub\\A2", "y", reg::kBinary, "\x01\x02"s);
         },
         {"A " + kSub + "A2\\x", "A " + kSub + "A2\\y", "R " + kSub + "A\\x", "R " + kSub + "A\\y"},
         {"A " + kSub + "A2\\x", "A " + kSub + "A2\\y", "R " + kSub + "A\\x",
          "R " + kSub + "A\\y"}},
        {"additions after the last stored line",
         [](const platform::Registry& s) {
             Set(s, RegRoot::CurrentConfig, "Tail", "t3", reg::kSz, "new\0"s);
             Set(s, RegRoot::CurrentConfig, "Zed", "z", reg::kSz, "new\0"s);
         },
         {"A " + kTail + "t3", "A HKEY_CURRENT_CONFIG\\Zed\\z"},
         {"A " + kTail + "t3", "A HKEY_CURRENT_CONFIG\\Zed\\z"}},
        {"a default value moved",
         [](const platform::Registry& s) {
             DeleteValue(s, RegRoot::CurrentUser, "Software\\App", "");
             Set(s, RegRoot::CurrentUser, "Software\\App", "", reg::kSz, "home\0"s);
         },
         {"R " + kApp, "A " + kApp},
         {}},
        {"a type changed, its data text the same",
         [](const platform::Registry& s) {
             Set(s, RegRoot::CurrentUser, "Software\\App", "Count", reg::kDwordBigEndian,
                 "\x01\0\0\0"s);
         },
         {"C " + kApp + "Count"},
         {"C " + kApp + "Count"}},
        {"a value moved, its type changed and its data text the same",
         [](const platform::Registry& s) {
             DeleteValue(s, RegRoot::CurrentUser, "Software\\App", "Run");
             Set(s, RegRoot::CurrentUser, "Software\\App", "Run", reg::kExpandSz, "a.exe\0"s);
         },
         {"R " + kApp + "Run", "A " + kApp + "Run"},
         {"C " + kApp + "Run"}},
        {"a key renamed in case only",
         [](const platform::Registry& s) {
             ASSERT_EQ(s.deleteKey(RegRoot::CurrentUser, "Software\\RunOnce"), reg::kSuccess);
             MakeKey(s, RegRoot::CurrentUser, "Software\\runonce");
         },
         {"A HKEY_CURRENT_USER\\Software\\runonce", "R HKEY_CURRENT_USER\\Software\\RunOnce"},
         {"A HKEY_CURRENT_USER\\Software\\runonce", "R HKEY_CURRENT_USER\\Software\\RunOnce"}},
        {"binary data cut",
         [](const platform::Registry& s) {
             Set(s, RegRoot::CurrentUser, "Software\\App\\Sub\\A", "y", reg::kBinary, "\x01"s);
         },
         {"C " + kSub + "A\\y"},
         {"C " + kSub + "A\\y"}},
    };
    return scenarios;
}

// The paths of the log's blocks, each with its heading's code.
Lines LoggedNames(const std::string& log) {
    Lines names;
    std::string code;
    for (const std::string_view line : platform::SplitLines(log)) {
        if (line == "Changed Registry Value: ")
            code = "C";
        else if (line == "Removed Registry Subkey: ")
            code = "R";
        else if (line == "New Registry Subkey: ")
            code = "A";
        else if (line.starts_with("Key:  "))
            names.push_back(code + " " + std::string(line.substr(6)));
    }
    return names;
}

// The counts of "CODE path" names: new, removed and changed, as the log's totals give them.
std::string Totals(const Lines& names) {
    const auto count = [&names](char code) {
        return std::to_string(std::count_if(
            names.begin(), names.end(), [code](const auto& name) { return name.front() == code; }));
    };
    return count('A') + " New Registry Subkeys\r\n" + count('R') + " Removed Registry Subkeys\r\n" +
           count('C') + " Changed Registry Values\r\n";
}

// The counts a window ends with, in the same words.
std::string ShownTotals(const testsupport::RecordingProgress& window,
                        const registry::RegistryShowIds& ids) {
    return window.text(ids.added) + " New Registry Subkeys\r\n" + window.text(ids.removed) +
           " Removed Registry Subkeys\r\n" + window.text(ids.changed) +
           " Changed Registry Values\r\n";
}

TEST(RegistryCheck, EveryComparisonReportsTheScenarioAlike) {
    for (const Scenario& scenario : Scenarios()) {
        SCOPED_TRACE(scenario.name);
        RegistryFixture f;
        Seed(f.live);
        f.create();
        scenario.change(f.live);

        EXPECT_EQ(f.changes(f.live), scenario.found);

        ScriptedWindows windows;
        windows.window.answerWith(true);
        EXPECT_EQ(f.standalone(windows), frames::CheckEnd::ReportShown);
        EXPECT_EQ(ReportNames(f.report()), scenario.paired);
        EXPECT_EQ(ShownTotals(windows.window, registry::kCheckWindowIds), Totals(scenario.paired));

        testsupport::RecordingProgress section;
        session::ComponentCancelState cancel;
        platform::RemoveIfExists(f.reportPath);
        EXPECT_TRUE(f.component(section, cancel).checked);
        EXPECT_FALSE(cancel.completeCheckCancelled);
        EXPECT_EQ(ReportNames(f.report()), scenario.paired);
        EXPECT_EQ(section.text(304), "Complete.");
        EXPECT_EQ(ShownTotals(section, registry::kComponentSectionIds), Totals(scenario.paired));

        // A window pass, then a background pass: each entry holds the same blocks.
        const std::string windowLog = f.loggedPass();
        testsupport::RecordingPassTray tray;
        const std::string bothLogs = f.loggedPass(&tray);
        ASSERT_TRUE(bothLogs.starts_with(windowLog));
        for (const std::string& log : {windowLog, bothLogs.substr(windowLog.size())}) {
            EXPECT_EQ(LoggedNames(log), scenario.found);
            EXPECT_NE(log.find("\r\n\r\n" + Totals(scenario.found) + "\r\n"), std::string::npos)
                << log;
        }
        EXPECT_EQ(f.sound.played.size(), scenario.found.empty() ? 0u : 2u);
    }
}

// The last count of entries checked a window showed before "Complete.".
std::string LastTotal(const testsupport::RecordingProgress& window, int id) {
    std::string last;
    const auto shown = window.textHistory().find(id);
    if (shown != window.textHistory().end())
        for (const std::string& text : shown->second)
            if (!text.empty() && text != "Complete.")
                last = text;
    return last;
}

// Every stored record is an entry checked, those removed after the last root too: the figure is
// the same as for an unchanged store, in each frame that shows it.
TEST(RegistryCheck, RemovalsAtTheEndCountAsEntriesChecked) {
    RegistryFixture f;
    Seed(f.live);
    f.create();
    const auto totals = [&f] {
        ScriptedWindows windows;
        windows.window.answerWith(true);
        EXPECT_EQ(f.standalone(windows), frames::CheckEnd::ReportShown);
        testsupport::RecordingProgress section;
        session::ComponentCancelState cancel;
        platform::RemoveIfExists(f.reportPath);
        EXPECT_TRUE(f.component(section, cancel).checked);
        testsupport::RecordingProgress passWindow;
        f.loggedPass(nullptr, &passWindow);
        return Lines{LastTotal(windows.window, ui::progress_ids::kRegistryTotal),
                     LastTotal(section, registry::kComponentSectionIds.total),
                     LastTotal(passWindow, ui::progress_ids::kRegistryTotal)};
    };
    const Lines unchanged = totals();
    ASSERT_FALSE(unchanged[0].empty());
    EXPECT_EQ(unchanged, Lines(3, unchanged[0]));
    ASSERT_EQ(f.live.deleteTree(RegRoot::CurrentConfig, "Tail"), reg::kSuccess);
    EXPECT_EQ(totals(), unchanged);
}

TEST(RegistryCheck, ReportRecordsCarryTheStoredAndLiveTexts) {
    RegistryFixture f;
    Seed(f.live);
    f.create();
    Set(f.live, RegRoot::CurrentUser, "Software\\App", "Count", reg::kDword, "\x02\0\0\0"s);
    Set(f.live, RegRoot::CurrentUser, "Software\\App", "Zed", reg::kBinary, "\x7f%"s);
    DeleteValue(f.live, RegRoot::CurrentUser, "Software\\App", "Run");
    ScriptedWindows windows;
    windows.window.answerWith(true);
    ASSERT_EQ(f.standalone(windows), frames::CheckEnd::ReportShown);
    EXPECT_EQ(f.report(), "" + kApp +
                              "Run\x7FREG_SZ\x7F"
                              "a.exe\x7FR\x7F\n" +
                              kApp +
                              "Count\x7FREG_DWORD\x7F"
                              "00000001\x7F"
                              "C\x7FREG_DWORD\x7F"
                              "00000002\x7F\n" +
                              kApp +
                              "Zed\x7FREG_BINARY\x7F"
                              "7f 25 \x7F"
                              "A\x7F\n");
    // The window ends with the paired counts.
    EXPECT_EQ(windows.window.text(ui::progress_ids::kRegistryAdded), "1");
    EXPECT_EQ(windows.window.text(ui::progress_ids::kRegistryRemoved), "1");
    EXPECT_EQ(windows.window.text(ui::progress_ids::kRegistryChanged), "1");
    EXPECT_EQ(windows.window.text(ui::progress_ids::kRegistryStatus), "");
}

TEST(RegistryCheck, ChangedRemovedAndNewBlocks) {
    RegistryFixture f;
    Seed(f.live);
    f.create();
    Set(f.live, RegRoot::CurrentUser, "Software\\App", "Count", reg::kDword, "\x02\0\0\0"s);
    DeleteValue(f.live, RegRoot::CurrentUser, "Software\\App", "Name");
    Set(f.live, RegRoot::CurrentUser, "Software\\App", "Zed", reg::kSz, "new\0"s);
    const std::string log = f.loggedPass();
    const std::string blocks =
        "\r\nChanged Registry Value: \r\n"
        "Key:  " +
        kApp +
        "Count\r\n"
        "Old Type:  REG_DWORD\r\n"
        "New Type:  REG_DWORD\r\n"
        "Old Value:  00000001\r\n"
        "New Value:  00000002\r\n"
        "\r\n"
        "\r\nNew Registry Subkey: \r\n"
        "Key:  " +
        kApp +
        "Zed\r\n"
        "Type:  REG_SZ\r\n"
        "Value:  new\r\n"
        "\r\n"
        // Name is passed over once the key's next record is found further on.
        "\r\nRemoved Registry Subkey: \r\n"
        "Key:  " +
        kApp +
        "Name\r\n"
        "Type:  REG_SZ\r\n"
        "Value:  Darirudizi Checker\r\n"
        "\r\n\r\n";
    EXPECT_NE(log.find(blocks), std::string::npos) << log;
    EXPECT_NE(log.find("1 New Registry Subkeys\r\n1 Removed Registry Subkeys\r\n"
                       "1 Changed Registry Values\r\n"),
              std::string::npos)
        << log;
}

// The report as the walks leave it, each record "path type data code [type data]".
std::string Report(const Lines& records) {
    std::string text;
    for (const std::string& record : records) {
        std::string line = record;
        for (char& c : line)
            if (c == '|')
                c = '\x7F';
        text += line + "\x7F\n";
    }
    return text;
}

TEST(VerifyRegistryReport, PairsARemovedValueWithItsAddedRecordOnly) {
    const std::string k = "HKEY_CURRENT_USER\\K\\";
    const struct {
        const char* name;
        Lines report;
        Lines paired;
        frames::ChangeCounts after; // from one per record before the pass
    } cases[] = {
        {"moved with the same data: nothing left",
         {k + "v|REG_SZ|a|R", k + "w|REG_SZ|b|C|REG_SZ|c", k + "v|REG_SZ|a|A"},
         {k + "w|REG_SZ|b|C|REG_SZ|c"},
         {0, 0, 1}},
        {"moved with other data: one change",
         {k + "v|REG_SZ|a|R", k + "v|REG_DWORD|00000001|A"},
         {k + "v|REG_SZ|a|C|REG_DWORD|00000001"},
         {0, 0, 1}},
        {"moved with another type, the same data text: one change",
         {k + "v|REG_SZ|a|R", k + "v|REG_EXPAND_SZ|a|A"},
         {k + "v|REG_SZ|a|C|REG_EXPAND_SZ|a"},
         {0, 0, 1}},
        {"no later added record of the path: kept, also last",
         {k + "v|REG_SZ|a|R", "HKEY_CURRENT_USER\\L\\v|REG_SZ|a|A", k + "x|REG_SZ|a|R"},
         {k + "v|REG_SZ|a|R", "HKEY_CURRENT_USER\\L\\v|REG_SZ|a|A", k + "x|REG_SZ|a|R"},
         {1, 2, 0}},
        {"a later removed or changed record is no partner",
         {k + "v|REG_SZ|a|R", k + "v|REG_SZ|a|C|REG_SZ|b", k + "v|REG_SZ|b|R"},
         {k + "v|REG_SZ|a|R", k + "v|REG_SZ|a|C|REG_SZ|b", k + "v|REG_SZ|b|R"},
         {0, 2, 1}},
        {"the search runs through the key's subkeys",
         {k + "v|REG_SZ|a|R", k + "Sub\\w|REG_SZ|a|A", k + "v|REG_SZ|a|A"},
         {k + "Sub\\w|REG_SZ|a|A"},
         {1, 0, 0}},
        {"and ends at another key",
         {k + "v|REG_SZ|a|R", "HKEY_CURRENT_USER\\L|REG_SZ| |A", k + "v|REG_SZ|a|A"},
         {k + "v|REG_SZ|a|R", "HKEY_CURRENT_USER\\L|REG_SZ| |A", k + "v|REG_SZ|a|A"},
         {2, 1, 0}},
        {"and through keys whose names begin with the same text",
         {k + "v|REG_SZ|a|R", "HKEY_CURRENT_USER\\K2\\w|REG_SZ|a|A", k + "v|REG_SZ|a|A"},
         {"HKEY_CURRENT_USER\\K2\\w|REG_SZ|a|A"},
         {1, 0, 0}},
        {"two removed records of a path: the first pairs",
         {k + "v|REG_SZ|a|R", k + "v|REG_SZ|b|R", k + "v|REG_SZ|b|A"},
         {k + "v|REG_SZ|a|C|REG_SZ|b", k + "v|REG_SZ|b|R"},
         {0, 1, 1}},
        {"two added records of a path: the first after the removed one pairs",
         {k + "v|REG_SZ|a|A", k + "v|REG_SZ|a|R", k + "v|REG_SZ|a|A", k + "v|REG_SZ|a|A"},
         {k + "v|REG_SZ|a|A", k + "v|REG_SZ|a|A"},
         {2, 0, 0}},
        {"a moved default value pairs", {k + "|REG_SZ|d|R", k + "|REG_SZ|d|A"}, {}, {0, 0, 0}},
        {"the same path under another root is another value",
         {"HKEY_CLASSES_ROOT\\K\\v|REG_SZ|a|R", "HKEY_CLASSES_ROOT\\K\\w|REG_SZ|a|A",
          "HKEY_CURRENT_USER\\K\\v|REG_SZ|a|A"},
         {"HKEY_CLASSES_ROOT\\K\\v|REG_SZ|a|R", "HKEY_CLASSES_ROOT\\K\\w|REG_SZ|a|A",
          "HKEY_CURRENT_USER\\K\\v|REG_SZ|a|A"},
         {2, 1, 0}},
        {"an empty report", {}, {}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string report = Report(c.report);
        frames::ChangeCounts counts;
        for (const std::string_view line : platform::SplitLines(report)) {
            const std::string_view code = platform::FieldAt(line, 3);
            counts.count(registry::RegistryChange{
                .code = code == "R"   ? registry::RegistryChangeCode::Removed
                        : code == "A" ? registry::RegistryChangeCode::Added
                                      : registry::RegistryChangeCode::Changed,
                .path = {},
                .storedText = {},
                .liveText = {}});
        }
        testsupport::RecordingProgress window;
        registry::VerifyRegistryReport(report, counts, &window);
        EXPECT_EQ(report, Report(c.paired));
        EXPECT_EQ(counts, c.after);
        EXPECT_EQ(window.text(ui::progress_ids::kRegistryStatus), "");
    }
}

} // namespace

namespace {

// The program's own settings store, as the installation under test holds it: a database made of
// it and checked at once finds nothing but what the program wrote in between.
TEST(RegistryCheck, CreatingThenCheckingReportsOnlyWhatTheProgramWroteBetween) {
    RegistryFixture f;
    const platform::Registry own;
    f.create(DatabaseText(own));
    EXPECT_EQ(f.changes(own), Lines{});

    f.setConfig("Config13", "3");
    testsupport::RecordingCheckObserver<registry::RegistryChange> observer;
    f.check(observer, own);
    ASSERT_EQ(observer.changes.size(), 1u);
    // A setting is its key's default value.
    EXPECT_EQ(observer.changes[0].path, "HKEY_CURRENT_USER\\Software\\Darirudizi\\Config13\\");
    EXPECT_EQ(observer.changes[0].liveText, "REG_SZ\x7F"
                                            "3");
}

} // namespace

namespace {

// Cancel pressed once the walk reaches HKEY_LOCAL_MACHINE.
class CancelAtRoot : public testsupport::RecordingProgress {
public:
    explicit CancelAtRoot(int rootId) : rootId_(rootId) {}
    void setText(int controlId, const std::string& text) override {
        RecordingProgress::setText(controlId, text);
        if (controlId == rootId_ && text == "HKEY_LOCAL_MACHINE")
            pressCancel();
    }

private:
    int rootId_;
};

// Cancel in root 2 stores no report and records no check, by hand or in a complete system, and a
// complete system's check ends there.
TEST(RegistryCheck, CancelInRootTwoLeavesNoReport) {
    RegistryFixture f;
    Seed(f.live);
    f.create();
    Set(f.live, RegRoot::CurrentUser, "Software\\App", "Count", reg::kDword, "\x02\0\0\0"s);

    ScriptedWindows windows;
    CancelAtRoot cancelling(ui::progress_ids::kRegistryRoot);
    windows.shown = &cancelling;
    EXPECT_EQ(f.standalone(windows), frames::CheckEnd::Cancelled);
    EXPECT_FALSE(platform::TryStat(f.reportPath));

    CancelAtRoot section(registry::kComponentSectionIds.root);
    session::ComponentCancelState cancel;
    EXPECT_FALSE(f.component(section, cancel).checked);
    EXPECT_TRUE(cancel.completeCheckCancelled);
    EXPECT_FALSE(platform::TryStat(f.reportPath));
    const auto record = crypto::FindDatabaseIndexRecord(f.indexText(), f.db);
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->lastChecked);
}

// A key whose folder becomes something else during the check, after the walk listed its subkeys
// from it: the key can't be opened, so it is "Undefined", and every stored line below it is
// removed, none read from the folder it was. The next check, which finds no key there (a FIFO is
// none), removes the same lines.
// A key is read from the folder its first opening reached: swapped for a FIFO after that opening
// listed its subkeys, it still gives its values and those below it from that folder, and nothing
// changes; the next walk finds no key there.
TEST(RegistryCheck, AKeySwappedMidWalkIsReadFromTheFolderItsOpeningReached) {
    RegistryFixture f;
    Set(f.live, RegRoot::CurrentUser, "Software\\Zzz", "V", reg::kSz, "v\0"s);
    Set(f.live, RegRoot::CurrentUser, "Software\\Zzz\\Sub", "W", reg::kSz, "w\0"s);
    f.create();
    const std::string folder = f.file("live") + "/HKEY_CURRENT_USER/Software/Zzz";
    const std::string zzz = "HKEY_CURRENT_USER\\Software\\Zzz";
    {
        testsupport::AfterCall swap(testsupport::AfterCall::Function::Openat, "Zzz", 1, [&] {
            EXPECT_EQ(::rename(folder.c_str(), f.file("moved").c_str()), 0);
            EXPECT_EQ(::mkfifo(folder.c_str(), 0600), 0);
        });
        EXPECT_EQ(f.changes(f.live), Lines{});
        EXPECT_TRUE(swap.ran());
    }
    EXPECT_EQ(f.changes(f.live), (Lines{"R " + zzz + "\\V", "R " + zzz + "\\Sub\\W"}));
}

TEST(RegistryCheck, AnEmptyDatabaseIsRefusedByName) {
    RegistryFixture f;
    f.create("");
    ScriptedWindows windows;
    EXPECT_EQ(f.standalone(windows), frames::CheckEnd::Empty);
    EXPECT_EQ(f.prompter.texts(), Lines{f.db + " is an empty database."});
}

} // namespace

namespace {

// A record line that is not a root's path, a DEL, a type, a DEL and data, each as the record
// escaper writes it, was not written by a creation: the database is damaged, and no frame stores
// a report or a check from it (a report made of it would lose its records' codes, or be refused
// by its view).
TEST(RegistryCheck, ARecordLineOfAnotherShapeIsDamage) {
    const std::string del(1, platform::kFieldSeparator);
    const std::string key = "HKEY_CURRENT_USER\\Software\\App\\";
    for (const std::string& line : {
             "HKEY_CURRENT_USER"s,                                  // a root name alone
             "H"s,                                                  // no path at all
             key + "Few" + del + "REG_SZ",                          // no data
             key + "Many" + del + "REG_SZ" + del + "a" + del + "A", // a code planted
             "HKEY_OTHER\\Software" + del + "REG_SZ" + del + " ",   // no root's name
             "HKEY_CURRENT_USERS\\x" + del + "REG_SZ" + del + " ",  // a root's name and more
             key + "Cr" + del + "REG_SZ" + del + "a\r",             // a CR, stored as %0D
             key + "N\0l"s + del + "REG_SZ" + del + "a",            // a NUL, stored as %00
             key + "a%Z1b" + del + "REG_SZ" + del + "a",            // no escape after "%"
             key + "Pc" + del + "REG_SZ" + del + "100%",            // nor at the end
             // At the path of a live value, before its own line: damage, not a change.
             kTail + "t1" + del + "REG_DWORD",
             kTail + "t1" + del + "REG_DWORD" + del + "00000005" + del + "C",
         }) {
        SCOPED_TRACE(platform::EscapeRecordText(line));
        RegistryFixture f;
        Seed(f.live);
        std::string text = DatabaseText(f.live);
        text.insert(text.find(kTail), line + "\r\n");
        f.create(text);
        const std::string damaged = ui::CouldntText("check", f.db, "InvalidFile.");

        ScriptedWindows windows;
        windows.window.answerWith(true);
        EXPECT_EQ(f.standalone(windows), frames::CheckEnd::NotOpened);
        EXPECT_EQ(f.prompter.texts(), Lines{damaged});
        testsupport::RecordingProgress section;
        session::ComponentCancelState cancel;
        EXPECT_FALSE(f.component(section, cancel).checked);
        EXPECT_FALSE(platform::TryStat(f.reportPath));
        const auto record = crypto::FindDatabaseIndexRecord(f.indexText(), f.db);
        ASSERT_TRUE(record);
        EXPECT_FALSE(record->lastChecked);

        const std::string log = f.loggedPass();
        EXPECT_NE(
            log.find(ui::CouldntText("check", f.db) + "\r\n" + ui::ReasonText("InvalidFile.")),
            std::string::npos)
            << log;
        EXPECT_EQ(log.find("Registry Subkey: "), std::string::npos) << log;
    }
}

} // namespace
