#pragma once

#include "platform/Registry.h"

#include <cstdint>
#include <string>
#include <string_view>

// The line a registry database holds for each value of the store, built by one set of routines
// for creation and every comparison alike, so that an unchanged value gives the same text as its
// stored line.
namespace registry {

// The texts of the lines that are not a value's.
inline constexpr std::string_view kNoValuesType = "REG_SZ";
inline constexpr std::string_view kNoValuesData = " ";
inline constexpr std::string_view kUndefinedText = "Undefined";
inline constexpr std::string_view kErrorText = "Error";
inline constexpr std::string_view kUnrecognisedText = "Unrecognised Data";

// A REG_MULTI_SZ value longer than this shows the large-value notice while its text is built.
inline constexpr size_t kLargeValueBytes = 200000;
// What the window says while such a value's text is built.
inline constexpr std::string_view kLargeValueNotice = "Please wait. - Very large registry value.";

// One line of a registry database or registry component, without its line end.
struct RegistryValueRecord {
    enum class Shape {
        Value,     // a value: its path, type name and data text
        NoValues,  // a key without values: the key's path, "REG_SZ" and one blank
        Undefined, // a key that can't be opened or read: the key's path, "Undefined" twice
        Error,     // a value that can't be read: its path, "Error" twice
    };
    Shape shape = Shape::Value;
    std::string path;     // escaped; a key's path for NoValues and Undefined, else a value's
    std::string typeName; // never escaped: a fixed text
    std::string dataText; // escaped

    // path DEL typeName DEL dataText.
    std::string line() const;
    // line() and CR LF appended to out.
    void appendLineTo(std::string& out) const;
};

// "HKEY_..." "\" key path, the key path escaped (its "\" separators stay); the root key's own path
// is the root name and one "\".
std::string RegistryKeyPath(platform::RegRoot root, std::string_view keyPath);
// The key's path, "\" and the value name escaped; the default value's path ends in "\".
std::string RegistryValuePath(platform::RegRoot root, std::string_view keyPath,
                              std::string_view valueName);

// The type's name: "REG_NONE" .. "REG_QWORD" for 0-11, "Unrecognised Data" for any other.
std::string_view RegistryTypeName(uint32_t type);
// The data as the record holds it, escaped: text types without one terminating NUL (REG_SZ with
// CR, LF, FF, VT and DEL blanked first), DWORDs "%08x" of the first four bytes little-endian,
// REG_QWORD "%16llx" of all eight, every other known type as hex bytes ("%02x " each), an unknown
// type "Unrecognised Data". Missing bytes of a short DWORD or QWORD count as zero.
std::string RegistryDataText(uint32_t type, std::string_view data);
// The same, appended to out.
void AppendRegistryDataText(std::string& out, uint32_t type, std::string_view data);
// Appends "%02x " for each byte: the hex text of binary types, in pieces where a caller polls
// between them.
void AppendRegistryHex(std::string& out, std::string_view bytes);

// A key path as a window shows it: every name byte a line or a field could break on drawn as its
// picture, as the record escaper would have escaped it.
std::string ShownKeyPath(std::string_view keyPath);

RegistryValueRecord ValueRecord(platform::RegRoot root, std::string_view keyPath,
                                const platform::RegValueData& value);
// What every value path of a key starts with: its RegistryKeyPath and "\". A walk makes it once
// per key and builds each of the key's records from it.
std::string RegistryValuePathPrefix(platform::RegRoot root, std::string_view keyPath);
RegistryValueRecord ValueRecordUnder(std::string_view pathPrefix,
                                     const platform::RegValueData& value);
RegistryValueRecord ValueRecordUnder(std::string_view pathPrefix,
                                     const platform::RegValueView& value);
// The line of ValueRecordUnder's record with its line end (appendLineTo), appended to out without
// a record made: for writers of many lines.
void AppendValueLineUnder(std::string& out, std::string_view pathPrefix, std::string_view valueName,
                          uint32_t type, std::string_view data);
RegistryValueRecord NoValuesRecord(platform::RegRoot root, std::string_view keyPath);
RegistryValueRecord UndefinedRecord(platform::RegRoot root, std::string_view keyPath);
RegistryValueRecord ErrorRecord(platform::RegRoot root, std::string_view keyPath,
                                std::string_view valueName);

} // namespace registry
