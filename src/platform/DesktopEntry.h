#pragma once

#include <string>
#include <string_view>

// Texts written into desktop entry files (".desktop", ".directory"), escaped so that no path can
// end its line, add a key of its own or change what an Exec line runs.
namespace platform {

// A value of type string: backslash, LF, CR and TAB written as "\\", "\n", "\r" and "\t".
std::string EscapeDesktopEntryString(std::string_view text);

// One argument of an Exec value, quoted (with "\" before '"', '`', '$' and '\', "%%" for '%') and
// then escaped as a string value, ready to be written after "Exec=".
std::string QuoteDesktopExecArgument(std::string_view argument);

} // namespace platform
