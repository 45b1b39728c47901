#pragma once

#include "ui/ViewCommandTable.h"
#include "windows/OpenHooks.h"

class CListview;
class ShellHost;

namespace database {
struct CommandHooks;
}

// The command table of the file-contents list view. The frame owns it; the subsystems that act on
// the open database register their commands into it at start-up.
using ListviewCommandTable = ViewCommandTable<CListview>;

namespace filecontents {

// The list view's own commands (colours, grid, pages, close) and those of the open database that
// live in this folder (details, print).
void RegisterListviewCommands(ListviewCommandTable& table);

// Puts a new list view in place and lists the frame's open database; when the user declines the
// backup copy (or it cannot be used) the idle view comes back and null is returned.
CListview* ShowFileContentsList(ShellHost& frame, const OpenHooks& hooks = {});

// The digest digit of the open database, '0' where the frame knows none.
char OpenDigestDigit(CListview& view);

// The commands that would write, seal or delete the open database under the name of the file
// shown. The backup copy shown after a fall-back has no record and is read with its database's
// vector, so these refuse, each with its own text, until the database is restored from it.
enum class CopyShownRefusal { Add, Remove, Check, Delete };
// True (and the refusal shown) while the view shows the backup copy.
bool RefusedWhileCopyShown(CListview& view, CopyShownRefusal command);

// CListview::OnDeleteDatabase: deletes the open database, then closes it.
void RunDeleteOpenDatabase(CListview& view, const database::CommandHooks& hooks);
// The "Delete" command wherever it comes from: the open database while a list view is in place,
// otherwise the deletion dialog.
void RunDeleteCommand(ShellHost& frame, const database::CommandHooks& hooks);

// CListview::OnDatabaseDetails.
void RunDatabaseDetails(CListview& view);

// The print command: the print dialog (no print-to-file, no page range), then the listing.
void RunPrintListing(CListview& view);

} // namespace filecontents
