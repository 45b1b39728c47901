#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace session {
struct StoreContext;
}

// The printed listing of a file-contents database: on every page a header (page number, the
// database, when it was last checked, how many files it lists, a rule), then one block per entry
// (its path, then digest, size and modification time). Pages are laid out by what they hold, so
// every entry is printed whole, however long its path.
namespace filecontents {

struct ShownDatabase;

// What is printed, read once for the whole job.
struct PrintListing {
    std::string title;       // "Darirudizi Database: " + path
    std::string lastChecked; // "Last checked: " + the time, "Unchecked", or nothing
    std::string contains;    // "Contains: N Files"
    struct Entry {
        std::string path;
        std::string detail;
    };
    std::vector<Entry> entries;
};

// The device's measures in its own units: the average character width and the line height of
// the font printed with, and the printable page.
struct PrintMetrics {
    int charWidth = 1;
    int lineHeight = 1;
    int pageWidth = 0;
    int pageHeight = 0;
};

// One thing to draw: a line of text with its top at (x, y), or a rule from (x, y) to (x2, y).
struct PrintItem {
    bool rule = false;
    int x = 0;
    int y = 0;
    int x2 = 0;
    std::string text;
};
using PrintPage = std::vector<PrintItem>;

// The detail line of an entry: digest, two blanks, the size with "Bytes" and a bracket in KB, MB or
// GB, two blanks, "Modified: " and the time ("Indeterminate" before the times a list shows).
std::string PrintDetailText(std::string_view entryLine, char digestDigit);

// Reads the shown file's record and entries (a shown backup copy under its database's vector),
// whose digests are of the kind the digit names. Throws platform::FileError when the file cannot
// be read; an unreadable index is reported and leaves "Last checked: " empty.
PrintListing ReadPrintListing(const ShownDatabase& shown, char digestDigit,
                              const session::StoreContext& store);

// Text cut into lines of at most `width` characters (never inside a UTF-8 sequence); an empty text
// is one empty line.
std::vector<std::string> WrapText(const std::string& text, size_t width);

// The pages of the listing.
std::vector<PrintPage> LayoutListing(const PrintListing& listing, const PrintMetrics& metrics);

} // namespace filecontents
