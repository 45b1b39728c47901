#pragma once

#include "ui/ViewCommandTable.h"

class CListview;

// The command table of the file-contents list view. The frame owns it; the subsystems that act on
// the open database register their commands into it at start-up.
using ListviewCommandTable = ViewCommandTable<CListview>;

namespace database {

// The list view's own commands (colours, grid, pages, close) and those of the open database that
// live in this folder (single file, paste, details, print).
void RegisterListviewCommands(ListviewCommandTable& table);

} // namespace database
