/*
 * Keeps one table of database kinds and answers questions about it in both directions: from a kind
 * to its row by position, and from an index letter or a report letter back to the kind by search.
 * The table starts as six constant rows and grows only through AddKind, which tests a new row's
 * ids against the main window's and those of every row present before it changes anything. The
 * remaining functions turn rows and the fixed component list into file names and suffixes. The
 * lists of a complete system's files and of attached suffixes both build on ComponentSuffixes and
 * CompanionSealPath, so a change to a naming rule there reaches both.
 */
#include "session/DatabaseKind.h"

#include "crypto/DatabaseIndex.h"
#include "session/ShellCommands.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace session {

namespace {

// The Directory Structure row holds a span over this array, not a copy, so the array has to live
// as long as the table. A database at "x" has the companions "xd", "xa" and "xBn".
constexpr std::string_view kDirectoryCompanions[] = {"d", "a", "Bn"};

// The program's own kinds.
constexpr std::array<DatabaseKind, 6> kOwnKinds = {{
    {
        .kind = Kind::FileContents,
        .name = "File Contents",
        .indexLetter = "",
        .hasBackupStore = true,
        .hasDigest = true,
        .completeWhenCreatedEmpty = true,
        .reportName = "FileChk",
        .savedReportLetter = 'F',
        .reportHoldsBytes = true,
        .saveOrder = 2,
        .notAReportText = " does not appear to be a Darirudizi File Contents Report",
        .createTitle = "Create a new file database.",
        .openTitle = "Open Database",
        .createHelpTopic = "databasescreate.html",
        .openHelpTopic = "databasesopen.html",
        .checkHelpTopic = "filechanges.html",
        .quickStartHelpTopic = "quickstartfiles.html",
        .trayChangeTip = "Darirudizi - File Change!",
        .mode = {shell::cmd::kFileContentsMode, "Darirudizi - File Contents Mode.", 128, 603, 609,
                 609, 603, "Check All Files In The Open Database",
                 "File Contents Mode.\nFile Contents Mode.", 32873},
    },
    {
        .kind = Kind::DirectoryStructure,
        .name = "Directory Structure",
        .indexLetter = "D",
        .hasBackupStore = false,
        .hasDigest = false,
        .completeWhenCreatedEmpty = false,
        .companionSuffixes = kDirectoryCompanions,
        .reportName = "DirChk",
        .savedReportLetter = 'D',
        .saveOrder = 1,
        .notAReportText = " does not appear to be a Darirudizi Directory Structure Report",
        .createTitle = "Create a new directory structure database.",
        .openTitle = "Select a Directory Structure Database To Be Checked",
        .createHelpTopic = "databasescreate.html",
        .openHelpTopic = "selectcheck.html",
        .checkHelpTopic = "dirscheck.html",
        .quickStartHelpTopic = "quickstartdir.html",
        .trayChangeTip = "Darirudizi - Directory Structure Change!",
        .mode = {shell::cmd::kDirectoryStructureMode, "Darirudizi - Directory Structure Mode.", 605,
                 604, 608, 608, 604, "Check Directory Structure",
                 "Directory Structure Mode.\nDirectory Structure Mode.", 32874},
    },
    {
        .kind = Kind::Permissions,
        .name = "Permissions",
        .indexLetter = "P",
        .hasBackupStore = false,
        .hasDigest = false,
        .completeWhenCreatedEmpty = false,
        .reportName = "PermsChk",
        .savedReportLetter = 'P',
        .saveOrder = 3,
        .notAReportText = " does not appear to be a Darirudizi Permissions Report",
        .createTitle = "Create a new permissions database.",
        .openTitle = "Select a Permissions Database To Be Checked",
        .createHelpTopic = "databasescreate.html",
        .openHelpTopic = "selectcheck.html",
        .checkHelpTopic = "permscheck.html",
        .quickStartHelpTopic = "quickstartperm.html",
        .trayChangeTip = "Darirudizi - Permissions Change!",
        .mode = {shell::cmd::kPermissionsMode, "Darirudizi - Permissions Mode.", 613, 641, 642, 642,
                 641, "Check Permissions Database", "Permissions Mode.\nPermissions Mode.", 32875},
    },
    {
        .kind = Kind::Registry,
        .name = "Registry",
        .indexLetter = "R",
        .hasBackupStore = false,
        .hasDigest = false,
        .completeWhenCreatedEmpty = false,
        .reportName = "RegChk",
        .savedReportLetter = 'R',
        .saveOrder = 0,
        .notAReportText = " does not appear to be a Darirudizi Registry Report",
        .createTitle = "Create a new registry structure database.",
        .openTitle = "Select a Registry Structure Database To Be Checked",
        .createHelpTopic = "databasescreate.html",
        .openHelpTopic = "selectcheck.html",
        .checkHelpTopic = "regcheck.html",
        .quickStartHelpTopic = "quickstartreg.html",
        .trayChangeTip = "Darirudizi - Registry Change!",
        .mode = {shell::cmd::kRegistryMode, "Darirudizi - Registry Mode.", 616, 643, 644, 644, 643,
                 "Check Registry Database", "Registry Mode.\nRegistry Mode.", 32876},
    },
    {
        .kind = Kind::Services,
        .name = "Services",
        .indexLetter = "S",
        .hasBackupStore = false,
        .hasDigest = false,
        .completeWhenCreatedEmpty = false,
        .reportName = "ServsChk",
        .savedReportLetter = 'S',
        .saveOrder = 4,
        .notAReportText = " does not appear to be a Darirudizi Services Report",
        .createTitle = "Create a new services database.",
        .openTitle = "Select a Services Database To Be Checked",
        .createHelpTopic = "databasescreate.html",
        .openHelpTopic = "selectcheck.html",
        .checkHelpTopic = "servscheck.html",
        .quickStartHelpTopic = "quickstartservs.html",
        .trayChangeTip = "Darirudizi - Services Change!",
        .mode = {shell::cmd::kServicesMode, "Darirudizi - Services Mode.", 653, 654, 655, 655, 654,
                 "Check Services Database", "Services Mode.\nServices Mode.", 32880},
    },
    {
        .kind = Kind::CompleteSystem,
        .name = "Complete System",
        .indexLetter = "",
        .hasBackupStore = true,
        .hasDigest = true,
        .completeWhenCreatedEmpty = false,
        // Its own file is its first component.
        .components = std::span(kCompleteSystemComponents).subspan(1),
        .reportName = "",
        .createTitle = "Create a new complete system database.",
        .openTitle = "Select a Complete System Database To Be Checked",
        .createHelpTopic = "databasescreate.html",
        .openHelpTopic = "selectcheck.html",
        .checkHelpTopic = "compcheck.html",
        .quickStartHelpTopic = "quickstartcomp.html",
        // A complete system's background pass is told as a file-contents one.
        .trayChangeTip = "Darirudizi - File Change!",
        .mode = {shell::cmd::kCompleteSystemMode, "Darirudizi - Complete Sysytem Mode.", 620, 645,
                 646, 646, 645, "Check Complete System Database",
                 "Complete System Mode.\nComplete System Mode.", 32877},
    },
}};

// Each kind has its row, at the kind's place: a row missing or out of place stops the build
// rather than a lookup at start-up.
constexpr bool EveryKindAtItsPlace() {
    // KindRow uses a kind's value as an index, so Registry, whose value is 3, has to be
    // kOwnKinds[3]. If a row were left out, the array would end in a default row of kind 0, which
    // fails the test at place 5.
    for (std::size_t place = 0; place < kOwnKinds.size(); ++place)
        if (static_cast<std::size_t>(kOwnKinds[place].kind) != place)
            return false;
    return true;
}
static_assert(EveryKindAtItsPlace());

// The table: the program's own kinds, then those added. A deque, so a row added leaves every row
// read before where it was.
std::deque<DatabaseKind>& Table() {
    // Filled on the first call, so a kind that registers during static initialisation in another
    // source file still finds the six rows, whatever the order of initialisation.
    static std::deque<DatabaseKind> table(kOwnKinds.begin(), kOwnKinds.end());
    return table;
}

// Searches in table order and gives the kind of the first row that matches, or no value. The
// letter lookups rely on RefuseSharedIds to keep an added row from being hidden behind an earlier
// one with the same letter.
template <typename Matches> std::optional<Kind> FindKind(Matches&& matches) {
    for (const DatabaseKind& row : Table())
        if (matches(row))
            return row.kind;
    return std::nullopt;
}

// What of a row no other row nor the main window may have: its mode's command, quick start and
// menu, its index letter and the letter of its saved reports; each named for the message that
// refuses it and keyed so that a command and a quick start are compared as the commands they are.
struct OwnId {
    std::string what;
    // Two ids clash when their keys are equal, whatever they are called in the message. The word
    // in front keeps number ranges apart: menu 128 becomes "menu 128" and can't clash with a
    // command 128.
    std::string key;
};

// An id that a row doesn't have adds nothing to the list, so two rows that both lack one don't
// clash over it. Directory Structure uses 'D' for both its index and its saved reports; the keys
// "letter D" and "saved-report letter D" differ, so it doesn't clash with itself.
std::vector<OwnId> OwnIds(const DatabaseKind& row) {
    std::vector<OwnId> ids;
    // A command of zero stands for a row without a mode. Its quick start and menu are then left
    // out too, otherwise the zeros of two such rows would count as shared ids.
    if (row.mode.command != 0) {
        const auto command = [](int id) { return "command " + std::to_string(id); };
        ids.push_back({"mode command", command(row.mode.command)});
        ids.push_back({"quick-start command", command(row.mode.quickStartCommand)});
        ids.push_back({"menu", "menu " + std::to_string(row.mode.menu)});
    }
    // File Contents and Complete System both have an empty letter, which must not be taken for a
    // letter they share.
    if (!row.indexLetter.empty())
        ids.push_back({"Database Index letter", "letter " + std::string(row.indexLetter)});
    if (row.savedReportLetter)
        ids.push_back({"saved-report letter",
                       "saved-report letter " + std::string(1, *row.savedReportLetter)});
    return ids;
}

// The main window's own ids, keyed as OwnIds keys a row's.
std::vector<std::string> ShellIds() {
    std::vector<std::string> keys;
    for (const int id : shell::ShellCommandIds())
        keys.push_back("command " + std::to_string(id));
    for (const int menu : {shell::menu::kReport, shell::menu::kReportChain})
        keys.push_back("menu " + std::to_string(menu));
    return keys;
}

// A row that shares an id with another, or with the main window, would run another kind's mode
// or load another's menu without a word: it stops the program as the kind is added.
void RefuseSharedIds(const DatabaseKind& row) {
    // Has to run before the row joins the table, or the row would be found to clash with itself.
    // The first clash throws and ends the search.
    const std::vector<OwnId> own = OwnIds(row);
    // For a row named "X" with menu 613 the text reads: The kind "X" can't be added: its menu
    // (menu 613) is already the Permissions kind's menu.
    const auto refuse = [&row](const OwnId& id, const std::string& holder) {
        throw std::logic_error("The kind \"" + std::string(row.name) + "\" can't be added: its " +
                               id.what + " (" + id.key + ") is already " + holder + ".");
    };
    const std::vector<std::string> shellIds = ShellIds();
    for (auto id = own.begin(); id != own.end(); ++id) {
        if (std::ranges::find(shellIds, id->key) != shellIds.end())
            refuse(*id, "the main window's");
        // Compares the id with those listed before it in the same row, so each pair is tested
        // once. This catches a row whose quick start has the number of its own mode command.
        for (auto earlier = own.begin(); earlier != id; ++earlier)
            if (earlier->key == id->key)
                refuse(*id, "its " + earlier->what);
        for (const DatabaseKind& other : Table())
            for (const OwnId& theirs : OwnIds(other))
                if (theirs.key == id->key)
                    refuse(*id, "the " + std::string(other.name) + " kind's " + theirs.what);
    }
}

} // namespace

