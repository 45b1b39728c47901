#pragma once

#include <string>
#include <string_view>
#include <vector>

// The assignments of a systemd unit file, as its own parser reads them: "[Section]" headers,
// "Key=Value" lines with blanks trimmed around both, lines starting with '#' or ';' ignored, and a
// line ending in a backslash continued on the next (the backslash becomes one blank, comment lines
// in between are skipped). Nothing is expanded: values stay as written.
namespace platform {

struct UnitAssignment {
    std::string section;
    std::string key;
    std::string value;
};

std::vector<UnitAssignment> ParseUnitFile(std::string_view text);

// Appends the assignments of each text in turn: a fragment and then its drop-ins.
void ParseUnitFileInto(std::string_view text, std::vector<UnitAssignment>& assignments);

} // namespace platform
