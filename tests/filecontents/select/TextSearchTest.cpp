/*
 * Checks TextSearch against a slow model of the same rules, ReferenceContains, and against results
 * written out by hand. A file's bytes go through Found and Search into an in-memory descriptor and
 * on to scan, while the model gets the same bytes as a string; the random, block-end and long-run
 * tests compare the two under all eight flag combinations. Further tests reach what the model does
 * not cover: files over 4 GiB, files that change during the scan, and cancelling. The last group
 * runs FileContainsText on paths in a temporary folder and checks the messages as well as the
 * verdict.
 */
#include "filecontents/select/TextSearch.h"

#include "CandidateFiles.h"
#include "platform/FileError.h"
#include "platform/SafeFile.h"
#include "platform/UniqueFd.h"
#include "support/ChildProcess.h"
#include "support/FixtureTree.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using filecontents::CriterionContext;
using filecontents::ScanCancel;
using filecontents::TextSearch;
using filecontents::Verdict;

// The cases fill these fields by position, so {false, true, true} is whole word with text only.
// All three are bool: a change of their order would still compile and silently change what the
// cases mean.
struct Flags {
    bool matchCase = false;
    bool wholeWord = false;
    bool textOnly = false;
};

// Names the combination in a failure message, for example "any case, whole word".
std::string FlagsText(const Flags& flags) {
    return std::string(flags.matchCase ? "match case" : "any case") +
           (flags.wholeWord ? ", whole word" : "") + (flags.textOnly ? ", text only" : "");
}

// Folds only A to Z. Bytes above 127 stay as they are, so 0xC9 and 0xE9, which differ by 0x20 just
// as a letter pair does, still compare as different.
unsigned char Lower(unsigned char byte) {
    return byte >= 'A' && byte <= 'Z' ? byte + 32 : byte;
}

// The search as it was first designed, one byte per step: a window of the searched text's
// length is read wherever its first byte (in either case) stands, and at the first byte; the
// scan then steps back to the byte after the window's start, or, after a window cut short by the
// end of the file, to one window less one byte before that end; it ends after as many steps as
// the file has bytes. With whole word a file as long as the text must equal it, the first window
// may hold the text and a space, and the window of the last step may hold a space and the text.
bool ReferenceContains(const std::string& file, const std::string& typed, const Flags& flags) {
    const size_t size = file.size();
    const size_t length = typed.size();
    // An empty text matches nothing by itself, but with whole word it turns into two spaces to
    // look for, so that case goes on. From here on size >= length holds, which the step back at
    // the end of the loop relies on.
    if (size < length || (length == 0 && !flags.wholeWord))
        return false;
    // For "cat" with whole word this is " cat ", so n is 5, while the start and end forms are one
    // byte shorter.
    const std::string searched = flags.wholeWord ? " " + typed + " " : typed;
    const std::string startForm = typed + " ";
    const std::string endForm = " " + typed;
    const size_t n = searched.size();
    // Compares only the first count bytes, since a window may be longer than the form it is held
    // against. A window with fewer bytes than that was cut by the end of the file; it cannot match
    // and must not be indexed further.
    const auto same = [&](const std::string& window, const std::string& form, size_t count) {
        if (window.size() < count)
            return false;
        for (size_t i = 0; i < count; ++i) {
            const auto a = static_cast<unsigned char>(window[i]);
            const auto b = static_cast<unsigned char>(form[i]);
            if (flags.matchCase ? a != b : Lower(a) != Lower(b))
                return false;
        }
        return true;
    };
    // With whole word this is the leading space, so windows are opened at spaces and not at the
    // text's first letter. searched has at least one byte here, because an empty text without
    // whole word has already returned.
    const auto trigger = static_cast<unsigned char>(searched[0]);
    std::string window;
    size_t position = 0;
    for (size_t step = 0; step < size; ++step) {
        // Emptied on every step, so that after the loop it holds bytes only if the last step read
        // a window. A window left over from an earlier step would let the end form match in the
        // middle of the file.
        window.clear();
        EXPECT_LT(position, size);
        const auto byte = static_cast<unsigned char>(file[position++]);
        // Judges only the byte of this step, not the rest of the window it opens. With whole word,
        // the bytes C3 A9 between two spaces are therefore found from the space before them,
        // although a step on C3 itself would end the search.
        if (flags.textOnly && (byte < 0x20 || byte > 0x7E))
            return false;
        // With whole word the padded form is two bytes longer than such a file and could never
        // fit, so the bare text is compared. The text-only check comes first: a first byte outside
        // text refuses the file even when all bytes are equal.
        if (step == 0 && size == length)
            return same(file, typed, length);
        const bool triggered =
            byte == trigger || (!flags.matchCase && Lower(byte) == Lower(trigger));
        // The first step opens a window even without a trigger, since with whole word the text may
        // stand at the start of the file with no space before it.
        if (!triggered && step != 0)
            continue;
        // Goes back onto the byte just read, so that the window begins with it. substr then cuts
        // the window at the end of the file, and position moves on only by what was really read.
        --position;
        window = file.substr(position, n);
        position += window.size();
        // For "cat" in "cat sat" the first window is "cat s", and its first four bytes equal the
        // start form "cat ".
        if (step == 0 && flags.wholeWord && same(window, startForm, length + 1))
            return true;
        if (same(window, searched, n))
            return true;
        // Holds for a short window too. Its end is the end of the file, and size is at least n - 1
        // here: with whole word a file of exactly length bytes has already returned, which leaves
        // length + 1 or more.
        EXPECT_GE(position, n - 1);
        // After a full window this is the byte after its start. After a short one it is size - (n
        // - 1), at or before that start: for whole word "cat" in "the cat", n is 5 and size 7, so
        // the window " cat" read at 3 takes position to 7 and back to 3, and the remaining steps
        // read it again.
        position -= n - 1;
    }
    // That rereading is what leaves " cat" in window after the last step, so the end form matches.
    // In " cat." the steps after the first meet no space, the last window is empty and the answer
    // is false.
    return flags.wholeWord && same(window, endForm, length + 1);
}

