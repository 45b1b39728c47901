/*
 * Decides whether a decrypted text has the layout of a log, one line at a time. LogLayoutCheck is
 * a state machine: take tests a line's bytes, follows strips its CRs and moves at_ from one place
 * in an entry to the next, and inside an entry IsKindLine holds the line against a table of fixed
 * wordings. Lines must come in order, since each is judged by the state the one before it left.
 * The first line that fails settles the answer for all that follow.
 */
#include "schedule/LogLayout.h"

#include "crypto/DigestAlgorithm.h"
#include "platform/AccessRights.h"
#include "platform/RecordText.h"
#include "schedule/LogWords.h"
#include "ui/FailureText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace schedule {

namespace {

namespace words = logwords;

// What stands between a line's fixed words.
enum class Field : uint8_t {
    None,      // nothing: the line is its words
    Path,      // an absolute path, escaped
    Escaped,   // a name or outside text, escaped
    Text,      // names shown decoded, their control characters drawn as pictures
    Printable, // numbers, sizes, times and table words: printable ASCII
    Digest,    // a digest in lower-case hexadecimal
    Count,     // a count, as std::to_chars writes it
};

// A line as fixed words, one field and fixed words again, where either side may be empty. The
// views point at the constants they were made from and own nothing.
struct LineShape {
    std::string_view before;
    Field field;
    std::string_view after;
};

// Every line a kind's part of an entry holds besides empty lines and the right words of a
// permissions block, with the frame's own lines that stand among them.
constexpr LineShape kKindLines[] = {
    // Any kind: an item or a database that could not be read, and Cancel.
    {words::kCouldntCheck, Field::Escaped, {}},
    {words::kReason, Field::Escaped, {}},
    {words::kCancelledMidCheck, Field::None, {}},
    // File contents.
    {words::kFileName, Field::Path, words::kHasBeenChanged},
    {words::kFileType, Field::Text, "."},
    {words::kDigestWhenAdded, Field::Digest, {}},
    {words::kDigestNow, Field::Digest, {}},
    {words::kSizeWhenAdded, Field::Printable, {}},
    {words::kSizeNow, Field::Printable, {}},
    {words::kAttributesWhenAdded, Field::Printable, {}},
    {words::kAttributesNow, Field::Printable, {}},
    {words::kCreationWhenAdded, Field::Printable, {}},
    {words::kCreationNow, Field::Printable, {}},
    {words::kModificationWhenAdded, Field::Printable, {}},
    {words::kModificationNow, Field::Printable, {}},
    {words::kAutoRestoreEnabled, Field::None, {}},
    {words::kAutoRestoreTurnedOff, Field::None, {}},
    {{}, Field::Path, words::kSuccessfullyRestored},
    {{}, Field::Path, words::kCouldNotBeRestored},
    {words::kChangedFileDeleted, Field::None, {}},
    {words::kChangedFileMoved, Field::None, {}},
    {{}, Field::Count, words::kFilesChecked},
    {{}, Field::Count, words::kFileChecked},
    {{}, Field::Count, words::kFilesUnchecked},
    {{}, Field::Count, words::kFileUnchecked},
    {{}, Field::Count, words::kFilesChanged},
    {{}, Field::Count, words::kFileChanged},
    {{}, Field::Count, words::kFilesUnchanged},
    {{}, Field::Count, words::kFileUnchanged},
    // Directory structure.
    {words::kFileAddedLine, Field::Escaped, {}},
    {words::kFileRemovedLine, Field::Escaped, {}},
    {words::kFileToRecycleLine, Field::Escaped, {}},
    {words::kDirectoryAddedLine, Field::Escaped, {}},
    {words::kDirectoryRemovedLine, Field::Escaped, {}},
    {words::kDirectoryToRecycleLine, Field::Escaped, {}},
    {words::kStreamAddedLine, Field::Escaped, {}},
    {words::kStreamRemovedLine, Field::Escaped, {}},
    {words::kFileCreatedToRecycleLine, Field::Escaped, {}},
    {words::kDirectoryCreatedToRecycleLine, Field::Escaped, {}},
    {{}, Field::Count, words::kFilesAddedTotal},
    {{}, Field::Count, words::kFilesRemovedTotal},
    {{}, Field::Count, words::kFilesToRecycleTotal},
    {{}, Field::Count, words::kFilesCreatedToRecycleTotal},
    {{}, Field::Count, words::kDirectoriesAddedTotal},
    {{}, Field::Count, words::kDirectoriesRemovedTotal},
    {{}, Field::Count, words::kDirectoriesToRecycleTotal},
    {{}, Field::Count, words::kDirectoriesCreatedToRecycleTotal},
    {{}, Field::Count, words::kStreamsAddedTotal},
    {{}, Field::Count, words::kStreamsRemovedTotal},
    // Permissions.
    {words::kPermissionsFor, Field::Escaped, words::kHaveBeenChanged},
    {words::kPreviousPermissions, Field::None, {}},
    {words::kNewPermissions, Field::None, {}},
    {words::kAccount, Field::Text, {}},
    {words::kDomain, Field::Text, {}},
    {words::kPermissionsLabel, Field::None, {}},
    {{}, Field::Count, words::kPermissionsChecked},
    {{}, Field::Count, words::kPermissionsUnchecked},
    {{}, Field::Count, words::kPermissionsChanged},
    {{}, Field::Count, words::kPermissionUnchanged},
    {{}, Field::Count, words::kPermissionsUnchanged},
    // Registry.
    {words::kChangedRegistryValue, Field::None, {}},
    {words::kRemovedRegistrySubkey, Field::None, {}},
    {words::kNewRegistrySubkey, Field::None, {}},
    {words::kRegistryKey, Field::Escaped, {}},
    {words::kRegistryType, Field::Printable, {}},
    {words::kRegistryOldType, Field::Printable, {}},
    {words::kRegistryNewType, Field::Printable, {}},
    {words::kRegistryValue, Field::Escaped, {}},
    {words::kRegistryOldValue, Field::Escaped, {}},
    {words::kRegistryNewValue, Field::Escaped, {}},
    {{}, Field::Count, words::kNewRegistrySubkeys},
    {{}, Field::Count, words::kRemovedRegistrySubkeys},
    {{}, Field::Count, words::kChangedRegistryValues},
    // Services.
    {words::kService, Field::Escaped, words::kHasBeenChanged},
    {words::kServicePreviously, Field::None, {}},
    {words::kServiceNow, Field::None, {}},
    {words::kNewServiceDetected, Field::None, {}},
    {words::kServiceRemovedLine, Field::None, {}},
    {words::kServiceNameLabel, Field::Escaped, {}},
    {words::kDisplayNameLabel, Field::Escaped, {}},
    {words::kServiceTypeLabel, Field::Escaped, {}},
    {words::kStoredStateLabel, Field::Escaped, {}},
    {words::kLiveStateLabel, Field::Escaped, {}},
    {words::kControlsAcceptedLabel, Field::Escaped, {}},
    {words::kBinaryPathLabel, Field::Escaped, {}},
    {words::kStartupTypeLabel, Field::Escaped, {}},
    {words::kErrorControlLabel, Field::Escaped, {}},
    {words::kLogonAsLabel, Field::Escaped, {}},
    {words::kDescriptionLabel, Field::Escaped, {}},
    {{}, Field::Count, words::kServicesChecked},
    {{}, Field::Count, words::kServiceChanged},
    {{}, Field::Count, words::kServicesChanged},
    {{}, Field::Count, words::kNewService},
    {{}, Field::Count, words::kNewServices},
    {{}, Field::Count, words::kRemovedService},
    {{}, Field::Count, words::kRemovedServices},
};

// The database line: kDatabase, the path and one of these.
constexpr std::string_view kDatabaseEndings[] = {words::kChecked, words::kDoesNotExist,
                                                 words::kSealFailed, words::kNoIndexRecord,
                                                 words::kNotChecked};

// Unlike std::isdigit, a plain range test depends on no locale and is defined for negative chars
// too.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// One minus at most, then 1 to 19 digits with no leading zero: "0" and "-12" pass, while "", "-"
// and "007" do not. Nineteen digits are as many as the largest signed 64-bit number has.
bool IsCount(std::string_view text) {
    if (text.starts_with('-'))
        text.remove_prefix(1);
    return !text.empty() && text.size() <= 19 && (text.size() == 1 || text.front() != '0') &&
           std::all_of(text.begin(), text.end(), IsDigit);
}

// Judges just the bytes left between a shape's fixed words. Text and Printable also pass when
// nothing is left, as none_of and all_of hold for an empty range, so a label with no value behind
// it still reads.
bool FieldReads(Field field, std::string_view text) {
    switch (field) {
    case Field::None:
        return text.empty();
    case Field::Path:
        return platform::IsEscapedAbsolutePath(text);
    case Field::Escaped:
        return platform::IsEscapedRecordText(text);
    case Field::Text:
        return std::none_of(text.begin(), text.end(), [](char ch) {
            // Bytes of a UTF-8 name from 0x80 up are negative where char is signed: 0xC3 would
            // compare as -61, below 0x20, and be refused as a control character.
            const auto c = static_cast<unsigned char>(ch);
            return c < 0x20 || c == 0x7F;
        });
    case Field::Printable:
        // No cast is needed here: a byte from 0x80 up fails the lower bound where char is signed
        // and the upper one where it is not.
        return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
    case Field::Digest:
        return crypto::IsDigestText(text);
    case Field::Count:
        return IsCount(text);
    }
    // Reached only by a value outside the enum. With no default case, a compiler can warn when a
    // new Field is left out of the switch.
    return false;
}

// Words are a few bytes long: compared in place, they cost less than a call that compares.
bool SameBytes(const char* a, std::string_view b) {
    // Reads b.size() bytes at a without a check, so the caller must know that they are there; Fits
    // tests the line's length first.
    for (size_t i = 0; i < b.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// The length test has to come first: it keeps both compares inside the line, keeps the two sets of
// words from sharing bytes and keeps the field's length from wrapping below zero. With 10 bytes
// before, 5 after and a line of 18, the field is the 3 bytes from offset 10. The field is read
// last, once the cheaper compares have passed.
bool Fits(const LineShape& shape, std::string_view line) {
    return line.size() >= shape.before.size() + shape.after.size() &&
           SameBytes(line.data(), shape.before) &&
           SameBytes(line.data() + line.size() - shape.after.size(), shape.after) &&
           FieldReads(shape.field,
                      line.substr(shape.before.size(),
                                  line.size() - shape.before.size() - shape.after.size()));
}

// Looser than IsCount, as it only finds where a count may end; a run such as "5-3" is picked up
// here and refused later by the field's own test.
bool IsCountByte(char c) {
    return IsDigit(c) || c == '-';
}

// The shapes worth trying on a line: a count's by the byte after the blank that follows the
// count (where their words differ), any other line's by its first byte, the shapes that open
// with a path last. Nearly every line then fits the first shape it is tried on.
class ShapeIndex {
public:
    // The lists hold pointers into kKindLines, which lives as long as the program. A count's
    // closing words need at least two bytes, the blank and the byte used as key, or at(1) throws
    // while the index is built.
    ShapeIndex() {
        for (const LineShape& shape : kKindLines) {
            if (!shape.before.empty())
                byFirstByte_[Key(shape.before.front())].push_back(&shape);
            else if (shape.field == Field::Count)
                countsByWord_[Key(shape.after.at(1))].push_back(&shape);
        }
        // A path shape has no fixed first byte, so it goes into all 256 lists. A second loop puts
        // it behind the shapes with opening words, wherever it stands in the table.
        for (const LineShape& shape : kKindLines)
            if (shape.before.empty() && shape.field != Field::Count)
                for (std::vector<const LineShape*>& shapes : byFirstByte_)
                    shapes.push_back(&shape);
    }

    // The line must not be empty, as front() is read at once; IsKindLine returns before that. The
    // list is only a choice of candidates, and Fits still has to compare the whole line.
    const std::vector<const LineShape*>& shapesFor(std::string_view line) const {
        // A line that begins with a digit or a minus is looked up among the counts alone, so a
        // shape whose opening words began with such a byte would not be found.
        if (!IsCountByte(line.front()))
            return byFirstByte_[Key(line.front())];
        // For "12 files" the scan stops at the blank, index 2, and the byte at index 3, 'f', picks
        // the list. For "12" there is no such byte, and the empty list makes the line fit no
        // shape.
        size_t words = 1;
        while (words < line.size() && IsCountByte(line[words]))
            ++words;
        return words + 1 < line.size() ? countsByWord_[Key(line[words + 1])] : none_;
    }

private:
    // Goes through unsigned char because a negative char turned straight into size_t would index
    // far outside the 256 lists.
    static size_t Key(char c) { return static_cast<unsigned char>(c); }

    std::array<std::vector<const LineShape*>, 256> byFirstByte_;
    std::array<std::vector<const LineShape*>, 256> countsByWord_;
    // Stays empty: it gives shapesFor something lasting to return a reference to.
    std::vector<const LineShape*> none_;
};

bool IsKindLine(std::string_view line) {
    // Built on the first call and only read after that. The language makes this initialisation
    // happen once even when several threads arrive together, as they can when LogDocument checks
    // its parts in parallel.
    static const ShapeIndex index;
    if (line.empty())
        return true;
    for (const LineShape* shape : index.shapesFor(line))
        if (Fits(*shape, line))
            return true;
    // Right words of a permissions block are not in the table, so they are looked up once no shape
    // has fitted.
    return platform::AccessRightBits(line).has_value();
}

// "HH:MM:SS   D.M.YYYY", as passes stamp an entry, or "Indeterminate" for a clock out of range.
bool IsTimeStamp(std::string_view line) {
    if (line == "Indeterminate")
        return true;
    constexpr std::string_view kClock = "00:00:00   ";
    if (line.size() <= kClock.size())
        return false;
    // kClock serves as the pattern: each of its zeros stands for any digit, its colons and blanks
    // for themselves. The length test above makes sure that line[i] exists and that a date byte
    // follows.
    for (size_t i = 0; i < kClock.size(); ++i)
        if (IsDigit(kClock[i]) ? !IsDigit(line[i]) : line[i] != kClock[i])
            return false;
    std::string_view date = line.substr(kClock.size());
    // For a date of the form D.MM.YYYY the dots are found at 1 and then 2, and the last part takes
    // the 4 bytes that remain. IsCount refuses an empty part, so date[0] may be read after it; it
    // also refuses "05" and any further dot. The minus it would allow is ruled out separately.
    for (int part = 0; part < 3; ++part) {
        const size_t dot = part < 2 ? date.find('.') : date.size();
        if (dot == std::string_view::npos || !IsCount(date.substr(0, dot)) || date[0] == '-')
            return false;
        // The last part has no dot behind it, so dot + 1 is one past the end there, and
        // remove_prefix with more than the size is undefined.
        date.remove_prefix(std::min(dot + 1, date.size()));
    }
    return true;
}

bool IsDatabaseLine(std::string_view line) {
    return std::any_of(std::begin(kDatabaseEndings), std::end(kDatabaseEndings),
                       [line](std::string_view ending) {
                           // The path is whatever lies between the opening word and the ending
                           // tried, so its escape test runs only for an ending that matches.
                           return Fits({words::kDatabase, Field::Path, ending}, line);
                       });
}

// "Couldn't mail the log to " + recipient + ". Reason: " + cause, the last two escaped.
bool IsMailFailureLine(std::string_view line) {
    // Both fixed pieces come from the ui text functions, called with empty arguments, so that this
    // test shares their wording. They are built once and kept.
    static const std::string before = ui::CouldntText(words::kMailFailureVerb, {});
    static const std::string reason = ". " + ui::ReasonText({});
    // The search starts behind the opening words, and the reason may stand anywhere after them
    // because the recipient's length is not known. Recipient, reason and cause are then tested for
    // escaping as one stretch.
    return line.starts_with(before) && line.find(reason, before.size()) != std::string_view::npos &&
           platform::IsEscapedRecordText(line.substr(before.size()));
}

bool IsRule(std::string_view line) {
    return line.size() == words::kRuleLength &&
           line.find_first_not_of(words::kRuleCharacter) == std::string_view::npos;
}

} // namespace

// Expects the line without its LF but with its CRs. sound_ is tested first, so after one failure
// at_ stays where it was and no later line can make the text sound again.
bool LogLayoutCheck::take(std::string_view line) {
    // The writer writes UTF-8 text only, so a block spoilt inside a name is no log line.
    sound_ = sound_ && (rawNames_ || platform::IsStoredText(line)) && follows(line);
    return sound_;
}

// Leaves at_ unmoved when it returns false. An entry runs: empty line, stamp, database line, empty
// line, kind lines, e-mail line (with a sending line if e-mail is enabled), empty line, rule.
bool LogLayoutCheck::follows(std::string_view line) {
    // CR LF, or CR CR LF in the kept log; no text holds a CR of its own.
    if (!line.ends_with('\r'))
        return false;
    // Both CRs of a kept log's line must go, or the exact compares below would fail on the one
    // left over. A line of CRs alone becomes the empty line that the states ask for.
    line.remove_suffix(line.ends_with("\r\r") ? 2 : 1);

    switch (at_) {
    case At::BetweenEntries:
        // Mail failure lines leave the state as it is, so several may stand between two entries;
        // the empty line is what opens the next one.
        if (line.empty())
            at_ = At::Stamp;
        else if (!IsMailFailureLine(line))
            return false;
        break;
    case At::Stamp:
        if (!IsTimeStamp(line))
            return false;
        at_ = At::DatabaseLine;
        break;
    case At::DatabaseLine:
        if (!IsDatabaseLine(line))
            return false;
        at_ = At::AfterDatabase;
        break;
    case At::AfterDatabase:
        if (!line.empty())
            return false;
        at_ = At::Lines;
        break;
    case At::Lines:
        // These e-mail lines are the only way out of the kind lines, so an entry without one
        // cannot reach its rule. Empty lines do not end this state, as IsKindLine accepts them.
        if (line == words::kEmailTurnedOff || line == words::kEmailOnlyForModifications)
            at_ = At::Closing;
        else if (line == words::kEmailEnabled)
            at_ = At::Sending;
        else if (!IsKindLine(line))
            return false;
        break;
    case At::Sending:
        // Exactly one such line is taken after the enabled line, since the state moves on at once.
        if (line != words::kSendingPlaintext && line != words::kSendingAttachment &&
            line != words::kEmailNotSentSessionEnded)
            return false;
        at_ = At::Closing;
        break;
    case At::Closing:
        if (!line.empty())
            return false;
        at_ = At::Rule;
        break;
    case At::Rule:
        // The rule brings the check back to its state between entries, which is why LogDocument
        // prefers to begin a part right behind one.
        if (!IsRule(line))
            return false;
        at_ = At::BetweenEntries;
        break;
    }
    return true;
}

// Goes on from the state earlier lines left, so a text may be fed in stretches that break at line
// starts. What follows the last LF is not looked at: of "a\r\nb" only "a\r" is taken. Only the
// local view is shortened, not the caller's.
bool LogLayoutCheck::takeLines(std::string_view text) {
    while (sound_) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos)
            break;
        take(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return sound_;
}

namespace {
bool ReadsWhole(LogLayoutCheck& check, std::string_view text) {
    // takeLines must run first, as whole() speaks of the lines taken so far. The LF test catches
    // an unfinished last line, which takeLines passes over, and whole() a text that stops inside
    // an entry.
    return check.takeLines(text) && (text.empty() || text.back() == '\n') && check.whole();
}
} // namespace

bool LogReadsAsWritten(std::string_view text) {
    LogLayoutCheck check;
    return ReadsWhole(check, text);
}

bool LogReadsUnderEarlierRule(std::string_view text) {
    // The tag chooses another constructor. follows does not look at rawNames_, so the order and
    // wording of the lines are checked just as in LogReadsAsWritten.
    LogLayoutCheck check{LogLayoutCheck::EarlierRawNames{}};
    return ReadsWhole(check, text);
}

} // namespace schedule
