#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The lines one scheduled pass adds to the scheduled-checking log, built in memory. The same text
// is the mail body, so a mail holds exactly the entry of the pass that sent it.
namespace schedule {

// How the database line of an entry ends.
enum class DatabaseLineEnding {
    Checked,       // the kind's lines and totals follow
    DoesNotExist,  // no file at the path
    SealFailed,    // the stored file no longer matches its seal
    NoIndexRecord, // nothing to check it against
    NotChecked,    // the reason follows on the next lines
};

// The e-mail lines of an entry, and whether a mail goes. NotSentSessionEnded: a mail was due, but
// the session ended during the pass, so none goes.
enum class EmailPart {
    TurnedOff,
    OnlyForModifications,
    PlaintextSent,
    AttachmentSent,
    NotSentSessionEnded
};

EmailPart DecideEmail(bool notification, bool onlyOnChange, bool encrypted, int64_t changeCount);
inline bool MailGoes(EmailPart part) {
    return part == EmailPart::PlaintextSent || part == EmailPart::AttachmentSent;
}

// Entries are separated by one empty line: each begins with one and ends with the rule.
class ScheduledLogEntry {
public:
    // The empty line, the time stamp, the database line (the path escaped) and an empty line.
    ScheduledLogEntry(std::string_view databasePath, DatabaseLineEnding ending,
                      std::string_view timeStamp);
    // A block of lines held apart from the entry until it is added to it (addBlock).
    ScheduledLogEntry() = default;

    // One line of the kind's; it ends CR LF here.
    void addLine(std::string_view line);
    // "Couldn't check " + path (escaped), then "Reason: " + cause.
    void addCouldntCheck(std::string_view path, std::string_view cause);
    void addCancelMark();
    // An empty line, the kind's totals and an empty line.
    void addTotals(const std::vector<std::string>& totals);
    void addBlock(const ScheduledLogEntry& block) { text_ += block.text_; }
    // The e-mail lines, an empty line and the rule. Nothing is added after it.
    void close(EmailPart email);

    const std::string& text() const { return text_; }

private:
    std::string text_;
};

} // namespace schedule
