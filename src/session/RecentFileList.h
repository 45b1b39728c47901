#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace session {

class Settings;

// The recently opened databases, most recent first, as plain paths. A list of length 0 is no list:
// nothing is added, removed or shown. An empty entry ends what the menu shows.
class RecentFileList {
public:
    static constexpr size_t kMaxLength = 10;
    static constexpr size_t kLengthAfterReset = 10;

    explicit RecentFileList(size_t length = 0) : entries_(length) {}

    bool exists() const { return !entries_.empty(); }
    size_t length() const { return entries_.size(); }
    const std::vector<std::string>& entries() const { return entries_; }
    const std::string& entry(size_t index) const { return entries_.at(index); }
    void setEntry(size_t index, std::string path) { entries_.at(index) = std::move(path); }

    // The non-empty entries in order, up to the first empty one: what the menu lists.
    std::vector<std::string> shown() const;

    // Puts path at the top; an entry already there moves up instead of appearing twice, and the
    // last entry falls off a full list.
    void add(const std::string& path);
    // Removes the first entry equal to path (compared exactly); the later ones move up and the
    // last place becomes empty. A path not in the list changes nothing.
    void remove(const std::string& path);
    // A new length: the first entries survive, new places are empty.
    void resize(size_t length) { entries_.resize(length); }
    // Ten empty entries, whatever the configured length (after a forgotten-password reset).
    void reset() { entries_.assign(kLengthAfterReset, std::string()); }

private:
    std::vector<std::string> entries_;
};

// The list length: the configured length (0 to 10) when the list is on (exactly 1), else 0. Values
// that could not be read count as out of range.
size_t RecentListLength(session::Settings& settings);

} // namespace session
