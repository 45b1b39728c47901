#pragma once

#include <cstdint>

// The picture of each row of the log viewer, chosen from the row's words.
namespace schedule {

class ShownLogLine;

// The viewer's pictures, by their positions in its picture list.
enum LogImage : uint8_t {
    kImageUnchanged = 0, // a compared value that is the same, or a count of nothing
    kImageChanged = 1,   // a compared value that differs, a changed file, a count of changes
    kImageWarning = 2,   // a failure, a cancelled pass, files left unchecked
    kImagePlain = 3,     // any other row
    kImagePlainInverted = 4,
    kImageDatabase = 5, // the database line that opens every entry
    kImageAdded = 6,
    kImageRemoved = 7,
    kImageRecycled = 8,
    kLogImageCount = 9
};

// The picture of `line`, given the row shown above it (compared values are judged against the
// value recorded on the row before). Every rule is tried in order and a later match wins.
LogImage LogLineImage(const ShownLogLine& line, const ShownLogLine& previous, bool invertedColours);

} // namespace schedule
