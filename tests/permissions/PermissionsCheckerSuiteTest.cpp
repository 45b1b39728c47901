/*
 * Plugs the permissions comparison into the typed checker suite. The row records named files in a
 * sealed database, changes one by chmod, and runs the check with the suite's observer. Recorded
 * and current entries both come from CurrentPermissionsRecord, so a difference reflects the file
 * and not the way it was read.
 */
#include "crypto/DatabaseIndex.h"
#include "frames/CheckFrame.h"
#include "permissions/PermissionsComparison.h"
#include "permissions/PermissionsRecord.h"
#include "platform/FileTime.h"
#include "store/OpenForWork.h"
#include "support/CheckerSuite.h"
#include "support/FixtureMounts.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"

#include <sys/stat.h>

namespace {

using permissions::PermissionsChange;

// Permissions in the checkers' suite: items are files of one fixture drive and a change is a
// chmod. A path that cannot be read is compared as the no-list text, so none is unreadable, and
// the check never changes the stored lines.
class PermissionsRow {
public:
    using Change = PermissionsChange;
    static constexpr bool kKeepsRecord = true;
    static constexpr bool kReadsItems = false;

    void record(const std::vector<std::string>& names) {
        std::string lines;
        permissions::PermissionsRecordReader reader;
        for (const std::string& name : names) {
            testsupport::WriteFile(itemName(name), name);
            ::chmod(itemName(name).c_str(), 0644);
            lines += permissions::PermissionsRecordLine(
                itemName(name), *permissions::CurrentPermissionsRecord(reader, itemName(name)));
        }
        // The database must be on disk before its index line is made, since SealOfFile reads the
        // finished file; a later write would leave the seal stale.
        inst_.writeDatabase(db_, lines);
        inst_.appendIndexLine(crypto::FormatDatabaseIndexRecord(
            db_, std::nullopt, "P", platform::FileTimeNow(), crypto::SealOfFile(db_)));
    }
    // From 0644 to 0600 the group and others lose read, so their entries go from 131209 to 0 while
    // the owner's stays.
    void change(const std::string& name) const { ::chmod(itemName(name).c_str(), 0600); }
    void makeUnreadable(const std::string&) const {}
    std::string itemName(const std::string& name) const { return drive_ + "/" + name; }
    std::string unreadableCause() const { return {}; }

    void check(ui::CheckObserver<Change>& observer) {
        auto opened = store::OpenForWork(context_, db_, frames::CheckOpenNeeds(),
                                         frames::CheckOpenTeller(inst_.prompter, db_));
        // On failure this returns at once, so the opened database is never dereferenced when
        // empty.
        ASSERT_TRUE(opened);
        permissions::PermissionsComparison comparison(mounts_);
        comparison.prepare(*opened);
        comparison.compare(observer);
        EXPECT_EQ(inst_.prompter.texts(), std::vector<std::string>{});
    }

    void expectChangeFacts(const Change& change, const std::string& name) const {
        permissions::PermissionsRecordReader reader;
        EXPECT_EQ(change.path, itemName(name));
        // Reads the file again now, so this holds only while the file keeps the mode the check
        // saw.
        EXPECT_EQ(change.current, *permissions::CurrentPermissionsRecord(reader, itemName(name)));
        EXPECT_NE(change.recorded, change.current);
    }

private:
    // Members are initialised in this order: the paths and the context need inst_, and mounts_
    // needs drive_.
    testsupport::Installation inst_;
    const std::string drive_ = inst_.file("drive");
    const std::string db_ = inst_.databasePath("perms");
    const platform::MountTable mounts_ = testsupport::FixtureMounts({drive_});
    session::StoreContext context_ = inst_.store();
};

} // namespace

namespace testsupport {
INSTANTIATE_TYPED_TEST_SUITE_P(Permissions, CheckerSuite, PermissionsRow);
}
