#pragma once

#include "crypto/FileKey.h"
#include "schedule/LogMailer.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace session {
class Settings;
}

namespace schedule {

// The program mail goes through: $DARIRUDIZI_SENDMAIL when set, else /usr/sbin/sendmail.
std::string SendmailProgram();

struct MailTiming {
    // One minute of the time-out setting; tests shorten it.
    std::chrono::milliseconds minute = std::chrono::minutes(1);
    // How long closing waits for sends still running before it kills them.
    std::chrono::milliseconds closingGrace = std::chrono::seconds(3);
};

// Mails log entries through the local sendmail: `sendmail -i -- RECIPIENT`, run without a shell,
// the message on its standard input. The message is built on the caller's thread; a thread of its
// own runs sendmail and owns its copy, so the caller never waits. A send that fails (a recipient
// that is no plain address, no sendmail, a non-zero exit, the time-out) is reported as one log
// line naming the recipient and the cause.
class SendmailMailer final : public LogMailer {
public:
    // Receives the line of a failed send: on the sending thread, or on the caller's when the
    // recipient is refused before any send. A window posts it on to its own thread.
    using FailureLog = std::function<void(std::string line)>;

    // key encrypts the attachment form, under the log vector; it is read at each mail, so it may
    // be set after the mailer is made.
    SendmailMailer(session::Settings& settings, const crypto::FileKey& key, FailureLog failureLog,
                   MailTiming timing = {});
    ~SendmailMailer() override;
    SendmailMailer(const SendmailMailer&) = delete;
    SendmailMailer& operator=(const SendmailMailer&) = delete;

    void mail(std::string entry, MailForm form) override;

    // Waits up to the closing grace for the sends still running (a failure meanwhile is still
    // logged), then kills the sendmail of those left and ends them. Nothing is logged or sent from
    // here on.
    void close();

private:
    struct Sender;

    void joinFinished();

    session::Settings& settings_;
    const crypto::FileKey& key_;
    FailureLog failureLog_;
    MailTiming timing_;
    std::mutex mutex_;
    std::condition_variable senderDone_;
    std::list<std::unique_ptr<Sender>> senders_;
    bool closed_ = false;
};

} // namespace schedule
