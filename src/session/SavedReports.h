#pragma once

#include "session/DatabaseKind.h"

#include <optional>
#include <string>
#include <vector>

// Keeping a check's reports beyond the run: Save copies the current reports to a name the user
// chose, each with its kind's letter appended, and View Saved Report shows such a copy again in
// the report view of its kind. A copy is the encrypted report as it stands, so it opens with the
// password in force when it was saved.
namespace session {

// The kinds whose current reports Save copies, in the order it copies them.
std::vector<Kind> SaveReportOrder();

// Copies each current report in the install folder that exists to chosenPath followed by its
// kind's letter. A copy replaces whatever stands at that name as one step (a symlink there is
// replaced, never written through) and a copy that fails leaves that name as it was; the other
// kinds are still copied. Gives one message naming every copy that failed, empty when none did.
std::string SaveCurrentReports(const std::string& installFolder, const std::string& chosenPath);

// Why the saved report at path cannot be shown while the mode of kind `mode` is current: the
// last letter of its name is not that kind's (the path then the kind's own words), or it is not a
// regular file. None when the report view may read it.
std::optional<std::string> SavedReportRefusal(Kind mode, const std::string& path);

} // namespace session