// Gives the live table, so rows added later show through the same reference. Adding a row
// invalidates a deque's iterators though not its references, so no kind may be added while a
// caller loops over this.
const std::deque<DatabaseKind>& DatabaseKinds() {
    return Table();
}

// The name is looked up before the ids are tested. In the other order, registering the same row
// twice would throw, because the second copy shares every id with the first.
Kind AddKind(const DatabaseKind& row) {
    if (const std::optional<Kind> known =
            FindKind([&](const DatabaseKind& added) { return added.name == row.name; }))
        return *known;
    // Throws before the table or the letters known to crypto are touched, so a refused row leaves
    // both as they were.
    RefuseSharedIds(row);
    DatabaseKind added = row;
    // The size before the append is the index the row is about to get, which keeps value and place
    // equal for KindRow: the first kind added becomes 6. Values beyond the named ones are valid,
    // since the enum's underlying type is int.
    added.kind = static_cast<Kind>(Table().size());
    // KindOfIndexField asks crypto whether a field is a kind letter before it searches the table,
    // so crypto has to be told of the new letter as well. Only the first character is passed on.
    if (!added.indexLetter.empty())
        crypto::AddKindLetter(added.indexLetter.front());
    Table().push_back(added);
    return added.kind;
}

// The access is bounds-checked: a value with no row throws std::out_of_range. The reference stays
// good while further kinds are added.
const DatabaseKind& KindRow(Kind kind) {
    return Table().at(static_cast<size_t>(kind));
}

