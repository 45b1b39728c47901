#pragma once

#include "session/ConfigValues.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace session {

// The settings as engines see them: each read by its name, with its default and range applied to
// whatever is stored, and written in its stored form. Where a reader has a rule of its own, it
// names it from the rule table (see NumberRange). Implementations only fetch and store the text.
class Settings {
public:
    virtual ~Settings() = default;

    // A number setting with its default and range.
    int64_t number(Setting setting);
    // A number setting read by a reader with a default and range of its own.
    int64_t number(Setting setting, const NumberRange& range);
    // A 0/1 number setting (1 is on) or a switch; a failed read gives the default.
    bool isOn(Setting setting);
    // A text or character setting; a failed read gives an empty text ("~" for a character).
    std::string text(Setting setting);

    bool setNumber(Setting setting, int64_t value);
    bool setOn(Setting setting, bool on);
    bool setText(Setting setting, std::string_view text);

protected:
    // The stored text; nothing when it cannot be read (the implementation says so if it should).
    virtual std::optional<std::string> fetch(Setting setting) = 0;
    // False when the text could not be stored.
    virtual bool store(Setting setting, std::string_view text) = 0;
};

} // namespace session
