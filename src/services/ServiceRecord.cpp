/*
 * Writes a service record as one line of text and tests whether a stored line has the form that
 * writer gives. Both rely on the same separator, escaping and field order, so a change to one
 * needs the same change in the other.
 */
#include "services/ServiceRecord.h"

#include "platform/RecordText.h"
#include "services/ServiceWordTables.h"

#include <algorithm>

namespace services {

std::string ServiceRecord::text() const {
    std::string line;
    const auto add = [&line](const std::string& field) {
        line += platform::EscapeRecordText(field);
        line += platform::kFieldSeparator;
    };
    for (const std::string* field : {&name, &displayName, &type, &state, &controls})
        add(*field);
    // The configuration fields go in together or not at all, so a line has 5 or 10 fields and
    // never a number between.
    if (configurationRead)
        for (const std::string* field :
             {&binaryPath, &startType, &errorControl, &account, &description})
            add(*field);
    return line;
}

bool HasServiceRecordShape(std::string_view text) {
    // A line cut off inside a field lacks its closing separator and fails here.
    if (text.empty() || text.back() != platform::kFieldSeparator)
        return false;
    const std::vector<std::string_view> fields = platform::SplitFields(text);
    if (fields.size() != 5 && fields.size() != 10)
        return false;
    // Earlier creations left the state empty where they had no word for it.
    const std::string_view state = fields[3];
    return (state.empty() || ServiceWordTables::IsStateWord(state)) &&
           std::all_of(fields.begin(), fields.end(), platform::IsEscapedRecordText);
}

} // namespace services