// Gives scan a real descriptor without a file on disk. Writing leaves the offset at the end and
// scan reads from the current offset, so without the seek back to 0 it would find nothing to read.
platform::UniqueFd MemoryFile(std::string_view bytes) {
    platform::UniqueFd fd(::memfd_create("scanned", MFD_CLOEXEC));
    platform::WriteAll(fd.get(), bytes.data(), bytes.size(), "scanned");
    ::lseek(fd.get(), 0, SEEK_SET);
    return fd;
}

// Asks passesOver before scan, and a file that is passed over counts as NoMatch without being
// read. A file skipped by mistake therefore shows up as a missed match when the result is compared
// with the model.
Verdict Search(const std::string& file, const std::string& typed, const Flags& flags) {
    const TextSearch search(typed, flags.matchCase, flags.wholeWord, flags.textOnly);
    if (search.passesOver(file.size()))
        return Verdict::NoMatch;
    const platform::UniqueFd fd = MemoryFile(file);
    return search.scan(fd.get(), "scanned", file.size(), {});
}

bool Found(const std::string& file, const std::string& typed, const Flags& flags) {
    const Verdict verdict = Search(file, typed, flags);
    // Cancelled would otherwise come out as false and look like an ordinary miss.
    EXPECT_NE(verdict, Verdict::Cancelled);
    return verdict == Verdict::Match;
}

// Each entry is matchCase, wholeWord, textOnly; three switches with two values each make 2 x 2 x 2
// = 8 entries.
constexpr Flags kAllFlags[] = {
    {false, false, false}, {false, false, true}, {false, true, false}, {false, true, true},
    {true, false, false},  {true, false, true},  {true, true, false},  {true, true, true},
};

// Bytes that matter to the rules: letters in both cases, the space and other word ends, the
// bounds of text, NUL and bytes above 127 that differ from each other only by 0x20.
const std::string kAlphabet = std::string("aAbB  \t\n.~\x7F\xC9\xE9", 13) + std::string(1, '\0');

