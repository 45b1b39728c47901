#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Registry;
}

// The stored form of the recent-database list: the values "File1" onwards of the key below under
// HKEY_CURRENT_USER, each the encrypted string of one entry (crypto::EncryptString).
namespace session {

inline constexpr std::string_view kRecentListKey =
    "Software\\Darirudizi\\Darirudizi\\Recent File List";

// The stored texts of the first `count` entries as they are in the store (an absent value reads
// as an empty text).
std::vector<std::string> ReadStoredRecentEntries(const platform::Registry& registry, size_t count);
// Writes the stored texts as "File1" onwards; false when the store could not be written.
bool WriteStoredRecentEntries(const platform::Registry& registry,
                              const std::vector<std::string>& stored);

} // namespace session
