/*
 * Turns a setting into its rule-table name and hands the text over unchanged; defaults and ranges
 * are the base class's work.
 */
#include "session/RegistrySettings.h"

namespace session {

std::optional<std::string> RegistrySettings::fetch(Setting setting) {
    return TryReadConfigValue(RuleOf(setting).name, prompter_);
}

bool RegistrySettings::store(Setting setting, std::string_view text) {
    return WriteConfigValue(RuleOf(setting).name, text, prompter_);
}

} // namespace session
