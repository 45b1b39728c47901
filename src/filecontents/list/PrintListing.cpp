/*
 * Turns the shown database into pages ready to draw, in two steps joined by PrintListing.
 * ReadPrintListing reads the index record and the entry lines and makes the texts; LayoutListing
 * then places them without touching a file or a printer. PageWriter keeps one running y position:
 * a text goes in at y, and the code around it moves y on by a step or a gap. An entry is measured
 * before it is placed, so a page break comes ahead of its block, not inside it.
 */
#include "filecontents/list/PrintListing.h"

#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "crypto/FileKey.h"
#include "filecontents/list/FileContentsEntry.h"
#include "filecontents/list/FileContentsListing.h"
#include "filecontents/list/ListingFormat.h"
#include "platform/FileError.h"
#include "platform/Numbers.h"
#include "platform/RecordText.h"
#include "session/StoreContext.h"
#include "store/DatabaseAccess.h"
#include "ui/ByteUnits.h"
#include "ui/Prompter.h"
#include "ui/TimeText.h"

#include <algorithm>

namespace filecontents {

namespace {

constexpr int kTopOfPage = 200;

std::string PrintTimeText(platform::FileTime time) {
    std::optional<std::string> text = ui::TimeText(time);
    if (!text)
        return ui::kIndeterminate;
    const size_t gap = text->find("   ");
    if (gap != std::string::npos)
        text->erase(gap, 1); // the printed listing puts two blanks before the date
    return *text;
}

std::string LastCheckedText(const std::optional<crypto::DatabaseIndexRecord>& record) {
    std::string text = "Last checked: ";
    if (!record)
        return text;
    if (!record->lastChecked)
        return text + "Unchecked";
    return text + PrintTimeText(*record->lastChecked);
}

// Lays out lines top to bottom and starts a new page, with its header, when a block would not fit.
class PageWriter {
public:
    // With a character width of 48, a line height of 100 and a page 4800 wide, this gives 100
    // columns, x 240, step 110 and gap 220. The max calls keep the divisor and the column count at
    // 1 or more.
    PageWriter(const PrintListing& listing, const PrintMetrics& metrics)
        : listing_(listing), metrics_(metrics),
          columns_(
              static_cast<size_t>(std::max(1, metrics.pageWidth / std::max(1, metrics.charWidth)))),
          x_(5 * metrics.charWidth), step_(metrics.lineHeight + 10),
          gap_(2 * metrics.lineHeight + 20) {}

    void entry(const PrintListing::Entry& entry) {
        const std::vector<std::string> pathLines = WrapText(entry.path, columns_);
        const std::vector<std::string> detailLines = WrapText(entry.detail, columns_);
        // The path's first line sits at y, every further line one step lower.
        const int height = static_cast<int>(pathLines.size() - 1 + detailLines.size()) * step_ +
                           metrics_.lineHeight;
        // An entry may end exactly at the page's bottom: one 210 high fits a page of 6000 from y
        // 5790 but not from 5791. The entriesOnPage_ test keeps an oversized entry from leaving a
        // page with only a header behind.
        if (pages_.empty() || (y_ + height > metrics_.pageHeight && entriesOnPage_ > 0))
            newPage();
        for (size_t i = 0; i < pathLines.size(); ++i) {
            if (i > 0)
                y_ += step_;
            text(pathLines[i]);
        }
        for (const std::string& line : detailLines) {
            y_ += step_;
            text(line);
        }
        y_ += gap_;
        ++entriesOnPage_;
    }

    std::vector<PrintPage> finish() {
        // A listing without entries still gives one page, with its header.
        if (pages_.empty())
            newPage();
        return std::move(pages_);
    }

private:
    void newPage() {
        // The page has to exist first: text() adds to pages_.back(), and the number printed counts
        // this page, so the first is 1.
        pages_.emplace_back();
        entriesOnPage_ = 0;
        y_ = kTopOfPage;
        text("Page " + platform::FormatInteger(static_cast<int64_t>(pages_.size())));
        y_ += gap_;
        const std::vector<std::string> titleLines = WrapText(listing_.title, columns_);
        for (size_t i = 0; i < titleLines.size(); ++i) {
            if (i > 0)
                y_ += step_;
            text(titleLines[i]);
        }
        y_ += step_;
        text(listing_.lastChecked);
        y_ += step_;
        text(listing_.contains);
        y_ += gap_;
        // The rule stops as far from the right as it starts from the left: 100 columns of 48 less
        // 240 give an x2 of 4560.
        pages_.back().push_back(
            PrintItem{true, x_, y_, static_cast<int>(columns_) * metrics_.charWidth - x_, {}});
        y_ += gap_;
    }

