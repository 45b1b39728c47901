/*
 * Turns entries into stored lines and back, packs attribute words into one-byte codes, and builds
 * the set that answers whether a path is already listed. FormatEntryLine and ParseEntryLine must
 * agree on the order of the fields, since nothing in a line names them. Parsing cuts each field
 * off the front of one shrinking view, so the calls have to run in stored order. ListedPaths takes
 * its paths through EntryLinePath, so a damaged line still counts as listed if it holds a
 * separator.
 */
#include "filecontents/list/FileContentsEntry.h"

#include "platform/CanonicalPath.h"
#include "platform/Numbers.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace filecontents {

namespace {

// The attributes that may accompany a compressed or encrypted file without sending AttributeCode
// back to the plain low byte.
constexpr uint32_t kReadHiddenArchive =
    platform::attr::kReadOnly | platform::attr::kHidden | platform::attr::kArchive;

// A compressed or encrypted code is 0x64 or 0x6C plus 1 for read-only, 2 for hidden and 4 for
// archive.
constexpr uint8_t kCompressedBase = 0x64;
constexpr uint8_t kEncryptedBase = 0x6C;
struct CodeFlag {
    uint8_t offset;
    uint32_t bit;
};
// The offsets are distinct powers of two, so their sum stays within 0 to 7 and each can be tested
// again as a bit.
constexpr std::array<CodeFlag, 3> kCodeFlags{{
    {1, platform::attr::kReadOnly},
    {2, platform::attr::kHidden},
    {4, platform::attr::kArchive},
}};

// Hidden and archive add 2 and 4, so a compressed file with both gets 0x64 + 6 = 0x6A.
uint8_t FlaggedCode(uint8_t base, uint32_t word) {
    uint8_t code = base;
    for (const CodeFlag& flag : kCodeFlags) {
        if (word & flag.bit)
            code += flag.offset;
    }
    return code;
}

// Undoes FlaggedCode, with offset being the code less its base. For 0x6A the offset is 6, which
// sets hidden and archive but not read-only.
uint32_t FlaggedWord(uint32_t base, uint8_t offset) {
    uint32_t word = base;
    for (const CodeFlag& flag : kCodeFlags) {
        if (offset & flag.offset)
            word |= flag.bit;
    }
    return word;
}

struct CodeText {
    uint8_t code;
    std::string_view text;
};

// The letters follow no single order (0x03 is R+H, 0x07 is S+H+R), so the texts are looked up
// whole and not assembled from bits.
constexpr std::array<CodeText, 31> kAttributeTexts{{
    {0x01, "R"},       {0x02, "H"},     {0x03, "R+H"},     {0x04, "S"},     {0x05, "S+R"},
    {0x06, "S+H"},     {0x07, "S+H+R"}, {0x20, "A"},       {0x21, "R+A"},   {0x22, "A+H"},
    {0x23, "A+H+R"},   {0x24, "S+A"},   {0x25, "S+R+A"},   {0x26, "S+H+A"}, {0x27, "S+R+A+H"},
    {0x64, "C"},       {0x65, "C+R"},   {0x66, "C+H"},     {0x67, "C+H+R"}, {0x68, "C+A"},
    {0x69, "C+A+R"},   {0x6A, "C+A+H"}, {0x6B, "C+A+H+R"}, {0x6C, "E"},     {0x6D, "E+R"},
    {0x6E, "E+H"},     {0x6F, "E+H+R"}, {0x70, "E+A"},     {0x71, "E+A+R"}, {0x72, "E+A+H"},
    {0x73, "E+A+H+R"},
}};

// Cuts the next 0x7F-terminated field off the front of rest; empty when there is no separator.
std::optional<std::string_view> TakeField(std::string_view& rest) {
    const size_t separator = rest.find(platform::kFieldSeparator);
    if (separator == std::string_view::npos)
        return std::nullopt;
    const std::string_view field = rest.substr(0, separator);
    rest.remove_prefix(separator + 1);
    return field;
}

// A time is two fields, high half first. On failure rest may already have moved on, so a caller
// has to give up the whole line.
std::optional<platform::FileTime> TakeTime(std::string_view& rest) {
    const auto highField = TakeField(rest);
    if (!highField)
        return std::nullopt;
    const auto lowField = TakeField(rest);
    if (!lowField)
        return std::nullopt;
    const auto high = platform::ParseFileTimeHalf(*highField);
    const auto low = platform::ParseFileTimeHalf(*lowField);
    if (!high || !low)
        return std::nullopt;
    return platform::FileTime::FromHalves(*high, *low);
}

} // namespace

