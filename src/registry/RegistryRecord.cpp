/*
 * Turns registry keys and values into the text lines of a registry database. A path is built from
 * the root name, the escaped key path and, for a value, the escaped value name; the type number
 * picks both the type name and the way the data is written. Lines come either from a
 * RegistryValueRecord or straight from AppendValueLineUnder, and both ways share the same path,
 * type and data routines. Their output must stay identical byte for byte, because a comparison
 * matches live lines against stored ones.
 */
#include "registry/RegistryRecord.h"

#include "platform/RecordText.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace registry {

namespace {

// Indexed by the type number, so the order is fixed: 4 gives REG_DWORD and 11 REG_QWORD.
constexpr std::array<std::string_view, 12> kTypeNames = {
    "REG_NONE",
    "REG_SZ",
    "REG_EXPAND_SZ",
    "REG_BINARY",
    "REG_DWORD",
    "REG_DWORD_BIG_ENDIAN",
    "REG_LINK",
    "REG_MULTI_SZ",
    "REG_RESOURCE_LIST",
    "REG_FULL_RESOURCE_DESCRIPTOR",
    "REG_RESOURCE_REQUIREMENTS_LIST",
    "REG_QWORD",
};

// The first count bytes as a little-endian number, missing bytes zero.
uint64_t LittleEndian(std::string_view data, size_t count) {
    // Bytes 34 12 give 0x34 + (0x12 << 8) = 0x1234. The cast through unsigned char keeps a byte of
    // 0x80 or more from being sign-extended over the higher bytes.
    uint64_t value = 0;
    for (size_t i = 0; i < count && i < data.size(); ++i)
        value |= static_cast<uint64_t>(static_cast<unsigned char>(data[i])) << (8 * i);
    return value;
}

// A text value's bytes without the one NUL that ends it.
std::string_view WithoutTerminator(std::string_view data) {
    // Only one NUL goes: data ending in two keeps the first of them, which is then left to the
    // escaper.
    if (!data.empty() && data.back() == '\0')
        data.remove_suffix(1);
    return data;
}

bool IsLineBreak(char c) {
    return c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == '\x7F';
}

// A REG_SZ's text with CR, LF, FF, VT and DEL blanked, escaped onto out; text without them, nearly
// all, is escaped as it stands.
void AppendBlankedText(std::string& out, std::string_view text) {
    if (std::none_of(text.begin(), text.end(), IsLineBreak)) {
        platform::AppendEscapedRecordText(out, text);
        return;
    }
    std::string blanked(text);
    std::replace_if(blanked.begin(), blanked.end(), IsLineBreak, ' ');
    platform::AppendEscapedRecordText(out, blanked);
}

RegistryValueRecord KeyRecord(RegistryValueRecord::Shape shape, platform::RegRoot root,
                              std::string_view keyPath, std::string_view type,
                              std::string_view data) {
    RegistryValueRecord record;
    record.shape = shape;
    record.path = RegistryKeyPath(root, keyPath);
    record.typeName = type;
    record.dataText = data;
    return record;
}

} // namespace

std::string RegistryValueRecord::line() const {
    std::string out;
    // The 2 is for the two field separators.
    out.reserve(path.size() + typeName.size() + dataText.size() + 2);
    out += path;
    out += platform::kFieldSeparator;
    out += typeName;
    out += platform::kFieldSeparator;
    out += dataText;
    return out;
}

// Fields and separators must stay as in line(): creation may store this form, while the checker
// compares with line().
void RegistryValueRecord::appendLineTo(std::string& out) const {
    out += path;
    out += platform::kFieldSeparator;
    out += typeName;
    out += platform::kFieldSeparator;
    out += dataText;
    out += platform::kCrLf;
}

std::string RegistryKeyPath(platform::RegRoot root, std::string_view keyPath) {
    std::string path(platform::RegRootName(root));
    path += '\\';
    platform::AppendEscapedRecordText(path, keyPath);
    return path;
}

// For a root key RegistryKeyPath already ends in "\", so the prefix ends in two of them. Stored
// paths have this form, so the second must not be dropped.
std::string RegistryValuePathPrefix(platform::RegRoot root, std::string_view keyPath) {
    std::string prefix = RegistryKeyPath(root, keyPath);
    prefix += '\\';
    return prefix;
}

std::string RegistryValuePath(platform::RegRoot root, std::string_view keyPath,
                              std::string_view valueName) {
    std::string path = RegistryValuePathPrefix(root, keyPath);
    platform::AppendEscapedRecordText(path, valueName);
    return path;
}

std::string ShownKeyPath(std::string_view keyPath) {
    return platform::ShownRecordText(platform::EscapeRecordText(keyPath));
}

// Numbers from 12 up fall outside the table and get the fixed text.
std::string_view RegistryTypeName(uint32_t type) {
    return type < kTypeNames.size() ? kTypeNames[type] : kUnrecognisedText;
}

