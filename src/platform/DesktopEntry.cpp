#include "platform/DesktopEntry.h"

namespace platform {

std::string EscapeDesktopEntryString(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case '\t':
            escaped += "\\t";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string QuoteDesktopExecArgument(std::string_view argument) {
    // The quoting applies to the value after its string escapes are undone, so it comes first.
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
        if (c == '%')
            quoted += '%'; // "%%" is a literal percent sign, not a field code
    }
    quoted += '"';
    return EscapeDesktopEntryString(quoted);
}

} // namespace platform
