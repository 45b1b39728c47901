#pragma once

#include "dirstructure/DirectoryKindEntries.h"

class KindHost;

namespace dirstructure {

// Fills the directory-structure kind's create step: the creation runs in a CDirscreate window
// owned by the main window, on the drives and the trash of machine (the machine's own, or a test's
// fixture). Changes only that step of the kind's row.
void RegisterDirectoryCreation(KindHost& frame, DirectoryMachine machine = {});

} // namespace dirstructure