void AppendRegistryHex(std::string& out, std::string_view bytes) {
    // Each byte's "%02x " as one four-byte store, the next byte's overwriting the fourth: a large
    // value's text is megabytes.
    static constexpr auto kTriples = [] {
        // Byte 0x3f takes digits 3 and 15, giving "3f " and a NUL that fills the fourth place.
        constexpr char kDigits[] = "0123456789abcdef";
        std::array<std::array<char, 4>, 256> triples{};
        for (size_t b = 0; b < triples.size(); ++b)
            triples[b] = {kDigits[b >> 4], kDigits[b & 0xF], ' ', '\0'};
        return triples;
    }();
    // A full piece is 3 * 256 = 768 characters; the one extra place in the buffer takes the NUL of
    // the last four-byte store.
    constexpr size_t kPiece = 256;
    // Written through a small buffer: growing the text first would fill it with zeros only to
    // write over them.
    char piece[3 * kPiece + 1];
    out.reserve(out.size() + 3 * bytes.size());
    for (size_t at = 0; at < bytes.size(); at += kPiece) {
        char* to = piece;
        for (const char c : bytes.substr(at, kPiece)) {
            std::memcpy(to, kTriples[static_cast<unsigned char>(c)].data(), 4);
            to += 3;
        }
        // The length is taken from the write position, so the last NUL stays out. 300 bytes go out
        // as 768 and then 132 characters, 900 in all.
        out.append(piece, static_cast<size_t>(to - piece));
    }
}

void AppendRegistryDataText(std::string& out, uint32_t type, std::string_view data) {
    char number[24];
    switch (type) {
    case platform::reg::kSz:
        AppendBlankedText(out, WithoutTerminator(data));
        return;
    case platform::reg::kExpandSz:
    case platform::reg::kLink:
        platform::AppendEscapedRecordText(out, WithoutTerminator(data));
        return;
    case platform::reg::kDword:
    case platform::reg::kDwordBigEndian:
        // Both DWORD types are read in the same byte order, so a REG_DWORD_BIG_ENDIAN with bytes
        // 00 00 00 01 is written as "01000000".
        std::snprintf(number, sizeof number, "%08x", static_cast<unsigned>(LittleEndian(data, 4)));
        out += number;
        return;
    case platform::reg::kQword:
        // Padded with blanks, not zeros: 255 becomes fourteen blanks and "ff". Changing the
        // padding would make unchanged values differ from their stored lines.
        std::snprintf(number, sizeof number, "%16llx",
                      static_cast<unsigned long long>(LittleEndian(data, 8)));
        out += number;
        return;
    // REG_MULTI_SZ is written as hex too, which keeps the NULs between its strings.
    case platform::reg::kNone:
    case platform::reg::kBinary:
    case platform::reg::kMultiSz:
    case platform::reg::kResourceList:
    case platform::reg::kFullResourceDescriptor:
    case platform::reg::kResourceRequirementsList:
        AppendRegistryHex(out, data);
        return;
    default:
        out += kUnrecognisedText;
    }
}

std::string RegistryDataText(uint32_t type, std::string_view data) {
    std::string text;
    AppendRegistryDataText(text, type, data);
    return text;
}

RegistryValueRecord ValueRecord(platform::RegRoot root, std::string_view keyPath,
                                const platform::RegValueData& value) {
    return ValueRecordUnder(RegistryValuePathPrefix(root, keyPath), value);
}

// Passes on to the view overload, so that both forms of a value get their record from one routine.
RegistryValueRecord ValueRecordUnder(std::string_view pathPrefix,
                                     const platform::RegValueData& value) {
    return ValueRecordUnder(pathPrefix, platform::RegValueView{value.name, value.type, value.data});
}

RegistryValueRecord ValueRecordUnder(std::string_view pathPrefix,
                                     const platform::RegValueView& value) {
    // The shape keeps its default, Value.
    RegistryValueRecord record;
    record.path.reserve(pathPrefix.size() + value.name.size());
    record.path = pathPrefix;
    platform::AppendEscapedRecordText(record.path, value.name);
    record.typeName = RegistryTypeName(value.type);
    record.dataText = RegistryDataText(value.type, value.data);
    return record;
}

// Must give the same bytes as ValueRecordUnder followed by appendLineTo; a difference in either
// would show up as changes in a comparison of an unchanged store.
void AppendValueLineUnder(std::string& out, std::string_view pathPrefix, std::string_view valueName,
                          uint32_t type, std::string_view data) {
    out += pathPrefix;
    platform::AppendEscapedRecordText(out, valueName);
    out += platform::kFieldSeparator;
    out += RegistryTypeName(type);
    out += platform::kFieldSeparator;
    AppendRegistryDataText(out, type, data);
    out += platform::kCrLf;
}

// The path is the key's own, without the closing "\" that a default value's path has, so for a key
// below the root the two can't be mistaken for each other.
RegistryValueRecord NoValuesRecord(platform::RegRoot root, std::string_view keyPath) {
    return KeyRecord(RegistryValueRecord::Shape::NoValues, root, keyPath, kNoValuesType,
                     kNoValuesData);
}

RegistryValueRecord UndefinedRecord(platform::RegRoot root, std::string_view keyPath) {
    return KeyRecord(RegistryValueRecord::Shape::Undefined, root, keyPath, kUndefinedText,
                     kUndefinedText);
}

// Uses the same path the value has when it can be read. A value that becomes unreadable is
// therefore matched with its stored line and reported as changed, not as one removed and one
// added.
RegistryValueRecord ErrorRecord(platform::RegRoot root, std::string_view keyPath,
                                std::string_view valueName) {
    RegistryValueRecord record;
    record.shape = RegistryValueRecord::Shape::Error;
    record.path = RegistryValuePath(root, keyPath, valueName);
    record.typeName = kErrorText;
    record.dataText = kErrorText;
    return record;
}

} // namespace registry
