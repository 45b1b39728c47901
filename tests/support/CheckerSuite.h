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
//   using Change = ...;                       // what its checker reports; change.path names the
//   item void record(const std::vector<std::string>& names);  // a database of the items as they
//   are void change(const std::string& name);     // the item now differs from what was recorded
//   void makeUnreadable(const std::string& name);        // the item can no longer be read
//   std::string itemName(const std::string& name) const; // the name the checker reports
//   std::string unreadableCause() const;      // the cause makeUnreadable leads to
//   void check(ui::CheckObserver<Change>& observer);
//   void expectChangeFacts(const Change& change, const std::string& name) const;
// and, where its kind differs:
//   static constexpr bool kNoUnreadableItems = true; // an item it can't read is compared as a
//                                                    // recorded state of its own
//   static constexpr bool kKeepsRecords = true;      // a check never changes what was recorded
namespace testsupport {

template <class Row> constexpr bool NoUnreadableItems() {
    if constexpr (requires { Row::kNoUnreadableItems; })
        return Row::kNoUnreadableItems;
    return false;
}
template <class Row> constexpr bool KeepsRecords() {
    if constexpr (requires { Row::kKeepsRecords; })
        return Row::kKeepsRecords;
    return false;
}

template <class Row> class CheckerSuite : public testing::Test {
protected:
    using Observer = RecordingCheckObserver<typename Row::Change>;

    // Each test makes its rows, one at a time: a row holds an installation of its own.
    static std::string item(const Row& row, const std::string& name) {
        return "item " + row.itemName(name);
    }
    static std::string change(const Row& row, const std::string& name) {
        return "change " + row.itemName(name);
    }
};

TYPED_TEST_SUITE_P(CheckerSuite);

TYPED_TEST_P(CheckerSuite, UnchangedItemsAreOnlyTakenUp) {
    TypeParam row;
    row.record({"a", "b"});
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
    row.change("b");
    typename TestFixture::Observer observer;
    row.check(observer);
    EXPECT_EQ(observer.events,
              (std::vector<std::string>{TestFixture::item(row, "a"), TestFixture::item(row, "b"),
                                        TestFixture::change(row, "b"), TestFixture::item(row, "c"),
                                        "finished"}));
    ASSERT_EQ(observer.changes.size(), 1u);
    row.expectChangeFacts(observer.changes[0], "b");
    EXPECT_EQ(observer.totals.checked, 3);
    EXPECT_EQ(observer.totals.changed, 1);
    EXPECT_EQ(observer.totals.identical, 2);
}

TYPED_TEST_P(CheckerSuite, AnUnreadableItemIsReportedAndCountedUnchecked) {
    if constexpr (NoUnreadableItems<TypeParam>())
        GTEST_SKIP() << "the kind compares what it can't read as a state of its own";
    TypeParam row;
    row.record({"a", "b"});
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
// with, a kept item is found changed again. A kind that keeps its records finds it again either
// way.
TYPED_TEST_P(CheckerSuite, TheDecisionDecidesWhatTheNextCheckFinds) {
    const struct {
        ui::CheckDecision decision;
        bool changedAgain;
    } cases[] = {{ui::CheckDecision::Keep, true}, {ui::CheckDecision::Update, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.decision));
        TypeParam row;
        row.record({"a", "b"});
        row.change("a");
        typename TestFixture::Observer first;
        first.decisions = {c.decision};
        row.check(first);
        ASSERT_EQ(first.changes.size(), 1u);

        typename TestFixture::Observer second;
        row.check(second);
        EXPECT_EQ(second.changes.size(), c.changedAgain || KeepsRecords<TypeParam>() ? 1u : 0u);
        EXPECT_EQ(second.totals.checked, 2);
    }
}

TYPED_TEST_P(CheckerSuite, ACancelStopsAtTheItemInHandAndIsReported) {
    TypeParam row;
    row.record({"a", "b", "c"});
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
