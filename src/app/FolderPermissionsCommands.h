#pragma once

#include "ui/ViewCommandTable.h"

class CListview;
class CMainFrame;

// The install folder's permissions as the frame offers them: the start-up check, the permissions
// window with its recording, and the two commands of the Permissions menu.
namespace folderpermissions {

// The start-up check: 0 when no comparison could be made and the caller is to offer recording
// (OfferFolderPermissions), 1 when the check is over (the change window shown when needed, or a
// message).
int CheckFolderPermissions(CMainFrame& frame);
// Shows the permissions window; OK records what it last read.
void OfferFolderPermissions(CMainFrame& frame);

// "Darirudizi Folder Permissions": the volume test, then the permissions window.
void OnFolderPermissions(CMainFrame& frame);
// "Check Darirudizi Folder Permissions": the folder beside its record, changed or not.
void OnCheckFolderPermissions(CMainFrame& frame);

// Puts the permissions command on the list view and the check command on the frame.
void RegisterFolderPermissionsCommands(CMainFrame& frame,
                                       ViewCommandTable<CListview>& listviewCommands);

} // namespace folderpermissions
