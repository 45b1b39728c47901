/*
 * Plugs the directory-structure comparison into the typed suite that checkers share. The suite
 * records items, changes some and runs a check; here recording walks a fixture drive and stores
 * the file list, its index record and three companion lists, and checking opens that database and
 * compares it with the drive. The mount table, recycle bin and store context are members, so the
 * recording and the check see the same machine.
 */
#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "dirstructure/DirectoryComparison.h"
#include "dirstructure/DirectoryWalk.h"
#include "frames/CheckFrame.h"
#include "platform/FileTime.h"
#include "store/OpenForWork.h"
#include "support/CheckerSuite.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"

#include <sys/xattr.h>

namespace {

using dirstructure::DirectoryChangeCode;
using dirstructure::DirectoryChangeRecord;

// Directory Structure in the checkers' suite: items are files of one fixture drive, each with an
// extended attribute, and a change removes an item's attribute. The comparison finds that in its
// stream pass, after the walk, and only sees items, so none is unreadable; it asks nothing and
// never changes the stored lists.
class DirectoryRow {
public:
    using Change = DirectoryChangeRecord;
    static constexpr bool kChangesFollowItems = true;
    static constexpr bool kKeepsRecord = true;
    static constexpr bool kReadsItems = false;

    void record(const std::vector<std::string>& names) {
        testsupport::MakeDirs(drive_);
        for (const std::string& name : names) {
            testsupport::WriteFile(itemName(name), name);
            // The l-variant acts on the path itself and does not follow a symlink; flags 0 creates
            // the attribute or replaces it.
            if (::lsetxattr(itemName(name).c_str(), kStream, "v", 1, 0) != 0)
                GTEST_SKIP() << "no user extended attributes here";
        }
        dirstructure::DirectoryListWriter writer(
            [this](std::string_view lines) { files_.append(lines); });
        ASSERT_TRUE(dirstructure::WalkDirectoryStructure(mounts_, {}, writer));
        // The writer hands over file lines through the callback, so it is flushed before files_ is
        // stored below.
        writer.flush();
        writer.trashItems(bin_.items());
        inst_.writeDatabase(db_, files_);
        // The seal is taken from the file on disk, so the database must already be written.
        inst_.appendIndexLine(crypto::FormatDatabaseIndexRecord(
            db_, std::nullopt, "D", platform::FileTimeNow(), crypto::SealOfFile(db_)));
        // The companions sit beside the database under its name plus a suffix, "dir.db" giving
        // "dir.dbd", "dir.dba" and "dir.dbBn", and are encrypted with the index vector.
        for (const auto& [suffix, text] :
             {std::pair{"d", writer.folders()}, std::pair{"a", writer.streams()},
              std::pair{"Bn", writer.trash()}})
            crypto::EncryptFromMemory(db_ + suffix, text, inst_.key, crypto::IndexIv());
    }
    void change(const std::string& name) const {
        ASSERT_EQ(::lremovexattr(itemName(name).c_str(), kStream), 0);
    }
    void makeUnreadable(const std::string&) const {}
    std::string itemName(const std::string& name) const { return drive_ + "/" + name; }
    // A change is named by its stream, so item "a" is reported as "<drive>/a:user.origin".
    std::string changeName(const std::string& name) const { return itemName(name) + ":" + kStream; }
    std::string unreadableCause() const { return {}; }

    void check(ui::CheckObserver<Change>& observer) {
        dirstructure::DirectoryComparison comparison(context_, inst_.settings, mounts_, bin_);
        auto opened =
            store::OpenForWork(context_, db_, frames::CheckOpenNeeds(comparison.companions(db_)),
                               frames::CheckOpenTeller(inst_.prompter, db_));
        ASSERT_TRUE(opened);
        comparison.prepare(*opened);
        comparison.compare(observer);
        // Any prompt, such as one about a missing or damaged companion, fails the test here.
        EXPECT_EQ(inst_.prompter.texts(), std::vector<std::string>{});
    }

    void expectChangeFacts(const Change& change, const std::string& name) const {
        EXPECT_EQ(change, (Change{changeName(name), DirectoryChangeCode::StreamRemoved}));
    }

private:
    static constexpr const char* kStream = "user.origin";

    testsupport::Installation inst_;
    // Members initialise in declaration order: the paths and context need inst_, and the mount
    // table needs drive_.
    const std::string drive_ = inst_.file("drive");
    const std::string db_ = inst_.databasePath("dir.db");
    // One line in mountinfo format that makes the fixture folder the mount point of an ext4 drive,
    // so the walk covers that folder as a whole drive.
    const platform::MountTable mounts_ =
        platform::MountTable::Parse("1 0 8:1 / " + drive_ + " rw - ext4 /dev/x rw\n");
    const platform::RecycleBin bin_;
    const session::StoreContext context_ = inst_.store();
    // Appended to and never cleared, so a second record() on the same row would store the first
    // list's lines again.
    std::string files_;
};

} // namespace

namespace testsupport {
INSTANTIATE_TYPED_TEST_SUITE_P(DirectoryStructure, CheckerSuite, DirectoryRow);
}