std::string RandomText(std::mt19937& random, size_t length, bool allowNul) {
    // Both bounds are included, so the highest index is size - 1. NUL stands last in kAlphabet,
    // and lowering the bound by one more leaves just that byte out.
    std::uniform_int_distribution<size_t> pick(0, kAlphabet.size() - (allowNul ? 1 : 2));
    std::string text;
    for (size_t i = 0; i < length; ++i)
        text += kAlphabet[pick(random)];
    return text;
}

// Files of 0 to 24 bytes meet texts of 0 to 3 bytes, so empty texts, empty files and files shorter
// than their text all take part. The fixed seed repeats the same 3000 rounds on each run, and each
// round makes eight comparisons, 24000 in all.
TEST(TextSearchTest, AgreesWithTheByteAtATimeSearchOnRandomFiles) {
    std::mt19937 random(17);
    std::uniform_int_distribution<size_t> fileLength(0, 24);
    std::uniform_int_distribution<size_t> textLength(0, 3);
    for (int round = 0; round < 3000; ++round) {
        const std::string file = RandomText(random, fileLength(random), true);
        const std::string typed = RandomText(random, textLength(random), false);
        for (const Flags& flags : kAllFlags) {
            ASSERT_EQ(Found(file, typed, flags), ReferenceContains(file, typed, flags))
                << "file \"" << file << "\", text \"" << typed << "\", " << FlagsText(flags);
        }
    }
}

// Large files are read a megabyte at a time: what lies across a block's end, or across any other
// offset, is found as the byte-at-a-time search finds it.
TEST(TextSearchTest, AgreesWithTheByteAtATimeSearchAcrossBlockEnds) {
    constexpr size_t kBlock = 1 << 20;
    std::mt19937 random(4);
    // Long enough for the largest piece cut from it below, which is 2 * kBlock + 600 bytes.
    const std::string filler(2 * kBlock + 700, 'x');
    for (const size_t boundary : {size_t(64 * 1024), kBlock, 2 * kBlock}) {
        for (int round = 0; round < 12; ++round) {
            const std::string typed = RandomText(random, 1 + random() % 5, false);
            std::string file = filler.substr(0, boundary + 1 + random() % 600);
            // The text, a space or a break around it, lying across the boundary or ending at it.
            const std::string around =
                RandomText(random, 2, false) + typed + RandomText(random, 2, false);
            // around has 5 to 9 bytes. Taking off 0 makes it start at the boundary, taking off its
            // whole size makes it end there, and anything between lays it across.
            const size_t at = boundary - random() % (around.size() + 1);
            // Fewer bytes may be left in the file than around holds. Only those are replaced and
            // the file grows, so the text always goes in whole: with one byte left after the
            // boundary and 7 bytes placed at it, the file ends at boundary + 7.
            file.replace(at, std::min(around.size(), file.size() - at), around);
            for (const Flags& flags : kAllFlags) {
                ASSERT_EQ(Found(file, typed, flags), ReferenceContains(file, typed, flags))
                    << "boundary " << boundary << ", text \"" << typed << "\" at " << at << ", "
                    << FlagsText(flags);
            }
        }
    }
}

// The text-only scan looks for the first byte outside 0x20-0x7E eight bytes at a time: such a byte
// ends the text wherever it stands in a long run of text, at every place of the word read at
// once, while 0x20 and 0x7E do not.
TEST(TextSearchTest, TextOnlyEndsAtAByteOutsideTextAnywhereInALongRun) {
    const Flags textOnly{true, false, true};
    for (const char stop : {'\0', '\t', '\n', '\x1F', '\x7F', '\x80', '\xC9', '\xFF', ' ', '~'}) {
        const bool isText = stop == ' ' || stop == '~';
        // 32 positions in a row put the byte at each of the eight places of a word, wherever the
        // words begin. run has 40 bytes, so at + 1, which is 32 at most, stays inside it.
        for (size_t at = 0; at < 32; ++at) {
            std::string run(40, 'x');
            run[at] = stop;
            std::string after = run, before = run;
            after[at + 1] = 'n';
            // Goes through unsigned char because char may be signed: 0xC9 is then reported as 201
            // and not as -55.
            const std::string where = "byte " + std::to_string(static_cast<unsigned char>(stop)) +
                                      " at " + std::to_string(at);
            EXPECT_EQ(Found(after, "n", textOnly), isText) << where;
            // At 0 there is no place in front of the byte. before then holds no n at all, and the
            // comparison below still uses it as a case without a match.
            if (at > 0) {
                before[at - 1] = 'n';
                EXPECT_TRUE(Found(before, "n", textOnly)) << where;
            }
            for (const Flags& flags : kAllFlags)
                for (const std::string& file : {after, before})
                    ASSERT_EQ(Found(file, "n", flags), ReferenceContains(file, "n", flags))
                        << where << ", " << FlagsText(flags);
        }
    }
}

