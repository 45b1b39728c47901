/*
 * Puts a shell script in sendmail's place and checks what the mailer hands to it and which failure
 * lines it logs. A FakeSendmail points DARIRUDIZI_SENDMAIL at its script, then a MailerRig mails
 * an entry and closes the mailer. Recorded arguments, message and failures are read after close(),
 * because mail() returns while the send is still running and the results are complete only then.
 * The address rule is also tested by itself, with no mailer.
 */
#include "MailParts.h"
#include "crypto/EncryptedFile.h"
#include "schedule/MailMessage.h"
#include "schedule/SendmailMailer.h"
#include "store/MailRecipient.h"
#include "support/FixtureTree.h"
#include "support/MemorySettings.h"
#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>

using namespace schedule;
using namespace std::chrono_literals;
using namespace std::string_literals;
using session::Setting;

namespace {

const crypto::FileKey kKey = crypto::DeriveFileKey("mail test password");

// A sendmail stand-in that records its arguments (each ended by a NUL byte) and its input in its
// folder ($d in the body that follows), then runs the rest of its body.
class FakeSendmail {
public:
    explicit FakeSendmail(std::string_view then = "exit 0")
        : env_("DARIRUDIZI_SENDMAIL", program()) {
        // The extra body comes after cat, which ends only when the mailer closes the script's
        // input. So a body such as "exit 67" runs with argv and message already written.
        testsupport::WriteShellScript(
            program(), "d=$(dirname \"$0\")\n"
                       "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$d/argv\"\n"
                       "cat > \"$d/message\"\n" +
                           std::string(then));
    }
    std::string program() const { return dir_.file("sendmail"); }
    std::string file(const std::string& name) const { return dir_.file(name); }
    // The script's first redirection creates argv even when there are no arguments, so the file's
    // existence marks a start.
    bool started() const { return std::filesystem::exists(file("argv")); }
    std::string argv() const { return testsupport::ReadFile(file("argv")); }
    std::string message() const { return testsupport::ReadFile(file("message")); }

private:
    // Must stay above env_: members are built in declaration order, and env_ is initialised from
    // program(), which reads dir_.
    testsupport::TempDir dir_;
    testsupport::ScopedEnv env_;
};

// The mailer with its settings and the failure lines it logged.
struct MailerRig {
    // The first MailTiming value is the length of one time-out minute, the second the grace a
    // running send gets at closing. Tests shorten one of them to make a stuck script end quickly.
    explicit MailerRig(std::string recipient = "root@localhost", std::string minutes = "1",
                       MailTiming timing = MailTiming{60s, 60s})
        : settings{{Setting::EmailRecipient, std::move(recipient)},
                   {Setting::EmailTimeoutMinutes, std::move(minutes)}},
          mailer(
              settings, kKey,
              [this](std::string line) {
                  // Guards the list in case lines are logged from another thread. Tests read
                  // failures without the lock, which is sound only after close().
                  const std::lock_guard lock(mutex);
                  failures.push_back(std::move(line));
              },
              timing) {}

    // Mails the entry and waits for the send to end.
    void send(std::string entry, MailForm form) {
        // A rig is good for one send, since a closed mailer sends nothing more; loops over cases
        // therefore build a new rig each time.
        mailer.mail(std::move(entry), form);
        mailer.close();
    }

    testsupport::MemorySettings settings;
    std::mutex mutex;
    std::vector<std::string> failures;
    // Kept last so that it is destroyed first: its callback uses mutex and failures, which must
    // outlive it.
    SendmailMailer mailer;
};

} // namespace

TEST(SendmailMailer, TextMailRunsSendmailWithTheAddressAfterTheOptions) {
    FakeSendmail sendmail;
    MailerRig rig("admin.ops+alerts@example.org");
    const std::string entry = testsupport::SampleLogEntry("/srv/db/Databases/one");
    rig.send(entry, MailForm::Text);

    // The s suffix keeps the NUL bytes; as a plain C string the expected text would stop after
    // "-i". The "--" ends the options, so what follows can only be read as an address.
    EXPECT_EQ(sendmail.argv(), "-i\0--\0admin.ops+alerts@example.org\0"s);
    const std::string message = sendmail.message();
    EXPECT_EQ(testsupport::MailHeader(message, "To"), "admin.ops+alerts@example.org");
    EXPECT_EQ(testsupport::MailHeader(message, "Subject"), "Darirudizi Checking Log");
    EXPECT_EQ(testsupport::MailBody(message), entry);
    EXPECT_TRUE(rig.failures.empty());
}

