#include "windows/FileTypeCache.h"

#include "support/FixtureTree.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST(FileTypeCacheTest, DescribesByNameWithoutOpeningTheFile) {
    testsupport::TempDir dir;
    // Opening a FIFO for reading would block the test: the type must come from the name alone.
    testsupport::MakeFifo(dir.file("notes.txt"));
    FileTypeCache types;
    const auto& text = types.describe(QString::fromStdString(dir.file("notes.txt")));
    EXPECT_FALSE(text.icon.isNull());
    EXPECT_NE(text.text, "TXT File");
    EXPECT_EQ(text.text.indexOf(u'.'), -1);
    // One lookup per type: another file of the same type shares the entry.
    EXPECT_EQ(&types.describe("/elsewhere/other.txt"), &text);
}

TEST(FileTypeCacheTest, UnknownTypesAreNamedAfterTheirExtension) {
    FileTypeCache types;
    EXPECT_EQ(types.describe("/data/archive.zzq").text, "ZZQ File");
    EXPECT_EQ(types.describe("/data/other.qqz").text, "QQZ File");
    EXPECT_EQ(types.describe("/data/my.dir/blob0").text, "File"); // a dotted folder is no extension
    EXPECT_EQ(types.describe("/data/.blobrc0").text, "File");
    EXPECT_FALSE(types.describe("/data/archive.zzq").icon.isNull());
}

} // namespace
