#pragma once

#include "database/OpenDatabase.h"
#include "session/DatabaseKind.h"
#include "windows/OpenHooks.h"

#include <functional>
#include <optional>
#include <string>

class KindHost;
class ShellHost;

// The open step as the idle view runs it: the open dialog of the current mode, the self-check in
// its window, the status bar's integrity display and, for a file-contents database, the list view.
namespace database {

// The open dialog of a kind (CSelectcheck, titled from the kind row) over the kind's registered
// databases: the chosen path, or nothing when the user cancels or there is no index to choose from.
std::optional<std::string> ChooseDatabase(KindHost& host, session::Kind kind,
                                          const OpenHooks& hooks = {});
// The self-check of a chosen database in its window, then the status bar's integrity display.
SelfCheckResult SelfCheckChosen(KindHost& host, const std::string& path);

// VIVerozave::OnOpenDatabase: returns true when the user cancelled the dialog (the check drivers
// then stop). Otherwise the chosen path and the self-check result are in the frame's state; in the
// file-contents mode the database is listed.
bool RunOpenDatabase(ShellHost& host, const OpenHooks& hooks = {});

// VIVerozave::OpenDatabaseFromPath: a recent-list entry. Nothing opens when the path is not a
// registered file-contents database.
void RunOpenDatabaseFromPath(ShellHost& host, const std::string& path, const OpenHooks& hooks = {});

} // namespace database
