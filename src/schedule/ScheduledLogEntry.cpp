/*
 * Builds the text of a log entry by appending lines to one string, so the order of the calls is
 * the order of the log. An entry starts with its database line, takes the findings and totals, and
 * is finished by close(), after which ScheduledPass mails and stores the text. DecideEmail() picks
 * the closing lines from the settings and the number of changes, but never NotSentSessionEnded,
 * which the caller must put in its place.
 */
#include "schedule/ScheduledLogEntry.h"

#include "platform/RecordText.h"
#include "schedule/LogWords.h"
#include "ui/FailureText.h"

namespace schedule {

using namespace logwords;

namespace {

// Checked comes through the default, so an ending added to the enum without a case here would read
// as checked.
std::string_view EndingText(DatabaseLineEnding ending) {
    switch (ending) {
    case DatabaseLineEnding::DoesNotExist:
        return kDoesNotExist;
    case DatabaseLineEnding::SealFailed:
        return kSealFailed;
    case DatabaseLineEnding::NoIndexRecord:
        return kNoIndexRecord;
    case DatabaseLineEnding::NotChecked:
        return kNotChecked;
    default:
        return kChecked;
    }
}

} // namespace

// The order of the tests matters: notification turned off wins over the rest. With onlyOnChange
// set, 0 changes gives OnlyForModifications, while 3 changes with encrypted set gives
// AttachmentSent. ScheduledPass counts a database it could not check as 1 change, so that mail
// still goes.
EmailPart DecideEmail(bool notification, bool onlyOnChange, bool encrypted, int64_t changeCount) {
    if (!notification)
        return EmailPart::TurnedOff;
    if (onlyOnChange && changeCount == 0)
        return EmailPart::OnlyForModifications;
    return encrypted ? EmailPart::AttachmentSent : EmailPart::PlaintextSent;
}

ScheduledLogEntry::ScheduledLogEntry(std::string_view databasePath, DatabaseLineEnding ending,
                                     std::string_view timeStamp) {
    addLine({});
    addLine(timeStamp);
    addLine(std::string(kDatabase) + platform::EscapeRecordText(databasePath) +
            std::string(EndingText(ending)));
    addLine({});
}

void ScheduledLogEntry::addLine(std::string_view line) {
    text_ += line;
    text_ += kLineEnd;
}

// The path is escaped here but the cause is written as given, so a caller escapes a cause that may
// hold a path.
void ScheduledLogEntry::addCouldntCheck(std::string_view path, std::string_view cause) {
    addLine(ui::CouldntText("check", platform::EscapeRecordText(path)));
    addLine(ui::ReasonText(cause));
}

void ScheduledLogEntry::addCancelMark() {
    addLine(kCancelledMidCheck);
}

// Empty totals would leave two empty lines in a row, so ScheduledPass adds a single one itself
// after a cancelled check without totals.
void ScheduledLogEntry::addTotals(const std::vector<std::string>& totals) {
    addLine({});
    for (const std::string& line : totals)
        addLine(line);
    addLine({});
}

void ScheduledLogEntry::close(EmailPart email) {
    switch (email) {
    case EmailPart::TurnedOff:
        addLine(kEmailTurnedOff);
        break;
    case EmailPart::OnlyForModifications:
        addLine(kEmailOnlyForModifications);
        break;
    case EmailPart::PlaintextSent:
        addLine(kEmailEnabled);
        addLine(kSendingPlaintext);
        break;
    case EmailPart::AttachmentSent:
        addLine(kEmailEnabled);
        addLine(kSendingAttachment);
        break;
    case EmailPart::NotSentSessionEnded:
        addLine(kEmailEnabled);
        addLine(kEmailNotSentSessionEnded);
        break;
    }
    addLine({});
    addLine(std::string(kRuleLength, kRuleCharacter));
}

} // namespace schedule
