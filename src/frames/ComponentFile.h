#pragma once

#include "platform/FileTime.h"
#include "session/DatabaseKind.h"
#include "store/StoredDatabase.h"

#include <vector>

// The files of a complete system's components, each a database of its kind beside the complete
// system's own path.
namespace frames {

// Finishes a component file written through its stored database (opened on an empty plain copy,
// or on the empty file the creation made): its new version, its record appended to the Database
// Index (the component's path, its letter, the creation time) and sealed from that version, the
// index's copy and the backup copy, with the lists beside it (companions, under the index vector)
// and their copies, in one commit. Throws platform::FileError with every stored file as it was.
store::CommitState FinishComponentFile(store::StoredDatabase& component,
                                       const session::Component& part,
                                       const crypto::DatabaseIndexAccess& index,
                                       const store::BackupCopySettings& copies,
                                       const std::vector<store::StoredDatabase*>& companions = {},
                                       platform::FileTime created = platform::FileTimeNow());

} // namespace frames