    void text(const std::string& line) {
        pages_.back().push_back(PrintItem{false, x_, y_, 0, line});
    }

    const PrintListing& listing_;
    const PrintMetrics& metrics_;
    size_t columns_;
    int x_;
    int step_;
    int gap_;
    int y_ = kTopOfPage;
    int entriesOnPage_ = 0;
    std::vector<PrintPage> pages_;
};

} // namespace

std::string PrintDetailText(std::string_view entryLine, char digestDigit) {
    const std::string digest(
        platform::FieldAt(entryLine, 1).substr(0, DigestLengthOfDigit(digestDigit)));
    std::string_view sizeField = platform::FieldAt(entryLine, 2);
    // "  2048" becomes "2048". In a field of blanks the search gives npos, which min turns into
    // the field's length, leaving it empty.
    sizeField.remove_prefix(std::min(sizeField.find_first_not_of(' '), sizeField.size()));
    const double size = platform::ScanLeadingDouble(sizeField).value_or(0);
    std::string modified = ui::kIndeterminate;
    const auto high = platform::ParseFileTimeHalf(platform::FieldAt(entryLine, 4));
    const auto low = platform::ParseFileTimeHalf(platform::FieldAt(entryLine, 5));
    if (high && low)
        modified = PrintTimeText(platform::FileTime::FromHalves(*high, *low));
    return digest + "  " + std::string(sizeField) + "Bytes" +
           ui::SizeBracket(size, 1, ui::UnitEdges::Between, "") + "  Modified: " + modified;
}

PrintListing ReadPrintListing(const ShownDatabase& shown, char digestDigit,
                              const session::StoreContext& store) {
    const std::string& databasePath = shown.stored();
    PrintListing listing;
    listing.title = "Darirudizi Database: " + databasePath;
    std::optional<crypto::DatabaseIndexRecord> record;
    if (const std::optional<std::string> folder = store.backupFolder()) {
        // Only the index lookup is caught here, and the listing goes on without a record; a
        // failure to read the database itself further down reaches the caller.
        try {
            record = crypto::FindDatabaseIndexRecord(
                store::IndexAccess(*folder, store, crypto::kDatabaseWorkDecryptFile), databasePath);
        } catch (const platform::FileError& error) {
            store.prompter.error(error.what());
        }
    }
    listing.lastChecked = LastCheckedText(record);

    const std::string stored = ReadShownDatabase(shown, store);
    // The lines are views into stored, which must live through the loop. Empty ones are skipped
    // and so don't count in the total.
    for (const std::string_view line : platform::SplitLines(stored))
        if (!line.empty())
            listing.entries.push_back({EntryLinePath(line), PrintDetailText(line, digestDigit)});
    listing.contains = "Contains: " + platform::FormatUnsigned(listing.entries.size()) + " Files";
    return listing;
}

std::vector<std::string> WrapText(const std::string& text, size_t width) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The width counts bytes, and 4 is the longest UTF-8 sequence, so a whole one fits on a line.
    width = std::max<size_t>(width, 4);
    while (start < text.size()) {
        size_t end = std::min(text.size(), start + width);
        // Backs off to the start of a character: at width 4, "abc" and a two-byte letter are cut
        // after 3 bytes. Stopping at start + 1 leaves each line at least one byte, so malformed
        // text can't stall the outer loop.
        while (end < text.size() && end > start + 1 &&
               (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    // PageWriter::entry subtracts 1 from the number of path lines and relies on there being at
    // least one.
    if (lines.empty())
        lines.emplace_back();
    return lines;
}

std::vector<PrintPage> LayoutListing(const PrintListing& listing, const PrintMetrics& metrics) {
    PageWriter writer(listing, metrics);
    for (const PrintListing::Entry& entry : listing.entries)
        writer.entry(entry);
    return writer.finish();
}

} // namespace filecontents