TEST(TextSearchTest, FindsTheWordThatEndsAFileOfWholeBlocks) {
    // The file's end is learned only from a read that returns nothing after a full block.
    std::string file(1 << 20, 'x');
    // A space stands before the word and nothing after it, so it is a whole word only because the
    // file ends there.
    file.replace(file.size() - 4, 4, " cat");
    EXPECT_TRUE(Found(file, "cat", {false, true, true}));
    // The tail becomes " cax", with the same length and place, which shows that the end of the
    // file alone does not make a match.
    file.back() = 'x';
    EXPECT_FALSE(Found(file, "cat", {false, true, true}));
}

// found is what both TextSearch and the model must return, and what is printed when one of them
// does not.
struct EdgeCase {
    const char* what;
    std::string typed;
    Flags flags;
    std::string file;
    bool found;
};

TEST(TextSearchTest, EdgeCases) {
    const Flags anyCase{false, false, false};
    const Flags matchCase{true, false, false};
    const Flags word{false, true, false};
    const Flags textOnly{false, false, true};
    const Flags wordTextOnly{false, true, true};
    const std::string longWord(1024, 'k');
    // Whole word wants a space or an end of the file on each side; tabs, line breaks, brackets and
    // full stops do not count. Strings with a NUL are built with their length, since "ab\0c" would
    // otherwise stop after two bytes instead of four.
    const EdgeCase cases[] = {
        {"inside", "abc", matchCase, "xxabcxx", true},
        {"other case, match case", "ABC", matchCase, "xxabcxx", false},
        {"other case", "ABC", anyCase, "xxabcxx", true},
        {"at the start", "abc", anyCase, "abcxx", true},
        {"at the end", "abc", anyCase, "xxabc", true},
        {"one character, one byte", "a", anyCase, "a", true},
        {"overlapping", "aab", anyCase, "aaab", true},
        {"only the beginning at the end", "abc", anyCase, "xxab", false},
        {"as long as the text, other bytes", "text", anyCase, "texX", false},
        {"as long as the text, whole word", "text", word, "text", true},
        {"as long as the text, other case", "text", word, "TEXT", true},
        {"as long as the text, whole word, other bytes", "abc", word, "abX", false},
        {"word at the start", "cat", word, "cat sat", true},
        {"word inside", "cat", word, "the cat sat", true},
        {"word at the end", "cat", word, "the cat", true},
        {"part of a word", "cat", word, "concatenate", false},
        {"word before a full stop", "cat", word, "the cat.", false},
        {"word in brackets", "cat", word, "(cat)", false},
        {"word between tabs", "cat", word, "the\tcat\tsat", false},
        {"word between line breaks", "cat", word, "the\ncat\nsat", false},
        {"text only, first line", "word", textOnly, "a word\nnext", true},
        {"text only, second line", "word", textOnly, "first\nword", false},
        {"text only, after a tab", "word", textOnly, "a\tword", false},
        {"text only, after a byte above 0x7E", "word", textOnly, "a\xC8word", false},
        {"text only, whole word ending the first line", "word", wordTextOnly, "a word\nnext",
         false},
        {"text only, word ending the file", "word", wordTextOnly, "a b word", true},
        {"text only, 0x20 and 0x7E are text", "word", textOnly, " ~ word", true},
        {"NUL before the text", "c", anyCase, std::string("ab\0c", 4), true},
        {"NUL before the text, text only", "c", textOnly, std::string("ab\0c", 4), false},
        {"letters above 127 compare exactly", "\xC9", anyCase, "x\xE9x", false},
        {"1024 characters, whole word, inside", longWord, word, "a " + longWord + " b", true},
        {"1024 characters, whole word, alone", longWord, word, longWord, true},
        {"1024 characters, whole word, joined", longWord, word, "a " + longWord + "k b", false},
        {"* is no wildcard", "*", anyCase, "abc", false},
        {"* as it stands", "*", anyCase, "a*b", true},
        {"* with whole word", "*", word, "a * b", true},
        {"* with whole word, joined", "*", word, "a*b", false},
        {"* with whole word, alone", "*", word, "*", true},
        {"empty text", "", anyCase, "abc", false},
        {"empty text, text only", "", textOnly, "abc", false},
        {"empty text, whole word, leading space", "", word, " abc", true},
        {"empty text, whole word, trailing space", "", word, "abc ", true},
        {"empty text, whole word, two spaces", "", word, "a  b", true},
        {"empty text, whole word, one space inside", "", word, "a b", false},
        {"empty text, whole word, empty file", "", word, "", false},
        {"empty file", "a", anyCase, "", false},
        {"UTF-8 word, match case", "\xC3\xA9t\xC3\xA9", matchCase, "l'\xC3\xA9t\xC3\xA9", true},
        {"UTF-8 word, other case, match case", "\xC3\xA9t\xC3\xA9", matchCase,
         "L'\xC3\x89T\xC3\x89", false},
        {"UTF-8 word, other case", "\xC3\xA9t\xC3\xA9", anyCase, "L'\xC3\x89T\xC3\x89", false},
        {"UTF-8 word, same bytes, any case", "\xC3\xA9t\xC3\xA9", anyCase, "L'\xC3\xA9T\xC3\xA9",
         true},
        {"UTF-8 word, text only", "\xC3\xA9t\xC3\xA9", textOnly, "\xC3\xA9t\xC3\xA9", false},
        {"UTF-8 word, whole word, text only: the space before it is text", "\xC3\xA9", wordTextOnly,
         "a \xC3\xA9 b", true},
    };
    // The model is checked here too. The random tests show only that the two searches agree, so a
    // mistake made by both would pass there but fails against these fixed results.
    for (const EdgeCase& edge : cases) {
        EXPECT_EQ(Found(edge.file, edge.typed, edge.flags), edge.found) << edge.what;
        EXPECT_EQ(ReferenceContains(edge.file, edge.typed, edge.flags), edge.found) << edge.what;
    }
}

