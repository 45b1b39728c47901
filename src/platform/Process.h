#pragma once

namespace platform {

// Process-wide set-up done first thing in main(): files we create are private (umask 077).
void SetUpProcess();

// Numbers are formatted and read the same in every locale: LC_NUMERIC is "C". Call after the
// toolkit has set the locale from the environment.
void ForceNumericCLocale();

} // namespace platform
