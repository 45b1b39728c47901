/*
 * Gives a view over one raw log row the characters the viewer shows, without copying the row until
 * text() is called. The constructor settles the cut and whether bytes are blanked, and every
 * comparison then works on the shown characters.
 */
#include "schedule/ShownLogLine.h"

#include "platform/RecordText.h"
#include "schedule/LogWords.h"

#include <algorithm>

namespace schedule {

namespace {

bool IsStreamLine(std::string_view raw) {
    // Both words begin alike; most rows differ at once.
    return !raw.empty() && raw[0] == logwords::starts::kStreamAdded[0] &&
           (raw.starts_with(logwords::starts::kStreamAdded) ||
            raw.starts_with(logwords::starts::kStreamRemoved));
}

} // namespace

ShownLogLine::ShownLogLine(std::string_view raw, bool cutLongValues) : raw_(raw) {
    // The cut comes first, so trailing line breaks are stripped from what the cut left.
    if (cutLongValues && raw_.size() > kCutLength) {
        raw_ = raw_.substr(0, kCutLength);
        wasCut_ = true;
    }
    if (IsStreamLine(raw_)) {
        blankControls_ = false;
        while (!raw_.empty() && (raw_.back() == '\n' || raw_.back() == '\r'))
            raw_.remove_suffix(1);
    }
}

// An offset past the end is clamped because substr would throw; the piece then comes out too short
// and compares unequal.
bool ShownLogLine::equalsAt(size_t at, std::string_view text) const {
    // The choice of what a byte shows is made once, not for each byte.
    const std::string_view raw = raw_.substr(std::min(at, raw_.size()), text.size());
    if (raw.size() != text.size())
        return false; // it runs past the row's end
    if (!blankControls_)
        return raw == text;
    for (size_t i = 0; i < text.size(); ++i)
        if (Shown(raw[i]) != text[i])
            return false;
    return true;
}

// An offset past the end counts as an empty tail: a row of 10 read from 12 equals another only if
// that one's tail is empty too.
bool ShownLogLine::tailEquals(size_t from, const ShownLogLine& other, size_t otherFrom) const {
    const size_t length = from < size() ? size() - from : 0;
    const size_t otherLength = otherFrom < other.size() ? other.size() - otherFrom : 0;
    if (length != otherLength)
        return false;
    for (size_t i = 0; i < length; ++i)
        if ((*this)[from + i] != other[otherFrom + i])
            return false;
    return true;
}

// Blanking comes before decoding, so the UTF-8 bytes that decoding brings in are not blanked.
std::string ShownLogLine::text() const {
    std::string shown(raw_);
    if (blankControls_)
        for (char& c : shown)
            c = Shown(c);
    return platform::ShownRecordText(shown);
}

} // namespace schedule