TEST(TextSearchTest, PassesOverFilesShorterThanTheText) {
    const TextSearch word("text", false, true, true);
    EXPECT_TRUE(word.passesOver(3));
    // The typed length of 4 decides, not the 6 bytes of " text " that are searched for, because a
    // file that holds just the word is a match.
    EXPECT_FALSE(word.passesOver(4));
    EXPECT_EQ(word.searched(), " text ");
    EXPECT_TRUE(TextSearch("", false, false, true).passesOver(1000));
    EXPECT_FALSE(TextSearch("", false, true, true).passesOver(0));
    // The whole size counts: 4 GiB and two bytes is not two bytes.
    EXPECT_FALSE(TextSearch("abc", true, false, false).passesOver((uint64_t(1) << 32) + 2));
}

TEST(TextSearchTest, SearchesAFileOver4GiBToItsEnd) {
    // In memory: its holes read as fast as the memory can be read.
    const uint64_t size = (uint64_t(1) << 32) + 5;
    const std::string needle = "needle!";
    const platform::UniqueFd fd = MemoryFile("");
    if (::ftruncate(fd.get(), off_t(size)) != 0)
        GTEST_SKIP() << "no sparse file of 4 GiB here: " << std::strerror(errno);
    // The text starts at 2^32 + 5 - 7 = 2^32 - 2, so two of its bytes lie below the 4 GiB mark and
    // five above. pwrite leaves the offset at 0, where scan has to begin.
    ASSERT_EQ(::pwrite(fd.get(), needle.data(), needle.size(), off_t(size - needle.size())),
              ssize_t(needle.size()));
    // Text only has to be off: the hole reads as zero bytes, and the first of them would end such
    // a scan.
    const TextSearch search(needle, true, false, false);
    ASSERT_FALSE(search.passesOver(size));
    EXPECT_EQ(search.scan(fd.get(), "large", size, {}), Verdict::Match);
}

