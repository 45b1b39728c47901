/*
 * Builds a small database kind whose machine is the in-memory table from FixtureNow, so tests run
 * the frames' create, check and report steps on data they set themselves. FixturePlugIn gathers
 * the pieces into one ListKindWork: a check makes a CheckNow over the table, a creation goes
 * through CreateFixture, and FixtureView lists the report. Steps take the kind from FixtureKind,
 * which adds its row on first use. The table is shared by the whole process and read when a step
 * starts, so a test makes changes appear by editing it between a creation and a check.
 */
#include "support/gui/FixtureKind.h"

#include "frames/ListKindPlugIn.h"
#include "platform/RecordText.h"
#include "session/KindReport.h"
#include "session/StoreContext.h"
#include "windows/ReportChain.h"
#include "windows/ViewFrame.h"

#include <QTreeWidgetItem>
#include <array>

namespace testsupport {

namespace {

namespace ids = fixture_ids;

constexpr std::string_view kReportName = "FixtChk";
// CreateFixture fills the companion at index 0 and FixtureComparison names its list from the same
// entry, so the two must keep the same order.
constexpr std::string_view kCompanions[] = {"n"};

constexpr session::DatabaseKind kFixtureRow = {
    .kind = session::Kind::FileContents, // given its own place when added
    .name = "Fixture",
    .indexLetter = "X",
    .hasBackupStore = false,
    .hasDigest = false,
    .completeWhenCreatedEmpty = false,
    .companionSuffixes = kCompanions,
    .reportName = kReportName,
    .savedReportLetter = kFixtureLetter,
    .saveOrder = 5,
    .notAReportText = " does not appear to be a Darirudizi Fixture Report",
    .createTitle = "Create a new fixture database.",
    .openTitle = "Select a Fixture Database To Be Checked",
    .createHelpTopic = "databasescreate.html",
    .openHelpTopic = "selectcheck.html",
    .checkHelpTopic = "fixturecheck.html",
    .quickStartHelpTopic = "quickstartfixture.html",
    .trayChangeTip = "Darirudizi - Fixture Change!",
    // The pictures of the directory-structure mode's button.
    .mode = {.command = kFixtureModeCommand,
             .title = kFixtureTitle,
             .menu = kFixtureMenu,
             .ownNormal = 604,
             .ownPressed = 608,
             .otherNormal = 608,
             .otherPressed = 604,
             .checkText = kFixtureCheckText,
             .prompt = "Fixture Mode.\nFixture Mode.",
             .quickStartCommand = kFixtureQuickStart},
};

// One width for each column title of FixtureView: Item, Was and Is.
constexpr int kWidths[] = {200, 200, 200};

// Shared by the standalone check window and the component check, so both end with the same fields
// and mark.
const ui::Completion kCheckCompletion = {.fields = {ids::kTotal}, .markId = ids::kMark};

// The list kind's records, each ended by a field separator as every report line is.
frames::ReportFormat<ListChange> FixtureReportFormat() {
    frames::ReportFormat<ListChange> format = ListReportFormat();
    const auto ended = [](std::string record) {
        // Counts back over the two line-end characters: "ab\r\n" has size 4, so the separator goes
        // in at 2 and gives "ab\x7f\r\n". A record shorter than two characters would put the
        // position out of range and make insert throw.
        return record.insert(record.size() - 2, "\x7f"); // before the CR LF
    };
    format.change = [ended](const ListChange& change) { return ended(ListReportRecord(change)); };
    // The capture takes the list kind's own function before the assignment replaces it, so the new
    // one wraps the old instead of calling itself.
    format.unreadable = [ended, unreadable = format.unreadable](const std::string& name,
                                                                const platform::FileError& error) {
        return ended(unreadable(name, error));
    };
    return format;
}

// The list comparison, with the list beside the database named for the open step to open.
class FixtureComparison : public ListComparison {
public:
    explicit FixtureComparison(const crypto::Iv& indexIv) : indexIv_(indexIv) {}

