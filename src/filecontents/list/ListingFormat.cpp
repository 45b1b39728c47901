/*
 * Words the counts, sizes, digest column and window title of the file-contents list.
 */
#include "filecontents/list/ListingFormat.h"

#include "platform/Numbers.h"
#include "ui/ByteUnits.h"

namespace filecontents {

std::string EntryCountText(int64_t count) {
    return "Database contains " + platform::FormatInteger(count) +
           (count == 1 ? " File" : " Files");
}

std::string TotalSizeText(double total) {
    // An empty unit text means the total is shown as a plain byte count instead.
    const std::string inUnits = ui::ByteUnitText(total, 2, ui::UnitEdges::From);
    return "Total size of files: " +
           (inUnits.empty() ? platform::FormatWholeBytes(total) + " Bytes" : inUnits);
}

std::string SizeColumnText(uint64_t size) {
    return platform::FormatUnsigned(size) +
           ui::SizeBracket(static_cast<double>(size), 1, ui::UnitEdges::AboveKilo);
}

std::string DigestHeader(char digit) {
    switch (digit) {
    case '0':
        return "Digest value [MD5]";
    case '2':
        return "Digest value [SHA256]";
    case '3':
        return "Digest value [sha512]";
    default:
        return "Digest value [SHA1]";
    }
}

// Two hexadecimal digits for each byte, so the 32 bytes of SHA256 give 64. The cases must match
// DigestHeader, or values would be cut at another digest's length; both treat an unknown digit as
// SHA1.
size_t DigestLengthOfDigit(char digit) {
    switch (digit) {
    case '0':
        return 32;
    case '2':
        return 64;
    case '3':
        return 128;
    default:
        return 40;
    }
}

// The two prefixes differ only in their trailing blanks; without a path the prefix is the whole
// title.
std::string WindowTitle(const std::string& path, bool afterFallBack) {
    std::string title = afterFallBack ? "Darirudizi " : "Darirudizi  ";
    if (!path.empty())
        title += " - Database: " + path;
    return title;
}

} // namespace filecontents
