/*
 * Sends each log entry by running sendmail on a separate thread and reports a failed send as one
 * log line. mail() checks the recipient and builds the message on the calling thread, then keeps a
 * Sender in senders_ while its thread runs the child, logs a failure and sets done. Threads are
 * joined by the next mail(), through joinFinished(), or by close(), which waits out the grace
 * before stopping the rest. mutex_ guards senders_, closed_ and the done flags, and is released
 * before any join and before failureLog_ is called.
 */
#include "schedule/SendmailMailer.h"

#include "crypto/EncryptedFile.h"
#include "platform/Process.h"
#include "platform/RecordText.h"
#include "schedule/LogWords.h"
#include "schedule/MailMessage.h"
#include "session/Settings.h"
#include "store/MailRecipient.h"
#include "ui/FailureText.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <thread>

namespace schedule {

namespace {

constexpr std::string_view kDefaultSendmail = "/usr/sbin/sendmail";

// Without a line break find_first_of gives npos, so the whole text is taken; output that begins
// with a line break gives an empty text.
std::string FirstLine(std::string_view text) {
    return std::string(text.substr(0, text.find_first_of("\r\n")));
}

std::string MinutesText(int64_t minutes) {
    return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}

// Why a finished send failed, or nothing when it went out.
std::optional<std::string> FailureCause(const platform::ChildResult& result,
                                        const std::string& program, int64_t minutes) {
    const std::string name = platform::EscapeRecordText(program);
    switch (result.end) {
    case platform::ChildEnd::Exited: {
        if (result.status == 0)
            return std::nullopt;
        // Status 75 with the output "No such user\nbye" gives "... ended with exit status 75 (No
        // such user)."; empty output leaves the brackets out.
        std::string cause = name + " ended with exit status " + std::to_string(result.status);
        const std::string said = FirstLine(result.output);
        if (!said.empty())
            cause += " (" + platform::EscapeRecordText(said) + ")";
        return cause + ".";
    }
    case platform::ChildEnd::Signalled:
        return name + " was ended by signal " + std::to_string(result.status) + ".";
    case platform::ChildEnd::TimedOut:
        return name + " did not finish within " + MinutesText(minutes) + " and was stopped.";
    case platform::ChildEnd::Stopped:
        return name + " was stopped as the program closed.";
    case platform::ChildEnd::NotStarted:
        // This runs on sending threads, and strerrordesc_np uses no shared buffer as strerror may.
        return name + " could not be started (" + ::strerrordesc_np(result.error) + ").";
    }
    return std::nullopt;
}

std::string FailureLine(std::string_view recipient, std::string_view cause) {
    return ui::CouldntLine(logwords::kMailFailureVerb, platform::EscapeRecordText(recipient),
                           cause);
}

} // namespace

std::string SendmailProgram() {
    // A variable that is set but empty counts as unset.
    const char* chosen = std::getenv("DARIRUDIZI_SENDMAIL");
    return chosen && *chosen ? std::string(chosen) : std::string(kDefaultSendmail);
}

// Lives on the heap because its thread keeps a reference to it; it may be destroyed only after
// that thread is joined.
struct SendmailMailer::Sender {
    platform::ChildStop stop;
    std::thread thread;
    bool done = false; // guarded by the mailer's mutex
};

SendmailMailer::SendmailMailer(session::Settings& settings, const crypto::FileKey& key,
                               FailureLog failureLog, MailTiming timing)
    : settings_(settings), key_(key), failureLog_(std::move(failureLog)), timing_(timing) {}

SendmailMailer::~SendmailMailer() {
    close();
}

void SendmailMailer::mail(std::string entry, MailForm form) {
    // Comes before the lock below, since it takes mutex_ itself and the mutex is not recursive.
    joinFinished();
    {
        const std::lock_guard lock(mutex_);
        if (closed_)
            return;
    }
    const std::string recipient = settings_.text(session::Setting::EmailRecipient);
    if (recipient.empty()) {
        failureLog_(FailureLine("(none)", "No e-mail address is set."));
        return;
    }
    if (!store::IsValidMailRecipient(recipient)) {
        // Never handed to sendmail: it could add recipients, headers or options.
        failureLog_(FailureLine(recipient, "Not a valid e-mail address."));
        return;
    }
    const int64_t minutes = settings_.number(session::Setting::EmailTimeoutMinutes);

    platform::ChildCommand command;
    command.program = SendmailProgram();
    // -i keeps a line holding a single dot from ending the message, and -- keeps the recipient
    // from being read as an option.
    command.arguments = {"-i", "--", recipient};
    command.input =
        form == MailForm::Text
            ? TextMailMessage(recipient, entry)
            : AttachmentMailMessage(recipient, crypto::EncryptBytes(entry, key_, crypto::LogIv()));
    command.timeLimit = timing_.minute * minutes;

    auto sender = std::make_unique<Sender>();
    // Refers to the Sender itself, whose address stays the same when the unique_ptr moves into the
    // list.
    Sender& running = *sender;
    sender->thread =
        std::thread([this, &running, recipient, minutes, command = std::move(command)] {
            std::optional<std::string> cause;
            // An exception leaving the thread function would end the whole program, so it becomes
            // a cause to log.
            try {
                cause = FailureCause(platform::RunChild(command, &running.stop), command.program,
                                     minutes);
            } catch (const std::exception& error) {
                cause = std::string(error.what()) + ".";
            }
            std::unique_lock lock(mutex_);
            if (cause && !closed_) {
                // The callback runs unlocked so that it does not hold up other users of the mutex;
                // done is set only afterwards, so close() counts the logging as part of the send.
                lock.unlock();
                failureLog_(FailureLine(recipient, *cause));
                lock.lock();
            }
            running.done = true;
            senderDone_.notify_all();
        });
    const std::lock_guard lock(mutex_);
    senders_.push_back(std::move(sender));
}

void SendmailMailer::close() {
    std::list<std::unique_ptr<Sender>> senders;
    {
        // With no send left the condition holds at once, so a second close() returns without
        // waiting.
        std::unique_lock lock(mutex_);
        // A send that ends within the grace still logs its failure; the ones killed after it
        // failed only because the program closed.
        senderDone_.wait_for(lock, timing_.closingGrace, [this] {
            for (const auto& sender : senders_)
                if (!sender->done)
                    return false;
            return true;
        });
        // Set under the same lock as the stop requests, so a send stopped here finds closed_ true
        // and logs nothing.
        closed_ = true;
        for (const auto& sender : senders_)
            if (!sender->done)
                sender->stop.request();
        senders.swap(senders_);
    }
    // Joined without the mutex, which each thread still needs to set done; holding it here would
    // deadlock.
    for (const auto& sender : senders)
        sender->thread.join();
}

void SendmailMailer::joinFinished() {
    std::list<std::unique_ptr<Sender>> finished;
    {
        const std::lock_guard lock(mutex_);
        for (auto it = senders_.begin(); it != senders_.end();) {
            // it++ steps on before splice moves the node, so the loop stays in senders_.
            if ((*it)->done)
                finished.splice(finished.end(), senders_, it++);
            else
                ++it;
        }
    }
    for (const auto& sender : finished)
        sender->thread.join();
}

} // namespace schedule
