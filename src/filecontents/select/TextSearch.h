#pragma once

#include "filecontents/select/AddCriteria.h"
#include "filecontents/select/BlockScan.h"
#include "filecontents/select/ByteSearcher.h"
#include "filecontents/select/Criterion.h"

#include <cstdint>
#include <string>

namespace filecontents {

// The text as searched: the typed text, with whole word a space before and after it.
std::string SearchedTextOf(const std::string& typed, bool wholeWord);

// What "According to Contents" looks for, made once for a command from the dialog's choices.
//
// Without whole word a file matches when it holds the text; with text only the occurrence must
// begin before the first byte outside 0x20-0x7E, where the scan ends. With whole word it matches
// when it is the text alone, begins with the text and a space, holds a space, the text and a
// space, or ends with a space and the text; only the space and the file's ends part words. With
// text only the first two forms need a first byte in 0x20-0x7E, the third must begin before the
// first byte outside it and the fourth must have none before its space. Without match case the
// ASCII letters compare without regard to case; every other byte compares exactly.
class TextSearch {
public:
    TextSearch(std::string typed, bool matchCase, bool wholeWord, bool textOnly);

    const std::string& searched() const { return inside_.pattern(); }

    // An empty text without whole word: no file holds it.
    bool findsNothing() const { return typedLength() == 0 && !wholeWord_; }
    // True for a file that cannot match for its size alone, or for any file when there is
    // nothing to find; such a file is not opened.
    bool passesOver(uint64_t size) const { return findsNothing() || size < typedLength(); }

    // Searches an open file from its start to where its reads end. Throws FileError when a read
    // fails.
    Verdict scan(int fd, const std::string& pathForErrors, uint64_t size,
                 const ScanCancel& cancel) const;

private:
    size_t typedLength() const { return bare_.pattern().size(); }

    bool wholeWord_;
    bool textOnly_;
    ByteSearcher bare_;   // the typed text
    ByteSearcher inside_; // the searched text
    ByteSearcher start_;  // the typed text and a space
    ByteSearcher end_;    // a space and the typed text
};

// Whether the candidate holds the text. Folders, and regular files that cannot match for their
// size, are not opened and not told of; anything else that cannot be read ("InvalidFile." for a
// symlink or special file) is told of through the context and does not match.
Verdict FileContainsText(const Candidate& candidate, const TextSearch& search,
                         const CriterionContext& context);

// The test of "According to Contents", from the dialog's text and boxes.
CandidateTest ContentsTestOf(const AddCriteria& criteria);

} // namespace filecontents
