#pragma once

#include <string>

// Hands a scheduled check's log entry to the mail. The pass that wrote the entry decides whether
// to mail it and in which form; the mailer reads the recipient and its time-out from the settings
// at the time of the send and never makes the caller wait.
namespace schedule {

enum class MailForm {
    Text,                // the entry is the message's text
    EncryptedAttachment, // the entry goes encrypted in an attachment of the message
};

class LogMailer {
public:
    virtual ~LogMailer() = default;
    // Takes the entry over and returns at once; a send that fails is logged by the mailer.
    virtual void mail(std::string entry, MailForm form) = 0;
};

} // namespace schedule