    // The list's path is the database path with the suffix added: "/db/a" gives "/db/an". The
    // first callback notes the text and where it was read from, the second that the list was left
    // out, so a test can tell the two outcomes apart in notesRead.
    store::Companions companions(const std::string& path) override {
        return {{{path + std::string(kCompanions[0]), indexIv_,
                  [](std::string_view text, const std::string& readFrom) {
                      FixtureNow().notesRead.push_back(readFrom + "=" + std::string(text));
                  },
                  [] { FixtureNow().notesRead.emplace_back("left out"); }}}};
    }

private:
    // A copy, because companions may be called after the constructor's argument is gone.
    crypto::Iv indexIv_;
};

// One check's comparison of the table held now, shown in the window.
struct CheckNow {
    // The onItem callback holds this object's address, so a CheckNow must stay where it was built;
    // the plug-in keeps it on the heap or as a local for the length of a check.
    explicit CheckNow(const frames::KindRun& run) : comparison(run.store.indexIv) {
        comparison.now = FixtureNow().items;
        comparison.unreadable = FixtureNow().unreadable;
        comparison.onItem = [this](const std::string& name) {
            // There may be no window to show the item in, and the check still goes on.
            if (ui::Progress* window = show.window())
                window->setText(ids::kItem, name);
            // Runs after the window has the item's name, so a test's hook sees the item already
            // shown. An unset hook is skipped, since calling an empty std::function throws.
            if (FixtureNow().onItem)
                FixtureNow().onItem(name);
        };
    }
    FixtureComparison comparison;
    ui::WindowShow show;
};

// The creation of the kind's file, of its own or as a component: the table's lines.
frames::CreationResult CreateFixture(const frames::CreationTarget& target,
                                     const frames::KindRun& run, const ListItems& machine,
                                     ui::Progress& window, frames::CreationEnd end) {
    // Serves both a database of its own and a component; target and end carry the difference. The
    // fill writes the table's lines to the database and the note to its companion, shows the item
    // count as the total, and reports success.
    return frames::RunFilledCreation(target, run.store, run.settings, window,
                                     {.fill =
                                          [&](frames::CreationFiles& files) {
                                              files.database.append(ListDatabaseText(machine));
                                              files.companions.at(0).append(FixtureNow().note);
                                              window.setText(ids::kTotal,
                                                             std::to_string(machine.size()));
                                              return true;
                                          },
                                      .end = std::move(end)});
}

} // namespace

// One instance for the whole process: what a test leaves in it, notesRead included, is still there
// for the next test unless reset.
FixtureMachine& FixtureNow() {
    static FixtureMachine machine;
    return machine;
}

// The static runs AddKind once, however often this is called, so every caller gets the same Kind
// and the table gains one row.
session::Kind FixtureKind() {
    static const session::Kind kind = session::AddKind(kFixtureRow);
    return kind;
}

session::Kind FixtureCompleteSystem() {
    // Calling FixtureKind here puts the fixture's own row in the table before the complete system
    // that names it as a part.
    static const std::array<session::Component, 1> parts = {{{"X", FixtureKind()}}};
    static const session::Kind kind = session::AddKind({
        .kind = session::Kind::CompleteSystem,
        .name = "Fixture Complete System",
        .indexLetter = "",
        .hasBackupStore = true,
        .hasDigest = true,
        .completeWhenCreatedEmpty = false,
        .components = parts,
        .reportName = "",
        .createTitle = "",
        .openTitle = "",
        .createHelpTopic = "",
        .openHelpTopic = "",
        .checkHelpTopic = "",
        .quickStartHelpTopic = "",
        .trayChangeTip = "",
    });
    return kind;
}

// The calls lay the window out from top to bottom, with the mark, item and counts inside the group
// and the bar and status line below it. Reading the help topic through FixtureKind adds the kind's
// row if nothing has asked for it yet.
FixtureCheckWindow::FixtureCheckWindow(QWidget* owner, bool themedBars)
    : CheckWindow(owner, themedBars) {
    static constexpr CheckWindow::CountRow kCounts[] = {
        {"Changed Items:", ids::kChanged, CheckWindow::kChanged},
        {"Total Number Of Items Checked:", ids::kTotal, {}},
    };
    beginGroup(tr("Checking Fixture Database:"));
    addLeadingMark(ids::kMark);
    addLabelledText(tr("Item:"), ids::kItem);
    addCountRows(kCounts);
    endGroup();
    addBar(kBar);
    addStatusLine(ids::kStatus);
    addButtons(tr("Cancel"), tr("View Report"),
               std::string(session::KindRow(FixtureKind()).checkHelpTopic));
    finishLayoutWithRoomFor({ids::kChanged, ids::kTotal}, ids::kTotal);
}

// The status text starts empty; createDatabase names its id as the place for the creation's
// closing status.
FixtureCreationWindow::FixtureCreationWindow(QWidget* owner) : ProgressWindow(owner, false) {
    beginGroup(tr("Creating New Fixture Database:"));
    addLeadingMark(ids::kMark);
    addLabelledText(tr("Total Number Of Items:"), ids::kTotal);
    endGroup();
    addLabelledText(QString(), ids::kStatus);
    addButtons(tr("Cancel"), tr("OK"));
    finishLayout();
}

FixtureView::FixtureView(ViewFrame& frame, QWidget* parent)
    : ReportView(frame, FixtureKind(), Look::Fixed,
                 {.title = "Darirudizi - Fixture Report.",
                  .notChecked = "No fixture database has been checked.",
                  .noChanges = "No changes were found."},
                 {tr("Item"), tr("Was"), tr("Is")}, kWidths, parent) {}

// The entry point keeps a reference to frame, so it must not be called once the frame is gone.
void FixtureView::Register(ViewFrame& frame) {
    frame.kindEntryPoints().registerReportView(
        FixtureKind(), [&frame] { ReplaceActiveView(frame, new FixtureView(frame)); });
}

// Replaces the page held before, so a reference from an earlier call is no longer valid. The
// parser accepts every line as it stands, and first and size must not be negative because both are
// cast to an unsigned type.
platform::ReportLineTaker& FixtureView::readPage(int64_t first, int64_t size) {
    return m_page.emplace(
        [](std::string_view raw) { return std::optional<std::string>(std::string(raw)); },
        platform::ReportLineEnds::AnyLineFeed, static_cast<size_t>(first),
        static_cast<size_t>(size));
}

// Lists the page that readPage left in m_page, so readPage must have run first. A report refused
// as damaged gives no count and lists nothing here.
std::optional<int64_t> FixtureView::listReport(const platform::ReportReadCounts& read,
                                               const std::string& reportPath) {
    if (refusedAsDamaged(read, reportPath))
        return std::nullopt;
    const int64_t lineCount = static_cast<int64_t>(read.count);
    const std::vector<std::string>& lines = m_page->lines();
    const size_t first = m_page->first();
    listPage(lineCount, [&](int64_t index) -> QTreeWidgetItem* {
        const size_t at = static_cast<size_t>(index) - first;
        if (at >= lines.size())
            return nullptr;
        QStringList columns;
        for (const std::string_view field : platform::SplitFields(lines[at]))
            columns.push_back(QString::fromStdString(std::string(field)));
        // Leaves name, old value and new value for the three columns: a mark followed by a, 1, 2
        // becomes the row a, 1, 2. The test matters because removeFirst needs a list that is not
        // empty.
        if (!columns.isEmpty())
            columns.removeFirst(); // the record's mark
        return new QTreeWidgetItem(columns);
    });
    return listed(read.whole(), lineCount, reportPath);
}

frames::KindPlugIn FixturePlugIn(bool asComponent) {
    const session::Kind kind = FixtureKind();
    // Called for its effect alone: the complete system's row is in the table once the plug-in is
    // made, even for a kind made without component steps.
    FixtureCompleteSystem();
    frames::ListKindWork<CheckNow, ListItems> work = {
        .kind = kind,
        .checkWindow =
            frames::WindowOf<FixtureCheckWindow>(kFixtureCheckTitle, ids::kItem, kCheckCompletion),
        .compare = [](const frames::KindRun& run) { return std::make_unique<CheckNow>(run); },
        .report = FixtureReportFormat(),
        .log = {.change = LogListChange},
        .checkComponent =
            [kind](const frames::KindRun& run, const ListItems&,
                   const session::ComponentContext& component) {
                // Takes the table through CheckNow, which is why the machine passed in goes
                // unnamed. Declared before compared, which refers to its comparison and show, so
                // it is destroyed after it.
                CheckNow check(run);
                frames::KindComparisonRun<ListChange> compared(check.comparison,
                                                               FixtureReportFormat(), &check.show);
                frames::CheckComponentInSection(
                    component, {run.store, run.settings},
                    {.kind = kind, .itemId = ids::kItem, .completion = kCheckCompletion}, compared);
            },
        .creationWindow = frames::WindowOf<FixtureCreationWindow>(kFixtureCreationTitle),
        .readMachine = [](const frames::KindRun&) { return FixtureNow().items; },
        .createDatabase =
            [kind](const frames::KindRun& run, const ListItems& machine, const std::string& path,
                   ui::Progress& window) {
                CreateFixture(frames::CreationTarget::Database(path, kind), run, machine, window,
                              {.completeFields = {ids::kTotal}, .statusId = ids::kStatus});
            },
        .createComponent =
            [kind](const frames::KindRun& run, const ListItems& machine,
                   const session::ComponentContext& component) {
                // Writes its progress to the complete system's window and names no status field,
                // unlike a database created on its own.
                CreateFixture(frames::CreationTarget::Component(component, kind), run, machine,
                              component.progress, {.completeFields = {ids::kTotal}});
            },
        .reportView = FixtureView::Register};
    // Both steps go together, so the kind is either checked and created as a component or neither.
    if (!asComponent) {
        work.checkComponent = {};
        work.createComponent = {};
    }
    return frames::ListKindPlugIn(std::move(work));
}

} // namespace testsupport
