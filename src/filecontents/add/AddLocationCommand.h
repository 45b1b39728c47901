#pragma once

#include "database/ListviewCommands.h"
#include "filecontents/add/AddPrescan.h"
#include "filecontents/add/AddRun.h"

#include <string>

class QWidget;
struct MainFrameState;

namespace session {
class Settings;
}

namespace ui {
class Prompter;
}

namespace filecontents {

// Stands in for the command's criteria dialog (tests).
using LocationDialogFactory = std::function<LocationDialog(QWidget* owner)>;

// "According to Location" on the open database: the front end with its dialog and "Searching..."
// window, then the add in the add window. The caller rebuilds its list when the outcome says the
// database changed.
AddOutcome OnAddLocation(QWidget* owner, MainFrameState& frame, const std::string& databasePath,
                         ui::Prompter& prompter, session::Settings& configured,
                         const LocationDialogFactory& dialog = {});

// Registers "According to Location" (command 32788) on the list view.
void RegisterAddCommands(ListviewCommandTable& table);

} // namespace filecontents
