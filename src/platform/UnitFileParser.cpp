/*
 * Turns the text of a unit file into a flat list of section, key and value, in file order. The
 * loop cuts the text into lines, drops comments and joins continued lines; TakeLine then reads
 * each joined line as a header, which changes the current section, or as an assignment filed under
 * it. The section starts empty for each text, so none carries over from the one before.
 */
#include "platform/UnitFileParser.h"

#include <algorithm>

namespace platform {
namespace {

constexpr std::string_view kBlanks = " \t\n\r";

std::string_view Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

// Whether a line ends in a backslash that is not itself escaped.
bool EndsInContinuation(std::string_view line) {
    // Each backslash flips the flag and any other character clears it: two at the end give false,
    // three give true.
    bool escaped = false;
    for (char c : line)
        escaped = !escaped && c == '\\';
    return escaped;
}

void TakeLine(std::string_view line, std::string& section,
              std::vector<UnitAssignment>& assignments) {
    line = Trim(line);
    if (line.empty())
        return;
    // A header that lacks its closing bracket is dropped and the section stays.
    if (line.front() == '[') {
        if (line.back() == ']')
            section = std::string(line.substr(1, line.size() - 2));
        return;
    }
    // The first '=' splits, so A=b=c gives key A and value b=c.
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return; // not an assignment: the unit's own parser ignores it too
    assignments.push_back({section, std::string(Trim(line.substr(0, equals))),
                           std::string(Trim(line.substr(equals + 1)))});
}

} // namespace

void ParseUnitFileInto(std::string_view text, std::vector<UnitAssignment>& assignments) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3); // a byte-order mark
    std::string section;
    std::string continued;
    bool continuing = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::string_view trimmed = Trim(line);
        // Tested before continuation, so a comment amid a continued line neither joins nor ends
        // it.
        if (!trimmed.empty() && (trimmed.front() == '#' || trimmed.front() == ';'))
            continue;
        // A continued line is joined as it stands, its leading blanks kept.
        const std::string_view piece = line;
        if (EndsInContinuation(piece)) {
            continued.append(piece.substr(0, piece.size() - 1));
            continued += ' ';
            continuing = true;
            continue;
        }
        if (continuing) {
            continued.append(piece);
            TakeLine(continued, section, assignments);
            continued.clear();
            continuing = false;
        } else {
            TakeLine(piece, section, assignments);
        }
    }
    // The text ended on a continued line: what was joined so far still counts.
    if (continuing)
        TakeLine(continued, section, assignments);
}

std::vector<UnitAssignment> ParseUnitFile(std::string_view text) {
    std::vector<UnitAssignment> assignments;
    ParseUnitFileInto(text, assignments);
    return assignments;
}

} // namespace platform
