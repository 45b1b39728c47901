/*
 * Fits the services checker into the typed suite shared by the checkers. The row writes units to a
 * tree of its own, stores their listing as a sealed database, then rewrites a unit's command so
 * that the checker finds stored and live records apart.
 */
#include "ServiceFixture.h"
#include "crypto/DatabaseIndex.h"
#include "frames/CheckFrame.h"
#include "platform/FileServiceSource.h"
#include "services/ServiceChecker.h"
#include "store/OpenForWork.h"
#include "support/CheckerSuite.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"

namespace {

using testsupport::UnitTree;

// The services in the checkers' suite: items are service units of a unit tree of the row's own,
// a change gives one another command. A unit that can't be read is compared as its cut record,
// and the checks report, they never change the database.
class ServicesRow {
public:
    using Change = services::ServiceChange;
    static constexpr bool kReadsItems = false;
    static constexpr bool kKeepsRecord = true;

    void record(const std::vector<std::string>& names) {
        for (const std::string& name : names)
            writeUnit(name, "recorded");
        // The order matters: the listing needs the units on disk, and the seal in the index line
        // is taken from the database file, so that file must be written first.
        install_.writeDatabase(db_, servicetest::ListedText(source_));
        install_.appendIndexLine(crypto::FormatDatabaseIndexRecord(
            db_, std::nullopt, "S", platform::FileTimeNow(), crypto::SealOfFile(db_)));
    }
    // Rewrites the unit file only; the database keeps the recorded command, and that difference is
    // what the check finds.
    void change(const std::string& name) const { writeUnit(name, "changed"); }
    void makeUnreadable(const std::string&) const {}
    std::string itemName(const std::string& name) const { return name + ".service"; }
    std::string unreadableCause() const { return {}; }

    void check(ui::CheckObserver<Change>& observer) {
        services::ServiceChecker checker(source_);
        std::optional<store::OpenedDatabase> opened =
            store::OpenForWork(install_.store(), db_, frames::CheckOpenNeeds(), {});
        // Returns from check() before an empty result is dereferenced. prepare() then hands the
        // checker the opened database ahead of compare().
        ASSERT_TRUE(opened);
        checker.prepare(*opened);
        checker.compare(observer);
    }

    void expectChangeFacts(const Change& change, const std::string& name) const {
        EXPECT_EQ(change.code, services::ServiceChangeCode::Changed);
        EXPECT_EQ(change.name, itemName(name));
        // The separators on both sides make this match a whole field, not a part of a longer
        // command.
        EXPECT_NE(change.storedRecord.find("\x7F/bin/recorded\x7F"), std::string::npos);
        EXPECT_NE(change.liveRecord.find("\x7F/bin/changed\x7F"), std::string::npos);
    }

private:
    void writeUnit(const std::string& name, const std::string& command) const {
        testsupport::WriteFile(tree_.path() + std::string(UnitTree::kVendor) + "/" + itemName(name),
                               "[Service]\nExecStart=/bin/" + command + "\n");
    }

    // Members are initialised in this order: db_ needs install_, and source_ needs the path of
    // tree_, so both must stay below what they use.
    testsupport::Installation install_;
    testsupport::TempDir tree_;
    const std::string db_ = install_.databasePath("servs");
    platform::FileServiceSource source_{tree_.path(), UnitTree::NoModules(tree_.path())};
};

} // namespace

namespace testsupport {
INSTANTIATE_TYPED_TEST_SUITE_P(Services, CheckerSuite, ServicesRow);
}
