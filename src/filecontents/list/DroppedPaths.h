#pragma once

#include <string>
#include <vector>

class QMimeData;

namespace filecontents {

// The paths of the local files in dropped or pasted data (its URI list), as the file system spells
// them; other addresses are left out.
std::vector<std::string> LocalPathsOf(const QMimeData& data);

} // namespace filecontents
