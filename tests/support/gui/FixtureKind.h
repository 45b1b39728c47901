#pragma once

#include "frames/KindPlugIn.h"
#include "session/DatabaseKind.h"
#include "support/ListKind.h"
#include "windows/CheckWindow.h"
#include "windows/ReportView.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

// A kind written as README "Adding a database kind" tells a new kind to be written, for the tests
// of the frames: its database lists named values, the machine it compares with is a table held in
// memory (FixtureMachine), and all it gives the frames is its row, its windows, its report view
// and a frames::ListKindWork. Registered by the one line
//     frames::RegisterKind(host, testsupport::FixturePlugIn());
// it has its mode, its Create and Check, its report, its scheduled passes and its component of a
// complete system, through the frames alone.
namespace testsupport {

// The machine as the kind reads it now: the items it lists, those it cannot read, and a hook
// called as a check takes each item up (a test presses Cancel from there).
struct FixtureMachine {
    ListItems items;
    std::set<std::string> unreadable;
    std::function<void(const std::string& name)> onItem;
    // What a creation writes in the list beside the database (its one companion, "n" after its
    // path), and what the checks' open step gave them of it: "<path>=<text>" for each list taken,
    // "left out" for one left out.
    std::string note = "note\r\n";
    std::vector<std::string> notesRead;
};
FixtureMachine& FixtureNow();

// The kind's mode command and the letters of its index records and saved reports.
inline constexpr int kFixtureModeCommand = 40310;
inline constexpr int kFixtureMenu = 40311;
inline constexpr int kFixtureQuickStart = 40312;
inline constexpr char kFixtureLetter = 'X';
inline constexpr const char* kFixtureTitle = "Darirudizi - Fixture Mode.";
inline constexpr const char* kFixtureCheckText = "Check Fixture Database";
inline constexpr const char* kFixtureCheckTitle = "Checking Fixture Database: ";
inline constexpr const char* kFixtureCreationTitle = "Creating Fixture Database: ";

// The kind, its row added to the kind table the first time it is asked for.
session::Kind FixtureKind();
// A complete system of one component, the fixture kind's, which has no mode of its own: the
// complete system whose component the fixture's component steps make and check.
session::Kind FixtureCompleteSystem();

// Where the kind's windows show what they show.
namespace fixture_ids {
inline constexpr int kItem = 40320;
inline constexpr int kTotal = 40321;
inline constexpr int kChanged = 40322;
inline constexpr int kStatus = 40323;
inline constexpr int kMark = 40324;
} // namespace fixture_ids

class FixtureCheckWindow : public CheckWindow {
    Q_OBJECT

public:
    explicit FixtureCheckWindow(QWidget* owner = nullptr, bool themedBars = false);
};

class FixtureCreationWindow : public ProgressWindow {
    Q_OBJECT

public:
    explicit FixtureCreationWindow(QWidget* owner = nullptr);
};

// Its report view: a row for each change, name, value then and value now.
class FixtureView : public ReportView {
    Q_OBJECT

public:
    explicit FixtureView(ViewFrame& frame, QWidget* parent = nullptr);
    static void Register(ViewFrame& frame);

private:
    platform::ReportLineTaker& readPage(int64_t first, int64_t size) override;
    std::optional<int64_t> listReport(const platform::ReportReadCounts& read,
                                      const std::string& reportPath) override;

    std::optional<platform::ReportPage<std::string>> m_page;
};

// The kind's plug-in; without its component steps, that of a kind that is no component.
frames::KindPlugIn FixturePlugIn(bool asComponent = true);

} // namespace testsupport
