#include "support/MemorySettings.h"

namespace testsupport {

const std::string* MemorySettings::stored(session::Setting setting) const {
    const auto found = stored_.find(setting);
    return found == stored_.end() ? nullptr : &found->second;
}

std::optional<std::string> MemorySettings::fetch(session::Setting setting) {
    if (const std::string* text = stored(setting))
        return *text;
    ++failedReads_;
    return std::nullopt;
}

bool MemorySettings::store(session::Setting setting, std::string_view text) {
    // The registry keeps a text up to its first NUL, as a C string would.
    stored_[setting] = std::string(text.substr(0, text.find('\0')));
    return true;
}

} // namespace testsupport
