#include "ui/FailureText.h"

namespace ui {

std::string CouldntText(std::string_view verb, std::string_view path) {
    std::string text = "Couldn't ";
    text += verb;
    text += ' ';
    text += path;
    return text;
}

std::string ReasonText(std::string_view cause) {
    return "Reason: " + std::string(cause);
}

std::string ReasonText(std::string_view cause, std::string_view path) {
    return ReasonText(cause) + " (" + std::string(path) + ")";
}

std::string CouldntText(std::string_view verb, std::string_view path, std::string_view cause) {
    return CouldntText(verb, path) + "\n" + ReasonText(cause);
}

} // namespace ui
