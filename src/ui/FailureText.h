#pragma once

#include <string>
#include <string_view>

// The words of a failure as the user reads them. Every message that names what could not be done,
// or why, is built here, so the shapes stay the same wherever they are shown or logged.
namespace ui {

// "Couldn't VERB PATH", e.g. "Couldn't restore /etc/hosts".
std::string CouldntText(std::string_view verb, std::string_view path);

// "Reason: CAUSE", the cause as the file-error table words it ("FileNotFound.").
std::string ReasonText(std::string_view cause);

// "Reason: CAUSE (PATH)", for a failure whose file is not the one the message is about.
std::string ReasonText(std::string_view cause, std::string_view path);

// "Couldn't VERB PATH\nReason: CAUSE".
std::string CouldntText(std::string_view verb, std::string_view path, std::string_view cause);

// "Couldn't VERB PATH. Reason: CAUSE", the same on one line, for a log that takes one line per
// event.
std::string CouldntLine(std::string_view verb, std::string_view path, std::string_view cause);

// "The file PATH is damaged: it does not read as Darirudizi wrote it.", the one sentence that names
// a stored file which does not parse. Callers add what the user can do about it on lines of its
// own.
std::string DamagedFileText(std::string_view path);

// "The name PATH is taken by a file that Darirudizi did not make, ...", the refusal of a name of a
// new database where something else already lies, which is left as it is.
std::string NameTakenText(std::string_view path);

// "The folder is a symlink, belongs to another user or others may write in it, so
// CONSEQUENCE.", said after the refusal of a folder that someone else could have swapped or made.
std::string UnsafeFolderText(std::string_view consequence);

// "CHANGE could not be completed now; Darirudizi will complete it when it next starts.", for a
// change whose new files are written whole but could not all be put in place yet.
std::string CompletedAtNextStartText(std::string_view change);

} // namespace ui
