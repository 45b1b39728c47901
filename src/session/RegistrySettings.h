#pragma once

#include "session/Settings.h"

namespace ui {
class Prompter;
}

namespace session {

// The settings in the registry store, under their keys of the rule table: every read and write
// goes to the store, so a change takes effect at the next read, and each failed access shows
// "Registry error.".
class RegistrySettings final : public Settings {
public:
    explicit RegistrySettings(ui::Prompter& prompter) : prompter_(prompter) {}

private:
    std::optional<std::string> fetch(Setting setting) override;
    bool store(Setting setting, std::string_view text) override;

    ui::Prompter& prompter_;
};

} // namespace session