TEST(SendmailMailer, TextBodyGoesWholeUpTo999998BytesElseTheNotice) {
    FakeSendmail sendmail;
    for (const size_t size : {kMailTextLimit, kMailTextLimit + 1}) {
        SCOPED_TRACE(size);
        MailerRig rig;
        // Bytes of every value but "%", so nothing in it reads as an escape.
        std::string entry = testsupport::RandomBytes(size, size);
        std::replace(entry.begin(), entry.end(), '%', '#');
        rig.send(entry, MailForm::Text);
        // The number is written out instead of using kMailTextLimit, so a changed constant fails
        // the test. 999,998 bytes arrive whole, 999,999 are replaced by the notice.
        EXPECT_EQ(testsupport::MailBody(sendmail.message()),
                  size == 999'998 ? entry : std::string(kMailTooLargeNotice));
    }
}

// The text shows each name as it is on the disk: its escapes decoded, a control character drawn
// as its picture so that no name starts a line of its own. The lines of the entry stay as they are.
TEST(SendmailMailer, TextShowsEscapedNamesDecodedOnTheirOwnLines) {
    FakeSendmail sendmail;
    MailerRig rig;
    rig.send("File added: /srv/one 100%25.txt\r\n"
             "File name: /srv/a%0D%0ADatabase: forged%7F.txt has been changed! \r\n"
             "Reason: 100%zz%4\r\n",
             MailForm::Text);
    // %25 becomes a plain %, while %0D, %0A and %7F become the pictures U+240D, U+240A and U+2421.
    // %zz and the cut-off %4 are not escapes and stay as written, as do the real line ends.
    EXPECT_EQ(std::string(testsupport::MailBody(sendmail.message())),
              "File added: /srv/one 100%.txt\r\n"
              "File name: /srv/a\u240D\u240ADatabase: forged\u2421.txt has been changed! \r\n"
              "Reason: 100%zz%4\r\n");
}

TEST(SendmailMailer, AttachmentDecodesAndDecryptsToTheEntry) {
    FakeSendmail sendmail;
    MailerRig rig;
    const std::string entry =
        testsupport::SampleLogEntry("/srv/db/Databases/two") + std::string(5000, 'z');
    rig.send(entry, MailForm::EncryptedAttachment);

    EXPECT_EQ(sendmail.argv(), "-i\0--\0root@localhost\0"s);
    const std::string message = sendmail.message();
    EXPECT_EQ(testsupport::MailHeader(message, "Subject"), "Darirudizi Checking Log");
    // Searching backwards from position 0 can match only at the start, so this is a "begins with"
    // test.
    EXPECT_EQ(testsupport::MailHeader(message, "Content-Type").rfind("multipart/mixed;", 0), 0u);
    EXPECT_NE(message.find("\n\nDarirudizi Checking Log Attached.\n"), std::string::npos);
    EXPECT_NE(message.find("Content-Type: application/octet-stream; name=\"Darirudizi Checking "
                           "Log\"\n"),
              std::string::npos);
    // No plain text of the entry travels.
    EXPECT_EQ(message.find("Database: "), std::string::npos);
    const std::string cipher = testsupport::MailAttachment(message);
    // The cipher text must be whole 16-byte blocks before it can be decrypted with the key the rig
    // gave the mailer.
    EXPECT_EQ(cipher.size() % 16, 0u);
    EXPECT_EQ(crypto::DecryptBytes(cipher, kKey, crypto::LogIv()), entry);
}

TEST(SendmailMailer, BadRecipientsNeverStartSendmailAndAreLogged) {
    FakeSendmail sendmail;
    const std::string invalid = ". Reason: Not a valid e-mail address.";
    // A line feed in a refused address is logged as %0A, so it cannot start a log line of its own.
    // An empty address is shown as "(none)" and has its own reason.
    const std::pair<std::string, std::string> cases[] = {
        {"a@b", "a@b" + invalid},
        {"-x@y.z", "-x@y.z" + invalid},
        {"a@b.c\nBcc: x", "a@b.c%0ABcc: x" + invalid},
        {"a, b@c.d", "a, b@c.d" + invalid},
        {"", "(none). Reason: No e-mail address is set."},
    };
    for (const auto& [recipient, logged] : cases) {
        SCOPED_TRACE(recipient);
        MailerRig rig(recipient);
        rig.send(testsupport::SampleLogEntry("/db"), MailForm::Text);
        // All cases share one script folder, so a start in any earlier case would show here too.
        EXPECT_FALSE(sendmail.started());
        EXPECT_EQ(rig.failures, std::vector<std::string>{"Couldn't mail the log to " + logged});
    }
}

TEST(MailRecipient, OnePlainAddressOnly) {
    // The domain is 63 + 1 + 63 + 1 + 57 + 4 = 189 characters; with 64 before the @ that makes
    // 254. The refused case adds one x, giving 65 before the @ and 255 in all.
    const std::string longLocal(64, 'l');
    const std::string longDomain = std::string(63, 'd') + "." + std::string(63, 'e') + "." +
                                   std::string(57, 'f') + ".org"; // 189 characters
    // A domain without a dot passes as localhost, in mixed letter case too, but "a@b" is refused.
    // Dots may not lead, trail or double on either side of the @.
    const std::pair<std::string, bool> cases[] = {
        {"root@localhost", true},
        {"Root@LocalHost", true},
        {"first.last+tag@mail.example.org", true},
        {"o'brien!x#y@a-b.c1", true},
        {longLocal + "@" + longDomain, true}, // 254 characters
        {longLocal + "x@" + longDomain, false},
        {"a@b", false},
        {"-x@y.z", false},
        {"a@b.c\nBcc: x", false},
        {"a, b@c.d", false},
        {"a b@c.d", false},
        {"<a@b.c>", false},
        {"a@b.c>", false},
        {"a\t@b.c", false},
        {"a@@b.c", false},
        {"a@b@c.d", false},
        {"ab.cd", false},
        {"@b.c", false},
        {"a@", false},
        {".a@b.c", false},
        {"a..b@c.d", false},
        {"a.@b.c", false},
        {"a@b..c", false},
        {"a@.b.c", false},
        {"a@b.c.", false},
        {"a@-b.c", false},
        {"a@b-.c", false},
        {"\"a b\"@c.d", false},
        {"a(comment)@b.c", false},
        {"a@[127.0.0.1]", false},
        {"a@b.c\x7F", false},
        {"a@b.c;d@e.f", false},
    };
    for (const auto& [address, valid] : cases) {
        SCOPED_TRACE(address);
        EXPECT_EQ(store::IsValidMailRecipient(address), valid);
    }
}

TEST(SendmailMailer, FailedSendsAreLoggedWithTheirCause) {
    struct Case {
        const char* then;
        // Points the mailer at a path in a folder that does not exist, so the start itself fails
        // and the script never runs.
        bool missing;
        const char* cause; // after the program's path
        // Real length of one time-out minute. With 300ms and a setting of 1 the script is stopped
        // after 0.3 s, yet the logged text still says 1 minute.
        std::chrono::milliseconds minute = 60s;
        const char* minutes = "1"; // the time-out setting
    };
    const Case cases[] = {
        {"echo 'No such user here' >&2; exit 67", false,
         " ended with exit status 67 (No such user here)."},
        // Killed at the time-out, with a minute shortened to 300 ms; a time-out setting outside
        // 1..30 or no number is one minute.
        {"sleep 600", false, " did not finish within 1 minute and was stopped.", 300ms},
        {"sleep 600", false, " did not finish within 1 minute and was stopped.", 300ms, "0"},
        {"sleep 600", false, " did not finish within 1 minute and was stopped.", 300ms, "31"},
        {"sleep 600", false, " did not finish within 1 minute and was stopped.", 300ms, "x"},
        {"exit 0", true, " could not be started (No such file or directory)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.then) + " with a time-out of " + c.minutes);
        FakeSendmail sendmail(c.then);
        const std::string program = c.missing ? sendmail.file("none/sendmail") : sendmail.program();
        // Overrides the value sendmail has just set, and must come before the send. Being declared
        // later, it is undone before sendmail's own.
        testsupport::ScopedEnv chosen("DARIRUDIZI_SENDMAIL", program);
        MailerRig rig("root@localhost", c.minutes, MailTiming{c.minute, 60s});
        rig.send(testsupport::SampleLogEntry("/db"), MailForm::Text);
        // Comparing the whole list also proves that a failed send logs exactly one line.
        EXPECT_EQ(rig.failures, std::vector<std::string>{"Couldn't mail the log to root@localhost. "
                                                         "Reason: " +
                                                         program + c.cause});
    }
}

TEST(SendmailMailer, TheCallerNeverWaitsForSendmail) {
    // The stand-in goes on only once a file appears that the test makes after mail() returned;
    // had mail() waited for it, it would have given up and not left "released".
    FakeSendmail sendmail("i=0; while [ ! -e \"$d/go\" ] && [ $i -lt 400 ]; do sleep 0.05; "
                          "i=$((i+1)); done; [ -e \"$d/go\" ] && touch \"$d/released\"");
    MailerRig rig;
    rig.mailer.mail(testsupport::SampleLogEntry("/db"), MailForm::Text);
    // Has to come before close(), which waits for the script. The script looks for the file 400
    // times, 0.05 s apart, so it gives up after about 20 s, well within the 60 s time-out and
    // grace.
    testsupport::WriteFile(sendmail.file("go"), "");
    rig.mailer.close();
    EXPECT_TRUE(std::filesystem::exists(sendmail.file("released")));
    // Giving up would show here as well: the script's last test would fail and end it with a
    // non-zero status.
    EXPECT_TRUE(rig.failures.empty());
}

TEST(SendmailMailer, ClosingKillsASendStillRunningAfterItsGrace) {
    FakeSendmail sendmail("sleep 600");
    // 30 is the longest time-out accepted and the minutes are real ones, so only the 200 ms grace
    // can end this send.
    MailerRig rig("root@localhost", "30", MailTiming{std::chrono::minutes(1), 200ms});
    rig.mailer.mail(testsupport::SampleLogEntry("/db"), MailForm::Text);
    rig.mailer.close(); // returns after the grace, not after 30 minutes
    // A send stopped by closing is not logged as a failure, unlike one stopped by its time-out.
    EXPECT_TRUE(rig.failures.empty());
    // Once closed nothing more is sent.
    std::filesystem::remove(sendmail.file("argv"));
    // The first send's argv has been removed, so a file found below could come only from this
    // call. The second close() shows that closing again is allowed.
    rig.mailer.mail(testsupport::SampleLogEntry("/db"), MailForm::Text);
    rig.mailer.close();
    EXPECT_FALSE(sendmail.started());
}