// The low byte is replaced only when exactly one of the compressed and encrypted bits is left
// after the ignored ones are masked off. A file with both, or with a further attribute such as
// system, keeps its low byte.
uint8_t AttributeCode(uint32_t word) {
    uint8_t code = static_cast<uint8_t>(word & 0xFF);
    if (word > 0x100) {
        // Not content-indexed is ignored when telling compressed and encrypted files apart.
        const uint32_t rest = word & ~platform::attr::kNotIndexed & ~kReadHiddenArchive;
        if (rest == platform::attr::kCompressed)
            code = FlaggedCode(kCompressedBase, word);
        else if (rest == platform::attr::kEncrypted)
            code = FlaggedCode(kEncryptedBase, word);
    }
    // An entry made from a real file therefore never carries the 0 that ListedEntryOf gives a
    // damaged line.
    return code == 0 ? 8 : code;
}

// Each range holds eight codes, one for each mix of the three flags. Both are tested before the
// last return, which would hand such a code back as if it were a plain word.
uint32_t AttributeWordOfCode(uint8_t code) {
    if (code >= kCompressedBase && code < kCompressedBase + 8)
        return FlaggedWord(platform::attr::kCompressed, code - kCompressedBase);
    if (code >= kEncryptedBase && code < kEncryptedBase + 8)
        return FlaggedWord(platform::attr::kEncrypted, code - kEncryptedBase);
    if (code == 8 || code >= 0x80)
        return platform::attr::kNormal;
    return code;
}

// The view points into the constant table, so it stays valid after the call.
std::string_view AttributeText(uint8_t code) {
    for (const CodeText& entry : kAttributeTexts) {
        if (entry.code == code)
            return entry.text;
    }
    return {};
}

FileContentsEntry MakeFileContentsEntry(std::string path, std::string digest,
                                        const platform::FileFacts& facts) {
    FileContentsEntry entry;
    entry.path = std::move(path);
    entry.digest = std::move(digest);
    entry.size = facts.size;
    entry.attributeCode = AttributeCode(facts.attributes);
    entry.modified = facts.lastWrite;
    entry.created = facts.creation;
    return entry;
}

std::string FormatEntryLine(const FileContentsEntry& entry) {
    constexpr char kSep = platform::kFieldSeparator;
    std::string line = platform::EscapeRecordText(entry.path);
    line += kSep;
    line += entry.digest;
    line += kSep;
    line += platform::FormatSizeField(entry.size);
    line += kSep;
    line += static_cast<char>(entry.attributeCode);
    line += kSep;
    // Modified comes before created, and high before low, as ParseEntryLine takes them. The
    // separator after the last half is needed too, because TakeField finds a field only by its
    // end.
    for (const platform::FileTime time : {entry.modified, entry.created}) {
        line += platform::FormatFileTimeHalf(time.high());
        line += kSep;
        line += platform::FormatFileTimeHalf(time.low());
        line += kSep;
    }
    return line;
}

