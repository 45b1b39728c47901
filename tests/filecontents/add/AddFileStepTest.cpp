#include "filecontents/add/AddFileStep.h"

#include "crypto/StorePaths.h"
#include "crypto/StoreTestSupport.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "support/BackupCopies.h"
#include "support/FailingStore.h"
#include "support/FixtureTree.h"
#include "support/TempDir.h"

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace filecontents;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

const crypto::FileKey kKey = storetest::KeyFrom(5);

} // namespace

// The step lists and copies one version of a regular file, or neither: a file that grows while
// it is read, a symlink and a cancelled digest leave the store as it was.
TEST(AddFileStep, TheEntryAndTheCopyAreOfOneVersionOrNeitherIsMade) {
    testsupport::TempDir dir;
    const int64_t number = crypto::CreateBackupStore(dir.path(), 1, kKey, "");
    const crypto::BackupStoreAccess access{crypto::BackupStoreOf(dir.path(), number), kKey,
                                           nullptr};
    crypto::BackupStoreWriter writer(access, crypto::kCopyPlain);
    const std::string steady = dir.file("steady"), growing = dir.file("growing"),
                      link = dir.file("link");
    WriteFile(steady, std::string(100000, 's'));
    WriteFile(growing, std::string(3 << 20, 'g'));
    ASSERT_EQ(::symlink(steady.c_str(), link.c_str()), 0);

    struct Case {
        const char* what;
        std::string path;
        std::function<bool(uint64_t)> progress;
        int cause; // -1: added; 0: cancelled
    };
    const std::vector<Case> cases = {
        {"grows while read", growing,
         [&](uint64_t) {
             if (FILE* file = std::fopen(growing.c_str(), "ab")) {
                 std::fputs("more", file);
                 std::fclose(file);
             }
             return true;
         },
         platform::kCauseSharingViolation},
        {"symlink", link, {}, platform::kCauseInvalidFile},
        {"cancelled", steady, [](uint64_t) { return false; }, 0},
        {"steady", steady, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const crypto::BackupAppender::Mark before = writer.mark();
        try {
            const std::optional<AddedFile> added =
                AddFileStep(c.path, crypto::DigestAlgorithm::Md5, c.progress, &writer);
            EXPECT_EQ(c.cause, added ? -1 : 0);
            if (added) {
                EXPECT_EQ(added->line.substr(0, c.path.size() + 1), c.path + "\x7F");
                EXPECT_EQ(added->mark->storeLength, before.storeLength);
            }
        } catch (const platform::FileError& error) {
            EXPECT_EQ(error.cause(), c.cause);
            EXPECT_EQ(error.path(), c.path);
        }
        if (c.cause != -1) {
            EXPECT_EQ(writer.mark().storeLength, before.storeLength);
        }
    }
    testsupport::CommitBackupRun(writer, access);
    EXPECT_EQ(ReadFile(access.store.filePath), ReadFile(steady));
    ASSERT_EQ(crypto::ReadBackupIndex(access).size(), 1u);
    EXPECT_EQ(crypto::ReadBackupIndex(access)[0].path, steady);
}

// A large file's encrypted copy is made in the same read as its digest. It is in the Backup File
// before the step returns, as one made from the descriptor would be, and holds the file's bytes;
// a file that grows while read, and a disk that fills while its copy is made, leave the store as
// it was. A disk with room for the copy once but not twice still takes it: the copy made in the
// read waits beside the store until the store takes its bytes in.
TEST(AddFileStep, ALargeFileIsCopiedInTheReadOfItsDigestOrNotAtAll) {
    testsupport::TempDir dir;
    const std::string files = dir.file("files"), storeFolder = dir.file("store");
    ASSERT_EQ(::mkdir(files.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(storeFolder.c_str(), 0700), 0);
    const int64_t number = crypto::CreateBackupStore(storeFolder, 1, kKey, "");
    const crypto::BackupStoreAccess access{crypto::BackupStoreOf(storeFolder, number), kKey,
                                           nullptr};
    crypto::BackupStoreWriter writer(access, crypto::kCopyEncrypted);
    std::string contents((5 << 20) + 7, '\0');
    for (size_t i = 0; i < contents.size(); ++i)
        contents[i] = char(i * 131 + (i >> 12));
    const std::string large = files + "/large", growing = files + "/growing";
    WriteFile(large, contents);
    WriteFile(growing, contents);

    {
        const testsupport::FailingStore full(storeFolder, 1 << 20);
        EXPECT_THROW(AddFileStep(large, crypto::DigestAlgorithm::Md5, {}, &writer),
                     platform::FileError);
        EXPECT_TRUE(full.refused());
    }
    EXPECT_EQ(writer.mark().storeLength, 0u);
    EXPECT_EQ(ReadFile(access.store.filePath), "");

    try {
        AddFileStep(
            growing, crypto::DigestAlgorithm::Md5,
            [&](uint64_t) {
                if (FILE* file = std::fopen(growing.c_str(), "ab")) {
                    std::fputs("more", file);
                    std::fclose(file);
                }
                return true;
            },
            &writer);
        FAIL() << "a file that grew while read was added";
    } catch (const platform::FileError& error) {
        EXPECT_EQ(error.cause(), platform::kCauseSharingViolation);
        EXPECT_EQ(error.path(), growing);
    }
    EXPECT_EQ(writer.mark().storeLength, 0u);

    const uint64_t stored =
        crypto::BackupCopyEncoder::StoredLength(crypto::kCopyEncrypted, contents.size());
    std::optional<AddedFile> added;
    {
        const testsupport::FailingStore roomForOne(storeFolder, stored + stored / 2);
        added = AddFileStep(large, crypto::DigestAlgorithm::Md5, {}, &writer);
        EXPECT_FALSE(roomForOne.refused());
    }
    ASSERT_TRUE(added);
    EXPECT_EQ(writer.written().storeLength, stored) << "the copy is not in the Backup File yet";
    EXPECT_EQ(ReadFile(access.store.filePath).size(), stored);
    testsupport::CommitBackupRun(writer, access);
    const std::optional<crypto::BackupCopyLocation> copy = crypto::FindBackupCopy(access, large);
    ASSERT_TRUE(copy);
    const std::string extracted = dir.file("extracted");
    crypto::ExtractBackupCopy(access, *copy, extracted);
    EXPECT_TRUE(ReadFile(extracted) == contents);
}
