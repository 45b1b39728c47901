#pragma once

#include <string>
#include <string_view>

// Reading back a mailed message as a mail reader would: its headers, its text and its attachment.
namespace testsupport {

// A scheduled check's log entry for the database at path, with CR LF line ends.
std::string SampleLogEntry(std::string_view databasePath);

// The value of the first header of that name in the message's header block, empty when none.
std::string MailHeader(std::string_view message, std::string_view name);
// Everything after the header block.
std::string_view MailBody(std::string_view message);
// The bytes of the base64 part, decoded; empty when there is none.
std::string MailAttachment(std::string_view message);

} // namespace testsupport
