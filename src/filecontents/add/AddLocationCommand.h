#pragma once

#include "filecontents/add/AddPrescan.h"
#include "filecontents/add/AddRun.h"
#include "filecontents/add/CriteriaCommands.h"
#include "filecontents/list/ListviewCommands.h"

#include <string>

class CriteriaDialog;
class QWidget;
struct MainFrameState;

namespace session {
class Settings;
}

namespace ui {
class Prompter;
}

namespace filecontents {

// What a pre-scan of the database at databasePath needs of this machine: the backup folder, the
// Config5 choice, the mount table and the free space of a folder.
PrescanContext MachinePrescanContext(const std::string& databasePath,
                                     const std::string& backupFolder, session::Settings& configured,
                                     const platform::MountTable& mounts);

// Opens the "Searching..." window of a pre-scan.
SearchWindowFactory SearchWindowIn(QWidget* owner, bool themedBars);

// Stands in for the command's criteria dialog (tests).
using LocationDialogFactory = std::function<LocationDialog(QWidget* owner)>;

// "According to Location" on the open database: the front end with its dialog and "Searching..."
// window, then the add in the add window. The caller rebuilds its list when the outcome says the
// database changed.
AddOutcome OnAddLocation(QWidget* owner, MainFrameState& frame, const std::string& databasePath,
                         ui::Prompter& prompter, session::Settings& configured,
                         const LocationDialogFactory& dialog = {});

// Stands in for a command's criteria dialog (tests).
using CriteriaDialogFactory = std::function<CriteriaDialogFunction(QWidget* owner)>;

// A command's dialog object as its front end shows it: with the choices it is handed, its messages
// and help going to the prompter and the owner; or the stand-in of a test when factory is given.
CriteriaDialogFunction ShowingDialog(CriteriaDialog& dialog, QWidget* owner, ui::Prompter& prompter,
                                     const CriteriaDialogFactory& factory);

// An Add command that takes files by a criterion, on the open database: its front end with the
// one dialog object it shows until the location is usable, then the add, as OnAddLocation.
AddOutcome OnAddByCriteria(QWidget* owner, MainFrameState& frame, const std::string& databasePath,
                           ui::Prompter& prompter, session::Settings& configured,
                           const CriteriaCommand& command, CriteriaDialog& dialog,
                           const CriteriaDialogFactory& factory = {});

// "According to Size", "According toTime", "According toType" and "According to Attributes".
AddOutcome OnAddSize(QWidget* owner, MainFrameState& frame, const std::string& databasePath,
                     ui::Prompter& prompter, session::Settings& configured,
                     const CriteriaDialogFactory& dialog = {});
AddOutcome OnAddTime(QWidget* owner, MainFrameState& frame, const std::string& databasePath,
                     ui::Prompter& prompter, session::Settings& configured,
                     const CriteriaDialogFactory& dialog = {});
AddOutcome OnAddType(QWidget* owner, MainFrameState& frame, const std::string& databasePath,
                     ui::Prompter& prompter, session::Settings& configured,
                     const CriteriaDialogFactory& dialog = {});
AddOutcome OnAddAttributes(QWidget* owner, MainFrameState& frame, const std::string& databasePath,
                           ui::Prompter& prompter, session::Settings& configured,
                           const CriteriaDialogFactory& dialog = {});

// "According to Contents" and "According to Abilities / Functionality".
AddOutcome OnAddContents(QWidget* owner, MainFrameState& frame, const std::string& databasePath,
                         ui::Prompter& prompter, session::Settings& configured,
                         const CriteriaDialogFactory& dialog = {});
AddOutcome OnAddAbilities(QWidget* owner, MainFrameState& frame, const std::string& databasePath,
                          ui::Prompter& prompter, session::Settings& configured,
                          const CriteriaDialogFactory& dialog = {});

// "Combination ".
AddOutcome OnAddCombination(QWidget* owner, MainFrameState& frame, const std::string& databasePath,
                            ui::Prompter& prompter, session::Settings& configured,
                            const CriteriaDialogFactory& dialog = {});

// "All Files".
AddOutcome OnAddAllFiles(QWidget* owner, MainFrameState& frame, const std::string& databasePath,
                         ui::Prompter& prompter, session::Settings& configured,
                         const CriteriaDialogFactory& dialog = {});

// Registers the Add commands on the list view: "According to Location" (32788), "According to
// Size" (32792), "According toTime" (32793), "According toType" (32791), "According to Contents"
// (32818), "According to Abilities / Functionality" (32820), "According to Attributes" (32796),
// "Combination " (32794) and "All Files" (32860); and the single files: "Add Specific File", the
// two paste commands and files dropped on the list.
void RegisterAddCommands(ListviewCommandTable& table);

} // namespace filecontents
