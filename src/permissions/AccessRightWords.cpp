#include "permissions/AccessRightWords.h"

#include "permissions/PermissionsRecord.h"
#include "platform/AccessRights.h"
#include "platform/RecordText.h"
#include "schedule/LogWords.h"

#include <optional>

namespace permissions {

std::vector<std::string_view> AccessRightWords(uint32_t mask) {
    mask = NormaliseAccessMask(mask);
    std::vector<std::string_view> words;
    for (const platform::AccessRight& right : platform::AccessRightNames())
        if ((mask & right.bits) == right.bits)
            words.push_back(right.word);
    return words;
}

namespace {

// A name as the log writes any outside text: the stored escapes of the entry's own format (its
// commas) undone, the control characters and '%' escaped again.
std::string LoggedName(std::string_view stored) {
    return platform::EscapeRecordText(platform::UnescapeRecordText(stored));
}

} // namespace

std::string AccessEntryLines(std::string_view entry) {
    // A sealed database holds only whole entries; anything else is shown whole as the account,
    // with no rights.
    const std::optional<platform::AccessEntryParts> parts = platform::SplitAccessEntry(entry);
    std::string lines(schedule::logwords::kAccount);
    lines += LoggedName(parts ? parts->account : entry);
    lines += "\n";
    lines += schedule::logwords::kDomain;
    if (parts)
        lines += LoggedName(parts->domain);
    lines += "\n";
    lines += schedule::logwords::kPermissionsLabel;
    lines += "\n";
    if (parts)
        for (const std::string_view word : AccessRightWords(parts->mask)) {
            lines += word;
            lines += '\n';
        }
    lines += '\n';
    return lines;
}

} // namespace permissions
