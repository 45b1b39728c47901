#pragma once

#include "platform/FileTime.h"
#include "platform/Walker.h"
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

// The walk of a component beside the first: walk, leaving out the working copies that the run
// may come to keep on disk of the files of the complete system at completeSystemPath as it walks
// (the file contents' add, once its copy outgrows memory), which no walk in turn would meet.
platform::WalkOptions WalkBesideTheRun(platform::WalkOptions walk,
                                       const std::string& completeSystemPath);

} // namespace frames
