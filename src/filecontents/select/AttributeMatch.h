#pragma once

#include "filecontents/select/AddCriteria.h"

#include <cstdint>

namespace filecontents {

// Whether a file's attribute word fits the attribute boxes. The word is taken whole: a file with
// an attribute that no box names (temporary, sparse, a folder or symlink bit, not-indexed outside
// compression and encryption) fits only "any". Reads nothing but its arguments, so the add (from
// the walk's facts) and the removal (from a stored code through filecontents::AttributeWordOfCode)
// share it.
bool FileMatchesAttributes(uint32_t attributeWord, const AttributeChoice& choice);

// Whether any box but "any" is ticked; with none, the test takes files without attributes.
bool TicksAnAttribute(const AttributeChoice& choice);

} // namespace filecontents
