#pragma once

#include "filecontents/select/AddCriteria.h"
#include "filecontents/select/Criterion.h"
#include "platform/FileTime.h"

#include <cstdint>
#include <string_view>

// The tests that decide from a file's facts alone: size, time, extension, attributes and location.
namespace filecontents {

// The whole size against the dialog's bounds, taken as unsigned 32-bit numbers; every comparison
// is strict, and "Between" needs first < size < second.
bool SizeMatches(uint64_t size, SizeTest test, uint32_t first, uint32_t second);

// The file's moment, as local calendar fields to the second, against the chosen moments. A time
// that is unknown (0) or cannot be converted matches nothing.
bool TimeMatches(platform::FileTime time, TimeTest test, const LocalMoment& first,
                 const LocalMoment& second);

// The text after the last "." of a file name; empty when the name has no "." after its first
// character.
std::string_view ExtensionOf(std::string_view name);
// "*", or the extension as it stands, in capitals or in small letters (ASCII only).
bool ExtensionMatches(std::string_view name, std::string_view typed);

// Whether path is the location itself or lies below it as a folder ("*": everywhere); case
// counts, a final "/" of the location makes no difference, and a relative location holds nothing.
// "/srv/data" never holds "/srv/database".
bool InLocation(std::string_view path, std::string_view location);

// The criteria of the size, time and type commands, from what their dialogs chose.
CandidateTest SizeTestOf(const AddCriteria& criteria);
CandidateTest TimeTestOf(const AddCriteria& criteria);
CandidateTest ExtensionTestOf(const AddCriteria& criteria);
// The attribute criterion: FileMatchesAttributes on the candidate's attribute word.
CandidateTest AttributeTestOf(const AddCriteria& criteria);

} // namespace filecontents
