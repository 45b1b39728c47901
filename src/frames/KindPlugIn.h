#pragma once

#include "frames/KindPassEntries.h"
#include "session/DatabaseKind.h"
#include "session/KindEntryPoints.h"
#include "session/StoreContext.h"

#include <functional>
#include <string>
#include <vector>

class KindHost;
class ShellHost;
class ViewFrame;

namespace session {
class Settings;
}

// A kind of database as the shell registers it: one plug-in a kind, registered by the one
// RegisterKind, which fills the kind's report view and its slots in the host's kind table. A kind
// whose work is one comparison with the machine and one creation states it as data
// (frames/ListKindPlugIn.h); the file contents and the complete system give their own steps in
// the same slots.
namespace frames {

// What a kind's run works with: the main window's store context and settings as they are when it
// starts.
struct KindRun {
    session::StoreContext store;
    session::Settings& settings;
};
KindRun KindRunOf(KindHost& host);
// The same for a component of a complete system, its messages going where the driver says.
KindRun KindRunOf(KindHost& host, const session::ComponentContext& component);

struct KindPlugIn {
    // Its row of the kind table: one of the program's own, or one the kind added (session::AddKind)
    // as it made its plug-in.
    session::Kind kind;
    // Makes the kind's report view the one shown for its reports; none while the kind has none.
    void (*reportView)(ViewFrame& frame) = nullptr;

    // The kind's slots (session::KindEntryPoints), each given the host it runs in; an empty one
    // leaves the slot as it is.
    std::function<void(KindHost& host, const std::string& databasePath)> create = {};
    std::function<void(KindHost& host)> check = {};
    using ComponentStep = std::function<void(KindHost& host, const session::ComponentContext& run)>;
    ComponentStep componentCreate = {};
    ComponentStep componentCheck = {};
    // Its scheduled passes; none without a logged pass.
    KindPasses passes = {};
};

// Registers the kind in the shell: its report view, its slots bound to the shell as their host,
// its passes, and the commands the shell offers brought up to date.
void RegisterKind(ShellHost& shell, const KindPlugIn& plugIn);

} // namespace frames