std::optional<FileContentsEntry> ParseEntryLine(std::string_view line) {
    std::string_view rest = platform::StripLineEnd(line);
    // Each field is tried only if the one before it was found, so testing size alone covers all
    // three.
    const auto path = TakeField(rest);
    const auto digest = path ? TakeField(rest) : std::nullopt;
    const auto size = digest ? TakeField(rest) : std::nullopt;
    // The attribute code is one raw byte, whatever its value, followed by the separator.
    if (!size || rest.size() < 2 || rest[1] != platform::kFieldSeparator)
        return std::nullopt;
    FileContentsEntry entry;
    entry.attributeCode = static_cast<uint8_t>(rest[0]);
    rest.remove_prefix(2);

    const auto sizeValue = platform::ScanLeadingInteger(*size);
    const auto modified = TakeTime(rest);
    const auto created = modified ? TakeTime(rest) : std::nullopt;
    // created is also empty when modified failed, so one test covers both times. A negative size
    // is refused here, as the cast below would turn it into a huge number.
    if (!sizeValue || *sizeValue < 0 || !created)
        return std::nullopt;
    entry.path = platform::UnescapeRecordText(*path);
    entry.digest = std::string(*digest);
    entry.size = static_cast<uint64_t>(*sizeValue);
    entry.modified = *modified;
    entry.created = *created;
    return entry;
}

FileContentsEntry ListedEntryOf(std::string_view line) {
    if (auto entry = ParseEntryLine(line))
        return std::move(*entry);
    FileContentsEntry damaged;
    damaged.path = EntryLinePath(line);
    // Replaces the default of 8, which stands for a file without attributes.
    damaged.attributeCode = 0;
    return damaged;
}

// Without a separator, find gives npos and substr takes the whole line, so a line cut off inside
// its path still yields what is there.
std::string EntryLinePath(std::string_view line) {
    line = platform::StripLineEnd(line);
    return platform::UnescapeRecordText(line.substr(0, line.find(platform::kFieldSeparator)));
}

// Gathers the paths first and works out canonical spellings in a second pass over the set, so a
// path listed twice is resolved once and all lookups share one folder cache.
ListedPaths ListedPaths::Load(const crypto::PlainCopy& workingCopy) {
    platform::LineReader reader(workingCopy.rewound(), workingCopy.name());
    ListedPaths listed;
    std::string line;
    while (reader.next(line)) {
        // A line with no separator, such as a blank one, is not taken as an entry.
        if (line.find(platform::kFieldSeparator) != std::string::npos)
            listed.insert(EntryLinePath(line));
    }
    platform::CanonicalFolderCache folders;
    // The loop adds only to otherSpellings_ and the blocks, so paths_ does not change while it is
    // walked.
    for (const Stored& entry : listed.paths_) {
        const std::string path(entry.path);
        const std::optional<std::string> canonical =
            platform::CanonicalEntryPath(path, nullptr, &folders);
        if (canonical && *canonical != path) {
            const Key key = KeyOf(*canonical);
            // Two spellings can lead to one canonical path; looking first avoids keeping its bytes
            // twice.
            if (listed.otherSpellings_.find(key) == listed.otherSpellings_.end())
                listed.otherSpellings_.insert(Stored{listed.keep(*canonical), key.hash});
        }
    }
    // The views survive the move, since they point into heap blocks whose ownership moves along
    // with the sets.
    return listed;
}

// Looks before inserting, because keep would use up block space even for a path the set then
// refused. The set stores the kept view, as the caller's bytes may not outlive the call.
void ListedPaths::insert(std::string_view path, size_t hash) {
    if (paths_.find(Key{path, hash}) == paths_.end())
        paths_.insert(Stored{keep(path), hash});
}

std::string_view ListedPaths::keep(std::string_view path) {
    constexpr size_t kBlockSize = 256 * 1024;
    if (path.empty())
        return {};
    // blockUsed_ never exceeds blockSize_, so the subtraction cannot wrap. With 10 bytes left, an
    // 11-byte path starts a new block and the 10 stay unused.
    if (blocks_.empty() || path.size() > blockSize_ - blockUsed_) {
        // A path longer than a block has one to itself.
        blockSize_ = std::max(kBlockSize, path.size());
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(blockSize_));
        blockUsed_ = 0;
    }
    char* const at = blocks_.back().get() + blockUsed_;
    std::memcpy(at, path.data(), path.size());
    blockUsed_ += path.size();
    return {at, path.size()};
}

} // namespace filecontents
