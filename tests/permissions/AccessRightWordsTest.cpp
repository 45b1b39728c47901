#include "permissions/AccessRightWords.h"

#include "permissions/PermissionsRecord.h"
#include "platform/AccessRights.h"

#include <gtest/gtest.h>

namespace {

using Words = std::vector<std::string_view>;

const Words kAllFourteen = {"List Folder",
                            "Create Files",
                            "Create Folders",
                            "Read",
                            "Write",
                            "Traverse Folder",
                            "Delete Subfolders/Files",
                            "Read Attributes",
                            "Change Attributes",
                            "Read Permissions",
                            "Change Permissions",
                            "Delete",
                            "Full Control",
                            "Execute"};

TEST(AccessMasks, NormalisingMapsGenericRightsAndDropsSynchronize) {
    const struct {
        uint32_t mask;
        uint32_t normalised;
    } cases[] = {
        {0x10000000, 0xF01FF}, // generic all
        {0x80000000, 0x20089}, // generic read
        {0x40000000, 0x20116}, // generic write
        {0x20000000, 0x200A0}, // generic execute
        {0x100000, 0},         // synchronize alone
        {0x1F01FF, 0xF01FF},   //
        {0x20089, 0x20089},    // what a record already holds stays
        {0x80000000 | 0x20, 0x200A9},
        {0x1000000, 0x1000000}, // a bit outside the mapping stays
    };
    for (const auto& c : cases)
        EXPECT_EQ(permissions::NormaliseAccessMask(c.mask), c.normalised) << std::hex << c.mask;
}

TEST(AccessMasks, WordsOfAMaskFollowTheTable) {
    const Words readExecute = {"List Folder",      "Read",   "Traverse Folder", "Read Attributes",
                               "Read Permissions", "Execute"};
    Words allButOwner(kAllFourteen.begin(), kAllFourteen.end());
    allButOwner.erase(allButOwner.begin() + 12); // no "Full Control"
    const struct {
        uint32_t mask;
        Words words;
    } cases[] = {
        {0, {}},
        {2032127, kAllFourteen},   // 0x1F01FF
        {268435456, kAllFourteen}, // generic all
        {0x120089 | 0x20, readExecute},
        {524288, {}}, // the owner bit alone has no word
        {0xF01FF & ~0x80000u, allButOwner},
        {65536, {"Delete"}},
        {0x80000000, {"List Folder", "Read", "Read Attributes", "Read Permissions"}},
        // The rights a permission bit grants: r, w, x and rwx.
        {0x20089, {"List Folder", "Read", "Read Attributes", "Read Permissions"}},
        {0x20116,
         {"Create Files", "Create Folders", "Write", "Change Attributes", "Read Permissions"}},
        {0x200A0, {"Traverse Folder", "Read Attributes", "Read Permissions"}},
        {131519,
         {"List Folder", "Create Files", "Create Folders", "Read", "Write", "Traverse Folder",
          "Read Attributes", "Change Attributes", "Read Permissions", "Execute"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(permissions::AccessRightWords(c.mask), c.words) << std::hex << c.mask;

    Words tableOrder;
    for (const platform::AccessRight& right : platform::AccessRightNames())
        tableOrder.push_back(right.word);
    EXPECT_EQ(tableOrder, kAllFourteen);
}

TEST(AccessEntries, SplitTakesExactlyTwoCommasEscapedNamesAndADecimalMask) {
    const auto parts = platform::SplitAccessEntry("a%2Cb,Default User 7,4294967295");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->account, "a%2Cb");
    EXPECT_EQ(parts->domain, "Default User 7");
    EXPECT_EQ(parts->mask, 4294967295u);
    const auto none = platform::SplitAccessEntry("0,0,0");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->account, "0");
    EXPECT_EQ(none->mask, 0u);
    for (const std::string_view bad :
         {"", "nocomma", "one,comma", "a,b,c,5", "a,b,", "a,b,-1", "a,b,4294967296", "a,b,1x",
          "a\x7F,b,1", "a,b%,1", "a\r,b,1"})
        EXPECT_FALSE(platform::SplitAccessEntry(bad)) << bad;
}

// The names as the log writes every outside text: a stored comma is a comma again, while a
// control character and a '%' stay escaped, so no name can break the block.
TEST(AccessEntries, TheLogBlockShowsNamesAsTheLogEscapesThemAndOneWordALine) {
    EXPECT_EQ(permissions::AccessEntryLines("0,0,0"), "Account: 0\nDomain: 0\nPermissions: \n\n");
    EXPECT_EQ(permissions::AccessEntryLines("ann%2Cx%0A,Owner 4242,65536"),
              "Account: ann,x%0A\nDomain: Owner 4242\nPermissions: \nDelete\n\n");
    EXPECT_EQ(permissions::AccessEntryLines("50%25%09off,grp%0D%2C%7F,0"),
              "Account: 50%25%09off\nDomain: grp%0D,%7F\nPermissions: \n\n");
    EXPECT_EQ(permissions::AccessEntryLines("Everyone,Other,131209"),
              "Account: Everyone\nDomain: Other\nPermissions: \nList Folder\nRead\n"
              "Read Attributes\nRead Permissions\n\n");
    // A damaged entry is shown as it stands, with no rights.
    EXPECT_EQ(permissions::AccessEntryLines("stray"),
              "Account: stray\nDomain: \nPermissions: \n\n");
}

} // namespace
