#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The messages a scheduled check's log entry is mailed in, whole (headers and body) as sendmail
// reads them: lines end LF, and sendmail adds the sender, the date and the message id.
namespace schedule {

inline constexpr std::string_view kMailSubject = "Darirudizi Checking Log";
inline constexpr std::string_view kMailAttachedNote = "Darirudizi Checking Log Attached.";
inline constexpr std::string_view kMailAttachmentName = "Darirudizi Checking Log";
// The largest entry sent as the message's text; a larger one is replaced by the notice below.
inline constexpr size_t kMailTextLimit = 999'998;
inline constexpr std::string_view kMailTooLargeNotice =
    "The log file is larger than 1MB - It is recommended that you check the master log.\n\n"
    "If you need to send log files larger than 1MB change the configuration so the log file is "
    "sent as an encrypted attachment.";

// The entry as the text of the message, its escaped names shown as a person reads them
// (platform::ShownRecordText), or the notice, for an entry over the limit. The recipient must
// have passed IsValidMailRecipient: it is written into the To header as it is.
std::string TextMailMessage(std::string_view recipient, std::string_view entry);

// A note and the attachment, base64 encoded, as a file named "Darirudizi Checking Log".
std::string AttachmentMailMessage(std::string_view recipient, std::string_view attachment);

} // namespace schedule
