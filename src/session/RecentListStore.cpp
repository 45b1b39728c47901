/*
 * Carries the recent-database list between a vector and numbered registry values without
 * decrypting it, with both functions pairing place i with the value numbered i + 1, so that a list
 * reads back in the order it was written.
 */
#include "session/RecentListStore.h"

#include "platform/Registry.h"

namespace session {

namespace {

std::string ValueName(size_t index) {
    return "File" + std::to_string(index + 1);
}

} // namespace

std::vector<std::string> ReadStoredRecentEntries(const platform::Registry& registry, size_t count) {
    std::vector<std::string> stored(count);
    platform::RegKey key;
    if (count == 0 || registry.openKey(platform::RegRoot::CurrentUser, kRecentListKey,
                                       platform::RegAccess::Read, key) != platform::reg::kSuccess)
        return stored;
    for (size_t i = 0; i < count; ++i) {
        platform::RegValueData value;
        // The data can carry the closing NUL that the writer adds, so it is cut at the first one;
        // without a NUL, find gives npos and the whole text stays.
        if (key.queryValue(ValueName(i), value) == platform::reg::kSuccess)
            stored[i] = value.data.substr(0, value.data.find('\0'));
    }
    return stored;
}

bool WriteStoredRecentEntries(const platform::Registry& registry,
                              const std::vector<std::string>& stored) {
    platform::RegKey key;
    if (registry.createKey(platform::RegRoot::CurrentUser, kRecentListKey, key) !=
        platform::reg::kSuccess)
        return false;
    bool written = true;
    for (size_t i = 0; i < stored.size(); ++i) {
        std::string text = stored[i];
        text.push_back('\0');
        // A failed value makes the result false for good, but the loop goes on and still writes
        // the rest.
        written &= key.setValue(ValueName(i), platform::reg::kSz, text) == platform::reg::kSuccess;
    }
    return written;
}

} // namespace session
