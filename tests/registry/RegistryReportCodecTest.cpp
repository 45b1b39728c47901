/*
 * Checks that the report writer and the report parser agree. A list of changes is written into one
 * string, parsed back as a whole and compared entry by entry, so order and count have to survive
 * as well as the fields.
 */
#include "platform/RecordText.h"
#include "registry/RegistryChange.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using registry::RegistryChange;
using registry::RegistryChangeCode;

constexpr char kDel = '\x7F';

// Builds type and data joined by the separator, the form in which a change holds its stored and
// live texts.
std::string Text(std::string_view type, std::string_view data) {
    return std::string(type) + kDel + std::string(data);
}

// Whatever the check writes, the view reads back as the same change: each code, its record's
// type and data as recorded or as found, and the path cut at its root.
TEST(RegistryReportCodec, EveryChangeTheWriterWritesReadsBackTheSame) {
    // A side that does not exist is left empty: an added record has no stored text, a removed one
    // no live text.
    const std::vector<RegistryChange> changes = {
        {RegistryChangeCode::Changed, "HKEY_CURRENT_USER\\Software\\Darirudizi\\Config\\Config15",
         Text("REG_DWORD", "00001388"), Text("REG_SZ", "5000")},
        {RegistryChangeCode::Added, "HKEY_LOCAL_MACHINE\\Software\\New\\", "",
         Text("REG_BINARY", "01 02 ")},
        {RegistryChangeCode::Removed, "HKEY_USERS\\.DEFAULT", Text("REG_SZ", " "), ""},
        {RegistryChangeCode::Removed,
         "HKEY_CURRENT_USER\\Software\\" + platform::EscapeRecordText("line\nbreak%\x7F"),
         Text("Error", "Error"), ""},
        {RegistryChangeCode::Changed, "HKEY_CURRENT_CONFIG\\\\Mode", Text("REG_SZ", ""),
         Text("REG_MULTI_SZ", "a%00b")},
    };
    std::string report;
    for (const RegistryChange& change : changes)
        report += registry::RegistryReportLine(change);

    const auto lines = registry::ParseRegChkReport(report);
    ASSERT_TRUE(lines.whole()) << platform::EscapeRecordText(report);
    // The loop indexes both lists with i, so their sizes have to match first.
    ASSERT_EQ(lines.lines.size(), changes.size());
    for (size_t i = 0; i < changes.size(); ++i) {
        const RegistryChange& change = changes[i];
        const registry::RegChkLine& read = lines.lines[i];
        SCOPED_TRACE(platform::EscapeRecordText(change.path));
        EXPECT_EQ(read.path, change.path);
        EXPECT_EQ(read.code, registry::CodeText(change.code));
        // The first type and data pair of a line is the live one for an added record and the
        // stored one otherwise. Only a changed record carries a second pair.
        const bool added = change.code == RegistryChangeCode::Added;
        EXPECT_EQ(Text(read.type, read.data), added ? change.liveText : change.storedText);
        if (change.code == RegistryChangeCode::Changed)
            EXPECT_EQ(Text(read.newType, read.newData), change.liveText);
        else
            EXPECT_TRUE(read.newType.empty() && read.newData.empty());
        // The cut takes out just the first backslash, so the path with two after
        // HKEY_CURRENT_CONFIG keeps one at the start of below().
        EXPECT_EQ(std::string(read.root()) + "\\" + std::string(read.below()), change.path);
    }
}

} // namespace
