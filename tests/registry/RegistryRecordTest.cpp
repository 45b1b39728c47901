/*
 * Pins down the text form of registry records, byte for byte. One test feeds raw value data of
 * each type through the type-name and data-text functions and checks that the two ways of writing
 * a value line agree. The other fixes how paths are joined and escaped, and the shapes of the
 * special records for keys without values, undefined keys and unreadable values.
 */
#include "registry/RegistryRecord.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using platform::RegRoot;
namespace reg = platform::reg;

// Taking unsigned char lets a table row name bytes above 0x7F, such as 0xAB, which a braced list
// of signed char would reject as narrowing.
std::string Bytes(std::initializer_list<unsigned char> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::string Line(RegRoot root, std::string_view key, std::string_view name, uint32_t type,
                 std::string data) {
    platform::RegValueData value;
    value.name = name;
    value.type = type;
    // The size is taken before data is moved from on the next line; afterwards its length is
    // unspecified.
    value.dataLength = static_cast<uint32_t>(data.size());
    value.data = std::move(data);
    return registry::ValueRecord(root, key, value).line();
}

TEST(RegistryRecordTest, TypeNamesAndDataTexts) {
    using namespace std::string_literals;
    struct Case {
        uint32_t type;
        std::string data;
        std::string_view typeName;
        std::string text;
    };
    // Number types are read with the lowest byte first, and missing bytes count as zero: 78 56 34
    // 12 gives 12345678, and a lone 01 gives 00000001. The big-endian type is read the same way,
    // so 12 34 56 78 gives 78563412. A REG_QWORD is padded to 16 places with spaces, not zeros:
    // 100000002 has nine digits and gets seven spaces in front.
    const Case cases[] = {
        {reg::kNone, Bytes({0x00, 0xAB}), "REG_NONE", "00 ab "},
        {reg::kSz, "C:\\dir\0"s, "REG_SZ", "C:\\dir"},
        // REG_SZ blanks its own line breaks, then escapes what is left.
        {reg::kSz,
         "a\r\nb\fc\vd\x7F"
         "e\t%\0"s,
         "REG_SZ", "a  b c d e%09%25"},
        // Other text types keep their bytes, escaped, so no line break reaches the file.
        {reg::kExpandSz, "%PATH%\r\nx\0"s, "REG_EXPAND_SZ", "%25PATH%25%0D%0Ax"},
        {reg::kLink, "link\0"s, "REG_LINK", "link"},
        // Only one terminating NUL goes; bytes after an embedded NUL stay.
        {reg::kSz, "ab\0cd\0"s, "REG_SZ", "ab%00cd"},
        {reg::kSz, "ab\0\0"s, "REG_SZ", "ab%00"},
        {reg::kSz, "no terminator"s, "REG_SZ", "no terminator"},
        {reg::kSz, ""s, "REG_SZ", ""},
        {reg::kBinary, ""s, "REG_BINARY", ""},
        {reg::kBinary, Bytes({0x0d, 0x0a, 0x7f, 0xff}), "REG_BINARY", "0d 0a 7f ff "},
        {reg::kDword, Bytes({0x78, 0x56, 0x34, 0x12}), "REG_DWORD", "12345678"},
        {reg::kDword, Bytes({0x01}), "REG_DWORD", "00000001"},
        // Eight lower-case hex digits, whatever the value.
        {reg::kDword, Bytes({0xEF, 0xCD, 0xAB, 0x89}), "REG_DWORD", "89abcdef"},
        {reg::kDwordBigEndian, Bytes({0x12, 0x34, 0x56, 0x78}), "REG_DWORD_BIG_ENDIAN", "78563412"},
        {reg::kMultiSz, "a\0b\0\0"s, "REG_MULTI_SZ", "61 00 62 00 00 "},
        {reg::kResourceList, Bytes({0x01}), "REG_RESOURCE_LIST", "01 "},
        {reg::kFullResourceDescriptor, Bytes({0x02}), "REG_FULL_RESOURCE_DESCRIPTOR", "02 "},
        {reg::kResourceRequirementsList, Bytes({0x03}), "REG_RESOURCE_REQUIREMENTS_LIST", "03 "},
        {reg::kQword, Bytes({0x02, 0, 0, 0, 0x01, 0, 0, 0}), "REG_QWORD", "       100000002"},
        {reg::kQword, Bytes({0x01}), "REG_QWORD", "               1"},
        {reg::kQword, std::string(8, '\xFF'), "REG_QWORD", "ffffffffffffffff"},
        {12, "x"s, "Unrecognised Data", "Unrecognised Data"},
        {0x80000000u, ""s, "Unrecognised Data", "Unrecognised Data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typeName) + " " + c.text);
        EXPECT_EQ(registry::RegistryTypeName(c.type), c.typeName);
        EXPECT_EQ(registry::RegistryDataText(c.type, c.data), c.text);
        // A line written straight out is the record's line.
        platform::RegValueData value{"v\n%", c.type, c.data, static_cast<uint32_t>(c.data.size())};
        // Starting from text that is already there shows that both writers append and leave
        // earlier lines alone. The name "v\n%" makes both of them escape it.
        std::string appended = "before";
        registry::AppendValueLineUnder(appended, "HKEY_USERS\\k\\", value.name, value.type,
                                       value.data);
        std::string expected = "before";
        registry::ValueRecordUnder("HKEY_USERS\\k\\", value).appendLineTo(expected);
        EXPECT_EQ(appended, expected);
    }
}

TEST(RegistryRecordTest, PathsAndLineShapes) {
    // The expected literal is split before "1" because a hex escape swallows every hex digit after
    // it; "\x7F1" would be one oversized character. "Error" below is split off for the same
    // reason, E being a hex digit.
    EXPECT_EQ(Line(RegRoot::CurrentUser, "Software\\Darirudizi", "Config2", reg::kSz, "1"),
              "HKEY_CURRENT_USER\\Software\\Darirudizi\\Config2\x7FREG_SZ\x7F"
              "1");
    // A value directly under a root, and a default value, whose path ends in "\".
    EXPECT_EQ(Line(RegRoot::LocalMachine, "", "v", reg::kBinary, ""),
              "HKEY_LOCAL_MACHINE\\\\v\x7FREG_BINARY\x7F");
    // Both backslashes are written even when a part is empty. An empty key thus gives two in a
    // row, and an empty name leaves one at the end.
    EXPECT_EQ(registry::RegistryValuePath(RegRoot::ClassesRoot, "k", ""), "HKEY_CLASSES_ROOT\\k\\");
    // Names with line breaks, DEL and '%' stay on their line and in their field.
    EXPECT_EQ(registry::RegistryValuePath(RegRoot::Users, "a\rb\\c%", "n\n\x7F"),
              "HKEY_USERS\\a%0Db\\c%25\\n%0A%7F");

    // A key without values has no backslash after its name, which keeps it apart from that key's
    // default value. Its data is a single space.
    EXPECT_EQ(registry::NoValuesRecord(RegRoot::CurrentConfig, "Empty").line(),
              "HKEY_CURRENT_CONFIG\\Empty\x7FREG_SZ\x7F ");
    EXPECT_EQ(registry::NoValuesRecord(RegRoot::CurrentConfig, "").line(),
              "HKEY_CURRENT_CONFIG\\\x7FREG_SZ\x7F ");
    EXPECT_EQ(registry::UndefinedRecord(RegRoot::CurrentUser, "Shut").line(),
              "HKEY_CURRENT_USER\\Shut\x7FUndefined\x7FUndefined");
    EXPECT_EQ(registry::ErrorRecord(RegRoot::CurrentUser, "K", "gone").line(),
              "HKEY_CURRENT_USER\\K\\gone\x7F"
              "Error\x7F"
              "Error");

    // line() gives the bare record; appendLineTo adds the CR LF.
    std::string out;
    registry::NoValuesRecord(RegRoot::Users, "k").appendLineTo(out);
    EXPECT_EQ(out, "HKEY_USERS\\k\x7FREG_SZ\x7F \r\n");
}

} // namespace
