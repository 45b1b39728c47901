#pragma once

#include "filecontents/add/AddLocationCommand.h"
#include "filecontents/list/ListviewCommands.h"
#include "filecontents/remove/RemovalRun.h"
#include "filecontents/remove/RemoveCommands.h"

#include <vector>

class CListview;
class CriteriaDialog;

// The Remove menu, its toolbar and the list's "Remove Selected Files" on the open database: each
// command gathers what the view shows and hands it to the removal engine, with its dialog and the
// removal window. The list is rebuilt when entries left the database.
namespace filecontents {

// A Remove command that takes entries by a criterion, with its one dialog object (or a test's
// stand-in from factory).
RemovalOutcome OnRemoveByCriteria(CListview& view, const RemoveCriteriaCommand& command,
                                  CriteriaDialog& dialog,
                                  const CriteriaDialogFactory& factory = {});

// "According to Size", "According to Location", "According toType", "According toTime",
// "According to Attributes", "According to Contents", "According to Abilities / Functionality"
// and "Combination ".
RemovalOutcome OnRemoveSize(CListview& view, const CriteriaDialogFactory& factory = {});
RemovalOutcome OnRemoveLocation(CListview& view, const CriteriaDialogFactory& factory = {});
RemovalOutcome OnRemoveType(CListview& view, const CriteriaDialogFactory& factory = {});
RemovalOutcome OnRemoveTime(CListview& view, const CriteriaDialogFactory& factory = {});
RemovalOutcome OnRemoveAttributes(CListview& view, const CriteriaDialogFactory& factory = {});
RemovalOutcome OnRemoveContents(CListview& view, const CriteriaDialogFactory& factory = {});
RemovalOutcome OnRemoveAbilities(CListview& view, const CriteriaDialogFactory& factory = {});
RemovalOutcome OnRemoveCombination(CListview& view, const CriteriaDialogFactory& factory = {});

// The rows selected in the list, top to bottom, as the removal names them.
std::vector<SelectedRow> SelectedRowsOf(const CListview& view);
// "Selected Files": the selected rows, or "Select files from the list first.".
RemovalOutcome OnRemoveSelectedFiles(CListview& view);
// "All Files".
RemovalOutcome OnRemoveAllFiles(CListview& view);

// Registers the Remove commands on the list view: "Selected Files" (32780), "According to Size"
// (32781), "According toType" (32782), "According to Location" (32783), "According toTime"
// (32784), "Combination " (32787), "All Files" (32790), "According to Attributes" (32795),
// "According to Contents" (32819) and "According to Abilities / Functionality" (32821).
void RegisterRemoveCommands(ListviewCommandTable& table);

} // namespace filecontents