std::optional<Kind> KindOfIndexField(std::string_view kindField) {
    // The record layout decides what counts as a letter; only the first character is read.
    if (!crypto::IsKindLetter(kindField))
        return std::nullopt;
    // The single character is compared with the whole of indexLetter, so a row's letter must be
    // exactly one character long to be found. An empty view here would equal the empty letter of
    // File Contents, which is why the letter test comes first.
    const std::string_view letter = kindField.substr(0, 1);
    return FindKind([&](const DatabaseKind& row) { return row.indexLetter == letter; });
}

// An empty optional never equals a character, so a row without a saved-report letter, such as
// Complete System, can't match. 'F' gives FileContents.
std::optional<Kind> KindOfSavedReportLetter(char letter) {
    return FindKind([&](const DatabaseKind& row) { return row.savedReportLetter == letter; });
}

// The views point at the text the rows refer to. Complete System has an empty name and is passed
// over; the program's own rows give FileChk, DirChk, PermsChk, RegChk and ServsChk.
std::vector<std::string_view> ReportNames() {
    std::vector<std::string_view> names;
    for (const DatabaseKind& row : Table())
        if (!row.reportName.empty())
            names.push_back(row.reportName);
    return names;
}

// Directory Structure gives "", "d", "a" and "Bn"; the program's other kinds give just "". The
// seal is not among them and has to be asked for through CompanionSealPath.
std::vector<std::string> DatabaseSuffixes(Kind kind) {
    std::vector<std::string> suffixes{""};
    for (const std::string_view companion : KindRow(kind).companionSuffixes)
        suffixes.emplace_back(companion);
    return suffixes;
}

