#pragma once

#include "filecontents/select/AddCriteria.h"
#include "filecontents/select/Criterion.h"

// The criterion of "Combination": every group of the dialog at once, each with its pass-all value
// ("*" for the extension and the text, "any" for the attributes, no box for the abilities); size
// and time always compare.
namespace filecontents {

// The groups that decide from facts (cookie index, core system alone, time, size, extension,
// attributes) run first; only files that pass them all are read, for the text first and then for
// the communication names.
Criterion CombinationCriterion(const AddCriteria& criteria);

} // namespace filecontents
