#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The kinds of database and everything that tells them apart: how the main window numbers them and
// shows their mode, how the Database Index marks them, which files go with a database of the kind,
// the name of its report and the texts of its dialogs. Every folder that handles a kind reads its
// facts here instead of spelling them out again. The six kinds the program ships with have their
// rows here; a kind written since brings its own row, which joins the table when it registers.
namespace session {

// A kind of database, its place in the kind table, which is the order of the mode buttons. The
// named ones are the program's own; a kind added since takes the next place when its row is added
// (AddKind), so no list of the kinds is kept anywhere but in the table.
enum class Kind {
    FileContents,
    DirectoryStructure,
    Permissions,
    Registry,
    Services,
    CompleteSystem
};

// A part of a complete system: a database of its kind kept in the file named by the complete
// system's path with the letter appended, whose record carries the same letter; the part with no
// letter is the complete system's own file.
struct Component {
    std::string_view letter;
    Kind kind;
    // The component's companions kept beside the complete system's own path (that path followed
    // by the suffix) rather than beside the component's.
    std::span<const std::string_view> companionsBesideOwner = {};
    // Once started, the component runs to its end: Cancel can do nothing there, in its creation
    // or its check (a press stays pending for the driver's final wait).
    bool runsToItsEnd = false;
    // A complete system's driver runs it on a thread of its own beside the component it runs
    // itself, and hands on what it tells at its place in the order, where it stores.
    bool runsBeside = false;
};

inline constexpr std::string_view kDirectoryComponentCompanionsBesideOwner[] = {"a", "Bn"};
// The components of a complete system in their one order: that of their records, of its creation
// and its check, and of the chain of their reports. The first, with no letter, is its own file;
// the complete-system row lists the others, each in a file of its own.
inline constexpr std::array<Component, 5> kCompleteSystemComponents = {{
    {.letter = "", .kind = Kind::FileContents},
    {.letter = "D",
     .kind = Kind::DirectoryStructure,
     .companionsBesideOwner = kDirectoryComponentCompanionsBesideOwner,
     .runsBeside = true},
    {.letter = "P", .kind = Kind::Permissions, .runsBeside = true},
    {.letter = "R", .kind = Kind::Registry, .runsBeside = true},
    {.letter = "S", .kind = Kind::Services, .runsToItsEnd = true, .runsBeside = true},
}};
// The driver runs the first itself, on its own thread, and only it: every other one runs beside
// it, so the first's store is the one the walks beside must wait for, and the order of hand-on is
// that of the rest.
static_assert([] {
    for (size_t i = 0; i < kCompleteSystemComponents.size(); ++i)
        if (kCompleteSystemComponents[i].runsBeside != (i != 0))
            return false;
    return true;
}());

// A kind's mode in the main window: the command that makes it current, what the window shows while
// it is, and the Help menu's quick start for it.
struct KindMode {
    int command = 0;        // the mode command, and the mode button's
    const char* title = ""; // the main window's title
    int menu = 0;           // the menu resource
    int ownNormal = 0;      // the mode button's pictures while its mode is current
    int ownPressed = 0;
    int otherNormal = 0; // ... and while it is not
    int otherPressed = 0;
    const char* checkText = ""; // the text of the check command in its menu
    const char* prompt = "";    // status prompt and tooltip of the mode command
    int quickStartCommand = 0;  // the Help menu's quick start for the mode
};

// One row of the kind table.
struct DatabaseKind {
    Kind kind;
    std::string_view name; // "File Contents"
    // The kind field of its Database Index record; empty where the record holds the backup
    // number instead (the kinds with a backup store).
    std::string_view indexLetter;
    bool hasBackupStore;
    // The record's path ends in "*" and the digest digit, and the creation offers the algorithm.
    bool hasDigest;
    // The creation command's empty database is the whole of it (files are added afterwards);
    // the other kinds fill theirs by walking the machine in their create entry point.
    bool completeWhenCreatedEmpty;
    // Files that belong to the database, named by appending these to its path.
    std::span<const std::string_view> companionSuffixes = {};
    // The components of a complete system kept in files of their own, in the order of their
    // records after its own.
    std::span<const Component> components = {};
    // The plain name of its current report in the install folder; empty for a kind whose check
    // reports through the reports of its components.
    std::string_view reportName;
    // The letter that ends the name of a saved copy of its report; none where no report is saved.
    std::optional<char> savedReportLetter = std::nullopt;
    // Its report carries raw bytes beside its text (the file contents' attribute code), so only
    // its paths are made UTF-8 text; every other kind's report is text throughout.
    bool reportHoldsBytes = false;
    // Where Save copies its report among those of the other kinds, the lowest first.
    int saveOrder = 0;
    // Follows a report's path when its text or its name is not a report of the kind.
    std::string_view notAReportText = {};
    std::string_view createTitle;
    std::string_view openTitle;
    std::string_view createHelpTopic;
    std::string_view openHelpTopic;
    std::string_view checkHelpTopic;
    std::string_view quickStartHelpTopic;
    // The tray's tip while it flashes for a change that a background pass over the kind found.
    std::string_view trayChangeTip;
    KindMode mode = {};
};

// Every row, in the order of the kinds: the program's own, then those added, in the order they
// were added.
const std::deque<DatabaseKind>& DatabaseKinds();
// Adds a kind's row to the table and gives back its kind (the row's kind field is not read); a
// row of a name already in the table is not added again, and its kind is given back. The row's
// texts are read where they are, so they last as long as the program. Called at start-up, as the
// kind makes its plug-in, before the password screen reads the Database Index. Throws
// std::logic_error, naming the id and who has it, for a row whose mode command, quick start,
// menu, index letter or saved-report letter is already another kind's or the main window's.
Kind AddKind(const DatabaseKind& row);
// The row of a kind.
const DatabaseKind& KindRow(Kind kind);

// The kind whose records carry this kind field; none for a backup number, which a file-contents
// database and a complete system share.
std::optional<Kind> KindOfIndexField(std::string_view kindField);
// The kind of a saved report, by the last letter of its name.
std::optional<Kind> KindOfSavedReportLetter(char letter);

// The plain names of the current reports in the install folder, one for every kind with a report
// of its own, in the order of the kinds.
std::vector<std::string_view> ReportNames();

// What follows the path of a database of the kind to name its files: nothing for its own file,
// then each of its companions.
std::vector<std::string> DatabaseSuffixes(Kind kind);
// What follows a complete system's path to name a component's files: the component's own file
// (its letter), then each of its kind's companions after the letter, or bare where the component
// keeps it beside the complete system.
std::vector<std::string> ComponentSuffixes(const Component& component);
// The complete system's component of a kind (or, for a kind added since, that of the row that lists
// it as a component); throws std::logic_error for a kind that is no component.
const Component& ComponentOf(Kind kind);
// The file of the complete system's component of a kind: the complete system's path with the
// component's letter appended.
std::string ComponentPath(const std::string& completeSystemPath, Kind kind);
// Every file of the components of the complete system at completeSystemPath, the components in
// the order of their records, each its own file first and the seal of its companions last.
std::vector<std::string> ComponentPaths(const std::string& completeSystemPath);

// A database with companions keeps beside its file the seal that ties them to the commit of the
// database that wrote them: its file's path with this appended (for a complete system's component,
// the complete system's path, the component's letter, then this).
inline constexpr std::string_view kCompanionSealSuffix = "Ls";
// The seal file of the companions of a database of the kind whose file is at file; none for a
// kind without companions.
std::optional<std::string> CompanionSealPath(Kind kind, const std::string& file);

// What may follow a database path to name a file that belongs to it (its companions, the files of
// its components and their companions), so no new database takes such a name beside another.
std::vector<std::string> AttachedSuffixes();

} // namespace session
