#pragma once

#include "session/Settings.h"

#include <initializer_list>
#include <map>
#include <string>
#include <utility>

namespace testsupport {

// Settings held in memory for engine tests: the texts as they would be stored, read through the
// same defaults and ranges as the registry's. A setting never stored reads as a failed read.
class MemorySettings final : public session::Settings {
public:
    MemorySettings() = default;
    MemorySettings(std::initializer_list<std::pair<const session::Setting, std::string>> stored)
        : stored_(stored) {}

    // The stored text, as the registry would hold it.
    void put(session::Setting setting, std::string text) { stored_[setting] = std::move(text); }
    void forget(session::Setting setting) { stored_.erase(setting); }
    const std::string* stored(session::Setting setting) const;
    // Reads of a setting that was not stored, as the registry would say "Registry error." for.
    int failedReads() const { return failedReads_; }

private:
    std::optional<std::string> fetch(session::Setting setting) override;
    bool store(session::Setting setting, std::string_view text) override;

    std::map<session::Setting, std::string> stored_;
    int failedReads_ = 0;
};

} // namespace testsupport
