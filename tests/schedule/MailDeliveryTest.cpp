/*
 * Sends one log entry through the machine's real sendmail and looks for it in root's mailbox. The
 * test is skipped unless it runs as root on a system where exim delivers root's mail locally. A
 * pass writes the entry and hands it to the mailer, the mailer is closed, and the entry is read
 * back from the log file as the reference. The mailbox is then polled until some message's
 * attachment decrypts to exactly that entry, and the headers and text of that message are checked.
 */
#include "MailParts.h"
#include "crypto/EncryptedFile.h"
#include "schedule/ScheduledPass.h"
#include "schedule/SchedulingControl.h"
#include "schedule/SendmailMailer.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <unistd.h>

using namespace schedule;
using namespace std::chrono_literals;

namespace {

// Debian's exim delivers root's mail, when no alias takes it, to this mailbox.
constexpr const char* kRootMailbox = "/var/mail/mail";

// Why this machine cannot show a real delivery, or empty when it can.
std::string WhyNoDebianMailbox() {
    if (::geteuid() != 0)
        return "only root can read root's mailbox";
    std::error_code error;
    // Resolves symbolic links, so a sendmail that is a link to exim4 yields the file name exim4.
    // The error_code form reports a missing file without throwing.
    const std::filesystem::path sendmail = std::filesystem::canonical("/usr/sbin/sendmail", error);
    if (error)
        return "nothing provides /usr/sbin/sendmail";
    if (sendmail.filename() != "exim4")
        return "/usr/sbin/sendmail is " + sendmail.string() +
               ", another mail system than Debian's exim, whose mailbox for root this test reads";
    std::ifstream aliases("/etc/aliases");
    std::string line;
    // A missing aliases file makes the loop end at once, which counts as no alias for root.
    while (std::getline(aliases, line))
        if (line.rfind("root:", 0) == 0)
            return "/etc/aliases sends root's mail elsewhere (" + line + ")";
    return {};
}

// The messages of an mbox file, each without its "From " line.
std::vector<std::string> MailboxMessages(const std::string& mailbox) {
    std::error_code error;
    if (!std::filesystem::exists(mailbox, error))
        return {};
    // The added newline lets the first message, whose "From " line opens the file, match the same
    // pattern as the later ones.
    const std::string text = "\n" + testsupport::ReadFile(mailbox);
    std::vector<std::string> messages;
    for (size_t at = text.find("\nFrom "); at != std::string::npos;) {
        // For "From a\nX\n\nFrom b\nY\n" the first match is at 0, start is 8 and next is 10,
        // giving "X\n". The second round starts at 18, finds no further match, and substr clamps
        // the huge length to the end, giving "Y\n".
        const size_t start = text.find('\n', at + 1) + 1;
        const size_t next = text.find("\nFrom ", start);
        messages.push_back(text.substr(start, next - start));
        at = next;
    }
    return messages;
}

} // namespace

TEST(MailDelivery, APassEntryWithItsAttachmentReachesRootThroughTheRealSendmail) {
    const std::string reason = WhyNoDebianMailbox();
    if (!reason.empty())
        GTEST_SKIP() << reason;
    testsupport::ScopedEnv realSendmail("DARIRUDIZI_SENDMAIL", "");
    testsupport::Installation f;
    f.setConfig(session::Setting::EmailNotification, "1");
    f.setConfig(session::Setting::EmailOnlyOnChange, "0");
    f.setConfig(session::Setting::EmailLogEncrypted, "1");
    f.setConfig(session::Setting::EmailRecipient, "root@localhost");
    f.setConfig(session::Setting::EmailTimeoutMinutes, "1");
    std::mutex mutex;
    std::vector<std::string> failures;
    // The callback refers to the mutex and the failure list, so both are declared before the
    // mailer and outlive it.
    SendmailMailer mailer(
        f.settings, f.key,
        [&](std::string line) {
            const std::lock_guard lock(mutex);
            failures.push_back(std::move(line));
        },
        MailTiming{60s, 70s});
    schedule::SchedulingState scheduling;
    schedule::ScheduledPass pass({.store = f.store(),
                                  .logIv = crypto::LogIv(),
                                  .settings = f.settings,
                                  .mailer = mailer,
                                  .scheduling = scheduling});
    // The mailbox keeps every earlier run's messages; this database path is this run's alone.
    const std::string databasePath = f.databasePath("Delivered");
    pass.logKindWithoutPass(databasePath, session::Kind::DirectoryStructure);
    // Closing comes before the failures are read, because that read takes no lock and relies on no
    // callback still running.
    mailer.close();
    ASSERT_TRUE(failures.empty()) << failures.front();
    const std::string entry =
        crypto::DecryptToMemory(f.scheduleFolder + "Scheduled Checking Log File~", f.key,
                                crypto::LogIv(), {})
            .text;
    // Proves that the reference entry belongs to this run. The space after the path keeps a longer
    // path with the same beginning from matching.
    ASSERT_NE(entry.find("Database: " + databasePath + " "), std::string::npos);

    // The delivery goes on after sendmail has taken the message.
    std::string found;
    // Up to 300 rounds with a 100 ms pause give delivery about 30 seconds. The mailbox is read
    // afresh each round, as it may grow in between.
    for (int tries = 0; tries < 300 && found.empty(); ++tries) {
        for (const std::string& message : MailboxMessages(kRootMailbox)) {
            const std::string cipher = testsupport::MailAttachment(message);
            // Messages without a base64 part give an empty string, and those or lengths that are
            // not a multiple of 16 are passed over before decryption is tried.
            if (cipher.empty() || cipher.size() % 16 != 0)
                continue;
            try {
                if (crypto::DecryptBytes(cipher, f.key, crypto::LogIv()) == entry)
                    found = message;
            } catch (const std::exception&) {
                // another program's attachment
            }
        }
        if (found.empty())
            std::this_thread::sleep_for(100ms);
    }
    ASSERT_FALSE(found.empty()) << "no message for " << databasePath << " in " << kRootMailbox;
    EXPECT_EQ(testsupport::MailHeader(found, "To"), "root@localhost");
    EXPECT_EQ(testsupport::MailHeader(found, "Subject"), "Darirudizi Checking Log");
    // Only the beginning is compared, since parameters follow the semicolon.
    EXPECT_EQ(testsupport::MailHeader(found, "Content-Type").rfind("multipart/mixed;", 0), 0u);
    EXPECT_NE(testsupport::MailHeader(found, "From"), "");
    EXPECT_NE(found.find("\nDarirudizi Checking Log Attached.\n"), std::string::npos);
}
