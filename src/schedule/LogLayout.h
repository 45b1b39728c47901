#pragma once

#include <string_view>

// The scheduled-checking log as its writers lay it out. An entry is an empty line, the time stamp,
// the database line and an empty line, then the lines its kind writes (each a shape of the log's
// words: fixed words around at most one field), then the e-mail lines, an empty line and the rule;
// between entries stand the lines of mails that could not be sent. Every line ends CR LF, or
// CR CR LF once the kept log has taken it in. Stored logs carry no check of their own, so this is
// how a reader tells a damaged log (or one decrypted with another key) from one a pass wrote.
namespace schedule {

// Whether text, a log decrypted whole to its last line end, holds only those lines in that order.
// A field takes only what its writer puts there: names escaped (any byte but the control bytes,
// and '%' only as "%XX", since a name on disk may be any bytes), numbers, times and table words in
// printable ASCII, digests in lower-case hexadecimal of a digest's length.
bool LogReadsAsWritten(std::string_view text);
// The same under an earlier build's rule (LogLayoutCheck::EarlierRawNames).
bool LogReadsUnderEarlierRule(std::string_view text);

// The same reading taken a line at a time, for a reader that goes through the lines anyway and
// should not go through them twice.
class LogLayoutCheck {
public:
    LogLayoutCheck() = default;
    // The rule of an earlier build, which wrote a name's bytes that are no UTF-8 raw: such bytes
    // are taken in a name's field, and only there.
    struct EarlierRawNames {};
    explicit LogLayoutCheck(EarlierRawNames) : rawNames_(true) {}

    // One line without its LF: false from the first line that does not stand where it does.
    bool take(std::string_view line);
    // Every line of text that ends in an LF, in order; a last line without its LF is not taken.
    // What take() said of the last line taken (true for none).
    bool takeLines(std::string_view text);
    // Whether every line taken read as written and they end where an entry ends: where a check
    // that has taken nothing stands, so a new check can go on from there.
    bool whole() const { return sound_ && at_ == At::BetweenEntries; }
    bool sound() const { return sound_; }

private:
    enum class At {
        BetweenEntries,
        Stamp,
        DatabaseLine,
        AfterDatabase,
        Lines,
        Sending,
        Closing,
        Rule
    };
    bool follows(std::string_view line);

    bool rawNames_ = false;
    At at_ = At::BetweenEntries;
    bool sound_ = true;
};

} // namespace schedule