// The Directory Structure component, letter "D", gives "D", "Dd", "a" and "Bn": "d" follows the
// letter, while the other two are listed in companionsBesideOwner and stay bare.
std::vector<std::string> ComponentSuffixes(const Component& component) {
    std::vector<std::string> suffixes{std::string(component.letter)};
    for (const std::string_view companion : KindRow(component.kind).companionSuffixes) {
        // The match is by the suffix text, so an entry in companionsBesideOwner has to be spelled
        // exactly as in the kind's companionSuffixes; otherwise the companion is named after the
        // letter.
        const bool besideOwner = std::ranges::find(component.companionsBesideOwner, companion) !=
                                 component.companionsBesideOwner.end();
        suffixes.push_back(besideOwner ? std::string(companion)
                                       : std::string(component.letter) + std::string(companion));
    }
    return suffixes;
}

const Component& ComponentOf(Kind kind) {
    // The fixed list is searched first because it also holds File Contents with its empty letter,
    // which the Complete System row leaves out of its components. CompleteSystem itself is in
    // neither list and ends in the throw.
    for (const Component& component : kCompleteSystemComponents)
        if (component.kind == kind)
            return component;
    // A kind added since is the component of a complete system added with it.
    for (const DatabaseKind& row : Table())
        for (const Component& component : row.components)
            if (component.kind == kind)
                return component;
    throw std::logic_error("the complete system has no component of that kind");
}

// For a complete system at "c", Registry gives "cR". File Contents gives "c" unchanged, because
// its letter is empty.
std::string ComponentPath(const std::string& completeSystemPath, Kind kind) {
    return completeSystemPath + std::string(ComponentOf(kind).letter);
}

// The file passed in must already carry a component's letter if it has one: "cD" gives "cDLs".
// Only the name is built; whether the seal exists is not looked at.
std::optional<std::string> CompanionSealPath(Kind kind, const std::string& file) {
    if (KindRow(kind).companionSuffixes.empty())
        return std::nullopt;
    return file + std::string(kCompanionSealSuffix);
}

// For a complete system at "c" this gives cD, cDd, ca, cBn, cDLs, cP, cR and cS. The main file "c"
// is not in the list, so a caller that handles the whole database has to add it. Only the Complete
// System row is read, so components listed by an added row don't appear.
std::vector<std::string> ComponentPaths(const std::string& completeSystemPath) {
    std::vector<std::string> paths;
    for (const Component& component : KindRow(Kind::CompleteSystem).components) {
        for (const std::string& suffix : ComponentSuffixes(component))
            paths.push_back(completeSystemPath + suffix);
        if (std::optional<std::string> seal = CompanionSealPath(
                component.kind, completeSystemPath + std::string(component.letter)))
            paths.push_back(std::move(*seal));
    }
    return paths;
}

// With the program's own rows the result is d, a, Bn, Ls, D, Dd, DLs, P, R and S.
std::vector<std::string> AttachedSuffixes() {
    std::vector<std::string> suffixes;
    // Drops repeats and keeps the order of first appearance. They do occur: "a" and "Bn" come from
    // the Directory Structure row and again from its component.
    const auto add = [&suffixes](std::string suffix) {
        if (std::ranges::find(suffixes, suffix) == suffixes.end())
            suffixes.push_back(std::move(suffix));
    };
    for (const DatabaseKind& row : Table()) {
        for (const std::string_view companion : row.companionSuffixes)
            add(std::string(companion));
        if (!row.companionSuffixes.empty())
            add(std::string(kCompanionSealSuffix));
        for (const Component& component : row.components) {
            for (std::string suffix : ComponentSuffixes(component))
                add(std::move(suffix));
            // The bare letter is passed in place of a file path, so what comes back is a suffix,
            // "DLs", rather than a full name.
            if (std::optional<std::string> seal =
                    CompanionSealPath(component.kind, std::string(component.letter)))
                add(std::move(*seal));
        }
    }
    return suffixes;
}

} // namespace session