// A clock that moves a pump interval on each time it is read, so the scan polls after every read.
ScanCancel EveryRead(std::function<bool()> pressed) {
    // Shared, so that every copy of the returned clock moves one and the same time on, and so that
    // it outlives this call.
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    return {std::move(pressed), [now] { return *now += std::chrono::milliseconds(60); }};
}

TEST(TextSearchTest, CancelIsSeenAtTheNextBlock) {
    std::string file(3 << 20, 'x');
    // The text fills the last six bytes of the third block, so a scan that missed the press would
    // return Match and not Cancelled.
    file.replace(file.size() - 6, 6, "needle");
    const platform::UniqueFd fd = MemoryFile(file);
    int polls = 0;
    const TextSearch search("needle", true, false, false);
    EXPECT_EQ(
        search.scan(fd.get(), "scanned", file.size(), EveryRead([&] { return ++polls == 2; })),
        Verdict::Cancelled);
    // The first question, after block one, is answered with false and the second, after block two,
    // with true; no third one may follow.
    EXPECT_EQ(polls, 2);
    EXPECT_EQ(::lseek(fd.get(), 0, SEEK_CUR), off_t(2 << 20)); // nothing read after the press
}

TEST(TextSearchTest, ScansAFileThatShrinksOrGrowsToWhereItsReadsEnd) {
    constexpr off_t kMiB = 1 << 20;
    const TextSearch search("needle", true, false, false);
    {
        std::string file(3 * kMiB, 'x');
        file.replace(size_t(2 * kMiB + 10), 6, "needle");
        // The cancel callback serves as a hook that runs between two reads. It returns false when
        // its call succeeds, so the scan goes on; a failed call returns true, which cancels the
        // scan and fails the test.
        const platform::UniqueFd fd = MemoryFile(file);
        // Cut to a megabyte and a half once the first block is read: the text is gone.
        const auto cut = [&] { return ::ftruncate(fd.get(), kMiB + kMiB / 2) != 0; };
        EXPECT_EQ(search.scan(fd.get(), "scanned", file.size(), EveryRead(cut)), Verdict::NoMatch);
    }
    {
        const platform::UniqueFd fd = MemoryFile(std::string(2 * kMiB, 'x'));
        // Writing at 3 MiB into a file of 2 MiB leaves a hole of zeros between. scan is still told
        // 2 MiB, so a match shows that it reads on until a read returns nothing and does not stop
        // at the size it was given.
        const auto grow = [&] { return ::pwrite(fd.get(), "needle", 6, 3 * kMiB) != 6; };
        EXPECT_EQ(search.scan(fd.get(), "scanned", 2 * kMiB, EveryRead(grow)), Verdict::Match);
    }
}

