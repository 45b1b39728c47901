#include "session/RecentFileList.h"

#include "platform/Numbers.h"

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
    std::rotate(entries_.begin(), found, found + 1);
    entries_.front() = path;
}

void RecentFileList::remove(const std::string& path) {
    const auto found = std::find(entries_.begin(), entries_.end(), path);
    if (found == entries_.end())
        return;
    std::move(found + 1, entries_.end(), found);
    entries_.back().clear();
}

size_t RecentListLength(const std::string& config6Text, bool config6Read,
                        const std::string& config7Text, bool config7Read) {
    if (!config6Read || !config7Read)
        return 0;
    const auto config6 = platform::ScanLeadingInteger(config6Text);
    const auto config7 = platform::ScanLeadingInteger(config7Text);
    if (!config6 || !config7 || *config7 != 1 || *config6 < 0 ||
        *config6 > static_cast<int64_t>(RecentFileList::kMaxLength))
        return 0;
    return static_cast<size_t>(*config6);
}

} // namespace session
