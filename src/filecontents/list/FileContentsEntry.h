#pragma once

#include "crypto/PlainCopy.h"
#include "platform/FileFacts.h"
#include "platform/FileTime.h"
#include "platform/RecordText.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// One line of a file-contents database (and of the file-contents part of a complete-system
// database): path, digest, size, attribute code, modified time and created time, each field
// followed by 0x7F. Every writer builds the line here and every reader parses it here.
namespace filecontents {

struct FileContentsEntry {
    std::string path;   // as the file was found; escaped only inside the stored line
    std::string digest; // lower-case hexadecimal
    uint64_t size = 0;
    uint8_t attributeCode = 8;
    platform::FileTime modified;
    platform::FileTime created;
};

// Appenders end a line with CR LF; readers also take LF alone.
inline constexpr std::string_view kEntryLineEnd = platform::kCrLf;

// The one-byte code stored for a file's attribute word: 0x64..0x6B for compressed and 0x6C..0x73
// for encrypted files whose other attributes are only read-only, hidden and archive; the low byte
// of the word for everything else; 8 in place of a zero byte.
uint8_t AttributeCode(uint32_t attributeWord);

// The attribute word a stored code stands for, as the tests of listed entries read it: a plain
// code (read-only, hidden, system, archive) is its own word, a compressed or encrypted code gives
// that bit with its read-only, hidden and archive bits, 8 and every code from 0x80 mean no
// attributes (normal), and any other code keeps its byte, which no test but "any" accepts.
uint32_t AttributeWordOfCode(uint8_t code);

// The attribute column text of a stored code ("R", "S+H", "C+A+R", ...); empty for other codes.
std::string_view AttributeText(uint8_t code);

// An entry from a file's digest and the facts of the descriptor that was digested.
FileContentsEntry MakeFileContentsEntry(std::string path, std::string digest,
                                        const platform::FileFacts& facts);

// The line without its line end.
std::string FormatEntryLine(const FileContentsEntry& entry);

// Parses a line (a trailing line end is ignored, and so is anything after the eighth 0x7F).
// Empty when the line is cut short or a number cannot be read.
std::optional<FileContentsEntry> ParseEntryLine(std::string_view line);

// The entry a line stands for in the list: the parsed entry, or for a damaged line its path alone
// (no digest, attribute code 0), so the user still sees which entry it is and can select it.
FileContentsEntry ListedEntryOf(std::string_view line);

// The path of a line: its first field, decoded. Cheaper than a full parse for the listed test.
std::string EntryLinePath(std::string_view line);

// The listed test: the paths of a working copy, read once, compared exactly. Adds compare
// canonical paths; an entry listed under another spelling of its folder (one written before
// locations were made canonical, or through a symlinked folder) also answers to its canonical
// path, so it is not listed again.
class ListedPaths {
public:
    // A path with its hash, worked out once for a test and the insert that may follow it.
    struct Key {
        std::string_view path;
        size_t hash = 0;
    };
    static Key KeyOf(std::string_view path) { return {path, std::hash<std::string_view>{}(path)}; }

    // Reads every line of a plain working copy. Throws platform::FileError.
    static ListedPaths Load(const crypto::PlainCopy& workingCopy);

    bool contains(std::string_view path) const { return contains(KeyOf(path)); }
    bool contains(const Key& key) const {
        return paths_.find(key) != paths_.end() ||
               (!otherSpellings_.empty() && otherSpellings_.find(key) != otherSpellings_.end());
    }
    void insert(std::string_view path) { insert(path, KeyOf(path).hash); }
    // hash is KeyOf(path).hash. A path already held is not kept again.
    void insert(std::string_view path, size_t hash);
    size_t size() const { return paths_.size(); }
    // Room for count paths without a rehash.
    void reserve(size_t count) { paths_.reserve(count); }

private:
    // Each path is kept with its hash, so that neither a lookup nor a rehash hashes it again. Its
    // bytes lie in blocks the set owns and never moves, so a path costs its bytes and no
    // allocation of its own: at a million paths, a string each would take a third more memory.
    struct Stored {
        std::string_view path;
        size_t hash = 0;
    };
    struct HashOf {
        using is_transparent = void;
        size_t operator()(const Stored& stored) const noexcept { return stored.hash; }
        size_t operator()(const Key& key) const noexcept { return key.hash; }
    };
    struct SamePath {
        using is_transparent = void;
        template <class A, class B> bool operator()(const A& a, const B& b) const noexcept {
            return a.path == b.path;
        }
    };
    using Set = std::unordered_set<Stored, HashOf, SamePath>;

    // A copy of path in the blocks.
    std::string_view keep(std::string_view path);

    Set paths_;
    Set otherSpellings_; // canonical paths of entries spelt otherwise
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t blockSize_ = 0; // of the last block
    size_t blockUsed_ = 0; // bytes of it taken
};

} // namespace filecontents
