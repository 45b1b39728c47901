#pragma once

#include "support/RecordingCheckObserver.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// The behaviour every kind's checker shares, written once and run for each kind: a kind's test
// folder gives a row and instantiates the suite with it
// (INSTANTIATE_TYPED_TEST_SUITE_P(Kind, CheckerSuite, Row)).
//
// A row is a fixture of its kind with:
//   using Change = ...;           // what its checker reports, named by its path (or subject)
//   void record(const std::vector<std::string>& names); // a database of the items as they are
//   void change(const std::string& name);         // the item now differs from what was recorded
//   void makeUnreadable(const std::string& name); // the item can no longer be read
//   std::string itemName(const std::string& name) const; // the name the checker reports
//   std::string unreadableCause() const;          // the cause makeUnreadable leads to
//   void check(ui::CheckObserver<Change>& observer);
//   void expectChangeFacts(const Change& change, const std::string& name) const;
// and, where its kind differs from one that checks each item as it takes it up:
//   std::string changeName(const std::string& name) const; // what a change names, if not the item
//   static constexpr bool kChangesFollowItems = true; // changes are found once every item is taken
//                                                      // up, and leave the items identical
//   static constexpr bool kKeepsRecord = true;  // the check never changes what was recorded
//   static constexpr bool kReadsItems = false;  // items are only seen, so none is unreadable
// A row whose machine lacks what its kind needs skips the test in record.
namespace testsupport {

template <class Row> constexpr bool ChangesFollowItems() {
    if constexpr (requires { Row::kChangesFollowItems; })
        return Row::kChangesFollowItems;
    return false;
}
template <class Row> constexpr bool KeepsRecord() {
    if constexpr (requires { Row::kKeepsRecord; })
        return Row::kKeepsRecord;
    return false;
}
template <class Row> constexpr bool ReadsItems() {
    if constexpr (requires { Row::kReadsItems; })
        return Row::kReadsItems;
    return true;
}

template <class Row> class CheckerSuite : public testing::Test {
protected:
    using Observer = RecordingCheckObserver<typename Row::Change>;

    // Each test makes its rows, one at a time: a row holds an installation of its own.
    static std::string item(const Row& row, const std::string& name) {
        return "item " + row.itemName(name);
    }
    static std::string change(const Row& row, const std::string& name) {
        if constexpr (requires { row.changeName(name); })
            return "change " + row.changeName(name);
        else
            return "change " + row.itemName(name);
    }
};

TYPED_TEST_SUITE_P(CheckerSuite);

TYPED_TEST_P(CheckerSuite, UnchangedItemsAreOnlyTakenUp) {
    TypeParam row;
    row.record({"a", "b"});
    if (this->IsSkipped())
        return;
    typename TestFixture::Observer observer;
    row.check(observer);
    EXPECT_EQ(observer.events, (std::vector<std::string>{TestFixture::item(row, "a"),
                                                         TestFixture::item(row, "b"), "finished"}));
    EXPECT_EQ(observer.totals.listed, 2);
    EXPECT_EQ(observer.totals.checked, 2);
    EXPECT_EQ(observer.totals.identical, 2);
    EXPECT_EQ(observer.totals.changed, 0);
    EXPECT_FALSE(observer.totals.cancelled);
}

TYPED_TEST_P(CheckerSuite, AChangeIsReportedWithItsFactsAndTheCheckGoesOn) {
    TypeParam row;
    row.record({"a", "b", "c"});
    if (this->IsSkipped())
        return;
    row.change("b");
    typename TestFixture::Observer observer;
    row.check(observer);
    constexpr bool after = ChangesFollowItems<TypeParam>();
    std::vector<std::string> expected{TestFixture::item(row, "a"), TestFixture::item(row, "b"),
                                      TestFixture::item(row, "c")};
    expected.insert(after ? expected.end() : expected.begin() + 2, TestFixture::change(row, "b"));
    expected.push_back("finished");
    EXPECT_EQ(observer.events, expected);
    ASSERT_EQ(observer.changes.size(), 1u);
    row.expectChangeFacts(observer.changes[0], "b");
    EXPECT_EQ(observer.totals.checked, 3);
    EXPECT_EQ(observer.totals.changed, 1);
    EXPECT_EQ(observer.totals.identical, after ? 3 : 2);
}

TYPED_TEST_P(CheckerSuite, AnUnreadableItemIsReportedAndCountedUnchecked) {
    if constexpr (!ReadsItems<TypeParam>())
        GTEST_SKIP() << "the kind reads no item";
    TypeParam row;
    row.record({"a", "b"});
    if (this->IsSkipped())
        return;
    row.makeUnreadable("a");
    typename TestFixture::Observer observer;
    row.check(observer);
    EXPECT_EQ(observer.events, (std::vector<std::string>{TestFixture::item(row, "a"),
                                                         "unreadable " + row.itemName("a") + " " +
                                                             row.unreadableCause(),
                                                         TestFixture::item(row, "b"), "finished"}));
    EXPECT_EQ(observer.totals.listed, 2);
    EXPECT_EQ(observer.totals.unchecked, 1);
    EXPECT_EQ(observer.totals.checked, 1);
    EXPECT_EQ(observer.totals.identical, 1);
}

// The checker carries out what the observer decides: an update is what the next check compares
// with, a kept item is found changed again. A kind that keeps its record finds it again whatever
// the observer decided.
TYPED_TEST_P(CheckerSuite, TheDecisionDecidesWhatTheNextCheckFinds) {
    const struct {
        ui::CheckDecision decision;
        bool changedAgain;
    } cases[] = {{ui::CheckDecision::Keep, true},
                 {ui::CheckDecision::Update, KeepsRecord<TypeParam>()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.decision));
        TypeParam row;
        row.record({"a", "b"});
        if (this->IsSkipped())
            return;
        row.change("a");
        typename TestFixture::Observer first;
        first.decisions = {c.decision};
        row.check(first);
        ASSERT_EQ(first.changes.size(), 1u);

        typename TestFixture::Observer second;
        row.check(second);
        EXPECT_EQ(second.changes.size(), c.changedAgain || KeepsRecord<TypeParam>() ? 1u : 0u);
        EXPECT_EQ(second.totals.checked, 2);
    }
}

TYPED_TEST_P(CheckerSuite, ACancelStopsAtTheItemInHandAndIsReported) {
    TypeParam row;
    row.record({"a", "b", "c"});
    if (this->IsSkipped())
        return;
    typename TestFixture::Observer observer;
    observer.cancelAt = row.itemName("b");
    row.check(observer);
    EXPECT_EQ(observer.events, (std::vector<std::string>{TestFixture::item(row, "a"),
                                                         TestFixture::item(row, "b"), "finished"}));
    EXPECT_TRUE(observer.totals.cancelled);
}

REGISTER_TYPED_TEST_SUITE_P(CheckerSuite, UnchangedItemsAreOnlyTakenUp,
                            AChangeIsReportedWithItsFactsAndTheCheckGoesOn,
                            AnUnreadableItemIsReportedAndCountedUnchecked,
                            TheDecisionDecidesWhatTheNextCheckFinds,
                            ACancelStopsAtTheItemInHandAndIsReported);

} // namespace testsupport
