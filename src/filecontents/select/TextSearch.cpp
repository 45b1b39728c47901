/*
 * Decides whether a file's bytes hold a text. ContentsTestOf builds one TextSearch for the whole
 * command; FileContainsText rules out candidates that need no opening, opens the rest and calls
 * scan. There ScanBlocks hands over one block after another to a callback, which returns true to
 * go on and false once the answer is settled. The position of the first non-text byte is carried
 * from block to block.
 */
#include "filecontents/select/TextSearch.h"

#include "platform/FileError.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace filecontents {

namespace {

constexpr uint64_t kNoEnd = std::numeric_limits<uint64_t>::max();

bool IsText(unsigned char byte) {
    return byte >= 0x20 && byte <= 0x7E;
}

// The place of the first byte outside 0x20-0x7E, or npos: eight bytes at a time, then the word
// that holds one byte by byte.
size_t FirstNonText(std::string_view bytes) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHighBits = 0x8080808080808080ULL;
    size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + at, 8);
        // A byte below 0x20 borrows and gets its high bit set, as 0x1F - 0x20 gives 0xFF. Borrows
        // and carries can also mark a neighbouring byte, but only when the word really holds a
        // byte outside the range. The word test is thus right as a whole but does not give the
        // place.
        const uint64_t below = (word - kOnes * 0x20) & ~word & kHighBits;
        const uint64_t above = ((word + kOnes) | word) & kHighBits; // 0x7F and up
        if ((below | above) != 0)
            break;
    }
    // Finds the exact place in the word that stopped the loop above, and also covers the last
    // bytes that fill no word.
    for (; at < bytes.size(); ++at) {
        if (!IsText(static_cast<unsigned char>(bytes[at])))
            return at;
    }
    return std::string_view::npos;
}

} // namespace

// An empty text with whole word becomes two spaces, so there is still something to search for.
std::string SearchedTextOf(const std::string& typed, bool wholeWord) {
    return wholeWord ? " " + typed + " " : typed;
}

// The text is copied into each pattern, never moved, because all four need it. Only whole word
// makes use of bare_, start_ and end_ for matching; typedLength reads bare_ in either case.
TextSearch::TextSearch(std::string typed, bool matchCase, bool wholeWord, bool textOnly)
    : wholeWord_(wholeWord), textOnly_(textOnly), bare_(typed, !matchCase),
      inside_(SearchedTextOf(typed, wholeWord), !matchCase), start_(typed + " ", !matchCase),
      end_(" " + typed, !matchCase) {}

Verdict TextSearch::scan(int fd, const std::string& pathForErrors, uint64_t size,
                         const ScanCancel& cancel) const {
    const size_t typed = typedLength();
    const size_t n = searched().size();
    // Also keeps n - 1 from wrapping below.
    if (n == 0)
        return Verdict::NoMatch;
    // Where the part a text-only scan covers ends; kNoEnd while none is known.
    uint64_t textEnd = kNoEnd;
    // The file offset up to which bytes have been checked, so that bytes a later block repeats are
    // not checked again.
    uint64_t checkedForText = 0;
    bool found = false;
    bool first = true;

    const auto look = [&](const ScanBlock& block) {
        const std::string_view bytes = block.bytes;
        const uint64_t readTo = block.offset + bytes.size();
        if (textOnly_ && textEnd == kNoEnd) {
            const size_t from = size_t(checkedForText - block.offset);
            const size_t at = FirstNonText(bytes.substr(from));
            if (at != std::string_view::npos)
                textEnd = checkedForText + at;
            checkedForText = readTo;
        }
        // Only the start of the file can settle these two forms, so they are tried once. For both,
        // textEnd > 0 means that the first byte is text, or that text only is off.
        if (first) {
            first = false;
            if (readTo == 0)
                return false; // an empty file holds nothing
            if (wholeWord_ && block.atEnd && readTo == typed) {
                found = textEnd > 0 && bare_.matchesAt(bytes.data());
                return false;
            }
            // The size check makes sure the block holds the text and the space after it.
            if (wholeWord_ && bytes.size() > typed && textEnd > 0 &&
                start_.matchesAt(bytes.data())) {
                found = true;
                return false;
            }
        }
        // Occurrences must begin before textEnd; one may reach past it.
        size_t searchable = bytes.size();
        // With textEnd 10, n 3 and a block at offset 0, 12 bytes are searched: the last occurrence
        // allowed begins at 9 and ends at 11.
        if (textEnd != kNoEnd)
            searchable =
                textEnd <= block.offset
                    ? 0
                    : size_t(std::min<uint64_t>(searchable, textEnd - block.offset + n - 1));
        if (inside_.find(bytes.substr(0, searchable)) != std::string_view::npos) {
            found = true;
            return false;
        }
        // In "a cat" with "cat" typed, readTo is 5 and spaceAt is 1, so bytes 1 to 4 are compared.
        // The last block must hold these typed + 1 bytes.
        if (wholeWord_ && block.atEnd && readTo > typed) {
            const uint64_t spaceAt = readTo - typed - 1;
            found = textEnd > spaceAt && end_.matchesAt(bytes.data() + bytes.size() - typed - 1);
            return false;
        }
        // Past textEnd + n - 1 nothing more can match: every occurrence that begins before it has
        // been read whole, and the file is too long to end with the text after a space in time.
        return textEnd == kNoEnd || readTo < textEnd + n - 1;
    };
    // An occurrence cut off by the end of a block has at most n - 1 of its bytes there, hence that
    // number. Cancelling has its own verdict, so an unfinished scan is not taken for a file
    // without the text.
    if (ScanBlocks(fd, pathForErrors, size, n - 1, cancel, look) == ScanEnd::Cancelled)
        return Verdict::Cancelled;
    return found ? Verdict::Match : Verdict::NoMatch;
}

Verdict FileContainsText(const Candidate& candidate, const TextSearch& search,
                         const CriterionContext& context) {
    if (candidate.kind == platform::FileKind::Directory || search.findsNothing())
        return Verdict::NoMatch;
    // Only regular files are dismissed by size. Other kinds go on to be opened, so that a failure
    // there is reported.
    if (candidate.kind == platform::FileKind::Regular && search.passesOver(candidate.size))
        return Verdict::NoMatch;
    const std::string path(candidate.path);
    // Covers both opening and reading; either failure is reported and counts as no match, so the
    // command can go on to the next file.
    try {
        const platform::OpenedFile file = candidate.openContents();
        // Uses the size found on opening, as the file may have changed since the candidate was
        // listed.
        return search.scan(file.fd.get(), path, file.facts.size, ScanCancel{context.cancelled, {}});
    } catch (const platform::FileError& error) {
        context.couldntCheck(path, error);
        return Verdict::NoMatch;
    }
}

CandidateTest ContentsTestOf(const AddCriteria& criteria) {
    // Copies of the returned test share this one search, so its patterns are prepared once. It is
    // const, and scan keeps its progress in local variables.
    auto search = std::make_shared<const TextSearch>(criteria.text, criteria.matchCase,
                                                     criteria.wholeWord, criteria.textOnly);
    return [search](const Candidate& candidate, const CriterionContext& context) {
        return FileContainsText(candidate, *search, context);
    };
}

} // namespace filecontents
