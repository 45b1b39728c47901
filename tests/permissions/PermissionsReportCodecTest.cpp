#include "permissions/PermissionsChange.h"

#include "platform/RecordText.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using permissions::PermissionsChange;

// Whatever the check writes, the view reads back as the same change: each change's line as
// recorded, then as found, whether or not either has entries, whatever bytes its path and names
// hold.
TEST(PermissionsReportCodec, EveryChangeTheWriterWritesReadsBackTheSame) {
    const std::vector<PermissionsChange> changes = {
        {"/home/ann/notes.txt", "/home/ann/notes.txt",
         "ann,Owner,2032127\x7Fstaff,Owning Group,1179817\x7F",
         "ann,Owner,2032127\x7Fstaff,Owning Group,1179817\x7F"
         "bob%0A%2C,User,1179817\x7F"},
        {"/", "/", "root,Owner,2032127\x7F", "root,Owner,1179817\x7F"},
        {"/srv/empty", "/srv/empty", "", "0,0,0\x7F"},
        {"/srv/line\nbreak%", platform::EscapeRecordText("/srv/line\nbreak%"),
         "1001,Unnamed account,2032127\x7F", ""},
    };
    std::string report;
    for (const PermissionsChange& change : changes)
        report += permissions::PermissionsChangeRecord(change);

    const auto lines = permissions::ParsePermsChkReport(report);
    ASSERT_TRUE(lines.whole()) << platform::EscapeRecordText(report);
    ASSERT_EQ(lines.lines.size(), 2 * changes.size());
    for (size_t i = 0; i < changes.size(); ++i) {
        const PermissionsChange& change = changes[i];
        SCOPED_TRACE(change.path);
        const permissions::PermsChkLine& recorded = lines.lines[2 * i];
        const permissions::PermsChkLine& found = lines.lines[2 * i + 1];
        EXPECT_EQ(recorded.path, change.storedPath);
        EXPECT_EQ(recorded.entries, change.recorded);
        EXPECT_FALSE(recorded.current);
        EXPECT_EQ(found.path, change.storedPath);
        EXPECT_EQ(found.entries, change.current);
        EXPECT_TRUE(found.current);
    }

    // The entries come apart into their names, still escaped, and masks.
    const std::vector<platform::AccessEntryParts> parts = lines.lines[1].entryParts();
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[2].account, "bob%0A%2C");
    EXPECT_EQ(parts[2].domain, "User");
    EXPECT_EQ(parts[2].mask, 1179817u);
}

} // namespace
