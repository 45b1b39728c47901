#pragma once

#include "platform/Walker.h"
#include "session/DatabaseKind.h"
#include "session/PrescanHandoff.h"
#include "session/StoreContext.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

// Where the work of each kind starts: filled at start-up by the folders that implement the kinds,
// read by the commands, the complete-system check and the schedule. A slot left empty means the
// kind cannot do that yet, and the command that would start it stays disabled.
namespace ui {
class Progress;
class Prompter;
} // namespace ui

namespace session {

// The cancel state of one complete-system run, which the driver and the component it runs share:
// a component sets its run's flag when the whole run must stop, and the driver tests it after
// each component.
struct ComponentCancelState {
    bool completeCheckCancelled = false; // a component check ends the whole check
    bool creationCancelled = false;      // a component creation was cancelled
    // The files the creation's finished components stored, by device and inode: a complete system
    // that ends short removes these with the empty files it made, and nothing else at its names.
    std::set<platform::FileId> stored = {};
    // Called as the component's walk ends, before it stores anything (its file and record, its
    // report, the time of its check): waits until its place in the order comes, where one run
    // beside the first, and until no walk beside it goes on; false when the run ended before
    // that place, and the component then stores nothing. Empty: it may store now.
    std::function<bool()> turn = {};
    // For the component the driver runs itself: called once it has made every file it writes
    // during its walk (its backup store), before it starts walking, so that the walks beside it,
    // which start then, meet each of them as the run leaves it. Empty: none waits for it.
    std::function<void()> filesMade = {};
};

// Whether the component of run may store what it made now; false: the run ended before its turn.
inline bool TakeTurn(const ComponentCancelState& run) {
    return !run.turn || run.turn();
}

// What the complete-system driver hands a component, creating or checking it; every component
// kind takes the same.
struct ComponentContext {
    // P; the component's files follow from it (ComponentSuffixes).
    std::string completeSystemPath;
    // The kind's section of the driver's window.
    ui::Progress& progress;
    ComponentCancelState& cancel;
    // The run's backup choice for the file contents: 0 no copies, 1 plain copies ("P"),
    // 2 encrypted copies ("N").
    int fileBackupChoice = 0;
    // The files the creation's pre-scan counted, over which a component that walks the machine
    // spreads its bar; 0 leaves the bar still until the component is done.
    int64_t preScanFiles = 0;
    // Their total size, which the file contents count down.
    uint64_t preScanBytes = 0;
    // The files the pre-scan counted, for the file-contents component to go through instead of
    // walking again; none: it walks.
    std::shared_ptr<const PrescanHandoff> preScanRecord = nullptr;
    // Where the component's messages go, for one run beside the first (a held prompter); none:
    // its store's.
    ui::Prompter* prompter = nullptr;
};

// The store a component works with: store, its messages going where run says.
inline StoreContext ComponentStore(const StoreContext& store, const ComponentContext& run) {
    return {.key = store.key,
            .indexIv = store.indexIv,
            .prompter = run.prompter ? *run.prompter : store.prompter,
            .scheduleIv = store.scheduleIv};
}

struct KindEntryPoints {
    // Acts on the database at this path; whatever else it needs is bound when it is registered.
    using DatabaseStep = std::function<void(const std::string& databasePath)>;

    // Fills a database whose record the creation command has just written.
    DatabaseStep create = {};
    // The standalone check, which lets the user choose the database.
    std::function<void()> check = {};
    // The same for the kind's component of a complete system, run by the complete system's
    // driver.
    using ComponentStep = std::function<void(const ComponentContext& run)>;
    ComponentStep componentCreate = {};
    ComponentStep componentCheck = {};
    // One pass of scheduled checking over a database of the kind, in a window or in the tray.
    DatabaseStep scheduledWindowPass = {};
    DatabaseStep backgroundPass = {};
};

// The entry-point column of the kind table, one per main window.
class KindEntryPointTable {
public:
    void registerKind(Kind kind, KindEntryPoints entryPoints);
    const KindEntryPoints& of(Kind kind) const;

    // The kind's report view, which the kind's windows register apart from its engines: shows it
    // in place of the view in place. False where the kind has no report view yet.
    void registerReportView(Kind kind, std::function<void()> show);
    bool showReport(Kind kind) const;
    bool hasReportView(Kind kind) const;

    // "Create a Database" is offered where the empty database is complete or a create is known.
    bool canCreate(Kind kind) const;
    // The check command is offered where a standalone check is known.
    bool canCheck(Kind kind) const;

private:
    // The slots of the kinds registered; a kind of the table not registered has them all empty.
    std::map<Kind, KindEntryPoints> m_entryPoints;
    std::map<Kind, std::function<void()>> m_reportViews;
};

} // namespace session
