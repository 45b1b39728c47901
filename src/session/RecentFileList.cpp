/*
 * Adding and removing shift paths within a vector whose size stays fixed, with empty strings
 * marking the free places.
 */
#include "session/RecentFileList.h"

#include "session/Settings.h"

#include <algorithm>

namespace session {

std::vector<std::string> RecentFileList::shown() const {
    std::vector<std::string> result;
    for (const std::string& entry : entries_) {
        if (entry.empty())
            break;
        result.push_back(entry);
    }
    return result;
}

void RecentFileList::add(const std::string& path) {
    if (entries_.empty() || path.empty())
        return;
    auto found = std::find(entries_.begin(), entries_.end(), path);
    if (found == entries_.end())
        found = entries_.end() - 1;
    // With no match the last place is reused: adding D to A, B, C rotates C to the front, where D
    // overwrites it, giving D, A, B.
    std::rotate(entries_.begin(), found, found + 1);
    entries_.front() = path;
}

void RecentFileList::remove(const std::string& path) {
    const auto found = std::find(entries_.begin(), entries_.end(), path);
    if (found == entries_.end())
        return;
    std::move(found + 1, entries_.end(), found);
    // The move leaves this string unspecified, or still equal to path if that was the last entry.
    entries_.back().clear();
}

size_t RecentListLength(session::Settings& settings) {
    // Both are read, so each failed read is told.
    const int64_t length =
        settings.number(session::Setting::RecentListLength, session::kRecentListLengthRange);
    const bool on = settings.number(session::Setting::RecentListOn, session::AnyNumberOr(0)) == 1;
    // With length 0 the list has no places, so add returns at once.
    return on ? static_cast<size_t>(length) : 0;
}

} // namespace session
