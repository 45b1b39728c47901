/*
 * Builds each message by plain concatenation, the longer Couldn't and Reason shapes from the
 * shorter ones, so a change to a short shape shows in those built on it. Arguments go in as they
 * come, without quoting or a check for being empty.
 */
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

// A cause "FileNotFound." with the path "/etc/hosts" gives "Reason: FileNotFound. (/etc/hosts)".
std::string ReasonText(std::string_view cause, std::string_view path) {
    return ReasonText(cause) + " (" + std::string(path) + ")";
}

std::string CouldntText(std::string_view verb, std::string_view path, std::string_view cause) {
    return CouldntText(verb, path) + "\n" + ReasonText(cause);
}

// The full stop after the path is added here; the one that ends the line must come with the cause.
std::string CouldntLine(std::string_view verb, std::string_view path, std::string_view cause) {
    return CouldntText(verb, path) + ". " + ReasonText(cause);
}

std::string DamagedFileText(std::string_view path) {
    return "The file " + std::string(path) +
           " is damaged: it does not read as Darirudizi wrote it.";
}

std::string NameTakenText(std::string_view path) {
    return "The name " + std::string(path) +
           " is taken by a file that Darirudizi did not make, so the database can't be created. "
           "That file is left as it is.";
}

// The consequence must come without its full stop, which is added here.
std::string UnsafeFolderText(std::string_view consequence) {
    return "The folder is a symlink, belongs to another user or others may write in it, so " +
           std::string(consequence) + ".";
}

std::string CompletedAtNextStartText(std::string_view change) {
    return std::string(change) +
           " could not be completed now; Darirudizi will complete it when it next starts.";
}

} // namespace ui