// What a file that cannot be searched gets, with "Notify if files cannot be added." on and off.
TEST(FileContainsTextTest, FilesThatCannotBeSearchedAreToldOfUnlessTheyCannotMatch) {
    const testsupport::TempDir dir;
    const std::string executable = dir.file("tool");
    testsupport::WriteFile(executable, "the needle inside");
    // The target holds the text and would match if the link were followed, so NoMatch shows that
    // it is not.
    testsupport::MakeSymlink(executable, dir.file("link"));
    // A plain blocking open of a FIFO that has no writer would wait for ever, so this case also
    // shows that the search comes back.
    testsupport::MakeFifo(dir.file("fifo"));
    const TextSearch search("needle", false, false, true);
    const TextSearch nothing("", false, false, true);
    const testsupport::FileCandidate link(dir.file("link"));
    const testsupport::FileCandidate fifo(dir.file("fifo"));
    const testsupport::FileCandidate folder(dir.path());
    const std::string gone = dir.file("gone");
    // told is the reason expected in the message, empty where nothing may be said. The two missing
    // files differ in the size they claim: 100 gets as far as the failing open, while 5 is less
    // than the six bytes of "needle" and is dropped before it.
    const struct {
        const char* what;
        const TextSearch& search;
        filecontents::Candidate candidate;
        std::string told;
    } cases[] = {
        {"symlink to a file that holds the text", search, link.candidate(), "InvalidFile."},
        {"FIFO", search, fifo.candidate(), "InvalidFile."},
        {"gone since the walk", search, testsupport::MissingCandidate(gone, 100), "FileNotFound."},
        {"shorter than the text, even when it cannot be opened", search,
         testsupport::MissingCandidate(gone, 5), ""},
        {"folder", search, folder.candidate(), ""},
        {"nothing to find", nothing, fifo.candidate(), ""},
    };
    for (const auto& c : cases) {
        testsupport::ScriptedPrompter prompter;
        const CriterionContext context{&prompter, true, {}, nullptr};
        EXPECT_EQ(filecontents::FileContainsText(c.candidate, c.search, context), Verdict::NoMatch)
            << c.what;
        const std::vector<std::string> expected =
            c.told.empty()
                ? std::vector<std::string>{}
                : std::vector<std::string>{"Couldn't check " + std::string(c.candidate.path) +
                                           "\nReason: " + c.told};
        EXPECT_EQ(prompter.texts(), expected) << c.what;
        // The same candidate again with notifying off: the verdict must stay the same and no text
        // may appear.
        testsupport::ScriptedPrompter quiet;
        EXPECT_EQ(
            filecontents::FileContainsText(c.candidate, c.search, {&quiet, false, {}, nullptr}),
            Verdict::NoMatch);
        EXPECT_TRUE(quiet.texts().empty()) << c.what;
    }
}

TEST(FileContainsTextTest, AnUnreadableFileIsToldOfAsAccessDenied) {
    const testsupport::TempDir dir;
    const std::string secret = dir.file("secret");
    // Afterwards only the owner may read the file, while the folder is open for others to pass
    // through, so that the denial comes from the file and not from the way to it.
    testsupport::WriteFile(secret, "the needle inside");
    ::chmod(secret.c_str(), 0600);
    ::chmod(dir.path().c_str(), 0755);
    const testsupport::FileCandidate file(secret);
    const TextSearch search("needle", false, false, true);
    // Mode bits deny root nothing: the search runs in a child that has given up root.
    const int exit = testsupport::RunInChild([&] {
        // The group goes first, because a process that has given up its root user may no longer
        // change its group. Exit code 3 tells this failure from a wrong result, which is 1.
        if (::getuid() == 0 &&
            (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0))
            return 3;
        testsupport::ScriptedPrompter prompter;
        const Verdict verdict = filecontents::FileContainsText(file.candidate(), search,
                                                               {&prompter, true, {}, nullptr});
        const bool told = prompter.texts() == std::vector<std::string>{"Couldn't check " + secret +
                                                                       "\nReason: AccessDenied."};
        return verdict == Verdict::NoMatch && told ? 0 : 1;
    });
    EXPECT_EQ(exit, 0);
}

TEST(FileContainsTextTest, NamesAreOpenedByTheirOwnBytes) {
    const testsupport::TempDir dir;
    // Holds a line break, a carriage return, a percent sequence and 0x7F. If the name were decoded
    // or cleaned up on the way, %41 becoming A for instance, the open would miss the file and the
    // prompter would get a message.
    const std::string odd = dir.file("line\nbreak\r%41\x7F");
    testsupport::WriteFile(odd, "a needle");
    testsupport::ScriptedPrompter prompter;
    EXPECT_EQ(filecontents::FileContainsText(testsupport::FileCandidate(odd).candidate(),
                                             TextSearch("needle", true, false, true),
                                             {&prompter, true, {}, nullptr}),
              Verdict::Match);
    EXPECT_TRUE(prompter.texts().empty());
}

} // namespace
