#include "services/ServiceCreation.h"

#include "ServiceFixture.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/Md5.h"
#include "database/CreateDatabase.h"
#include "database/DeleteDatabase.h"
#include "store/DatabaseAccess.h"
#include "support/ComponentInDriver.h"
#include "support/FailingStore.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/MadeDatabases.h"
#include "support/RecordingProgress.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;
using frames::CreationResult;
using servicetest::ListedText;
using servicetest::TreeSource;
using testsupport::UnitTree;

// A unit tree, and two services databases made empty by the create command: "other", then
// "made".
struct CreationFixture : testsupport::MadeDatabases {
    const UnitTree tree;
    TreeSource source{tree};

    CreationFixture() : MadeDatabases(session::Kind::Services) {}

    CreationResult run() {
        return services::CreateServicesDatabase(made, {context, settings, source, window});
    }
};

// The database holds exactly the listed records in name order, sealed, with its backup copy; the
// window counts the full records, ends complete and waits for OK.
TEST(ServiceCreation, StoresTheListedRecordsSealedWithTheirCopy) {
    CreationFixture f;
    f.window.answerWith(true);
    size_t full = 0;
    const std::string expected = ListedText(f.source, &full);
    ASSERT_EQ(f.run(), CreationResult::Created);
    EXPECT_EQ(f.prompter.texts(), Lines{});
    EXPECT_NE(expected.find("a.service\x7F"
                            "Alpha daemon\x7F"),
              std::string::npos);
    f.expectMadeWithItsCopy(expected);

    const services::ServiceCreationFields fields = services::kCreationWindowFields;
    EXPECT_EQ(f.window.text(fields.status), "");
    EXPECT_LT(full, testsupport::Lines(expected).size()); // the fixture has cut records too
    f.expectCompleteAndWaiting({fields.name, fields.file, fields.total}, fields.total, full);
}

// A machine with no services at all is still a valid, empty database.
TEST(ServiceCreation, NoServicesGiveAnEmptySealedDatabase) {
    CreationFixture f;
    std::filesystem::remove_all(f.tree.root() + "/usr");
    std::filesystem::remove_all(f.tree.root() + "/etc");
    std::filesystem::remove_all(f.tree.root() + "/run");
    ASSERT_EQ(f.run(), CreationResult::Created);
    EXPECT_EQ(f.prompter.texts(), Lines{});
    EXPECT_EQ(f.databaseText(f.made), "");
    EXPECT_TRUE(f.sealHolds(f.made));
}

// A listing that fails, Cancel between services, or a disk that fills: nothing of the database is
// left, "other" is as it was, and a failure is told once with its cause.
TEST(ServiceCreation, FailureOrCancelLeavesNothing) {
    enum class End { ListingFails, Cancel, FullDisk };
    for (const End end : {End::ListingFails, End::Cancel, End::FullDisk}) {
        SCOPED_TRACE(static_cast<int>(end));
        CreationFixture f;
        const std::string otherFile = testsupport::ReadFile(f.other);
        std::optional<testsupport::FailingStore> disk;
        if (end == End::ListingFails)
            f.source.failing = true;
        if (end == End::Cancel)
            f.window.onPump = [&] { f.window.pressCancel(); };
        if (end == End::FullDisk)
            disk.emplace(f.databaseFolder, 16);
        EXPECT_EQ(f.run(), end == End::Cancel ? CreationResult::Cancelled : CreationResult::Failed);
        disk.reset();
        if (end == End::Cancel) {
            EXPECT_EQ(f.prompter.texts(), Lines{});
        } else {
            ASSERT_EQ(f.prompter.texts().size(), 1u);
            EXPECT_NE(f.prompter.texts()[0].find(end == End::ListingFails ? "refused" : "space"),
                      std::string::npos)
                << f.prompter.texts()[0];
        }
        EXPECT_EQ(testsupport::ReadFile(f.other), otherFile);
        f.expectNothingMade();
    }
}

} // namespace

namespace {

// A complete system "full" under way: its record and its file written, beside the two services
// databases.
struct ComponentFixture : CreationFixture {
    const std::string sys = databasePath("full");
    testsupport::RecordingProgress driverWindow;
    session::ComponentCancelState cancel;

    ComponentFixture() {
        appendIndexLine(Record(sys + "*1", "9"));
        testsupport::WriteFile(sys, "");
    }

    // With its services file made empty, as the driver makes it.
    CreationResult runComponent() {
        testsupport::WriteFile(sys + "S", "");
        return services::CreateCompleteServicesComponent(
            {.completeSystemPath = sys, .progress = driverWindow, .cancel = cancel},
            {context, settings, source});
    }
    // The complete system created by its driver, this component real and the others standing in;
    // the component's own outcome in created.
    testsupport::DriverRun runThroughDriver(CreationResult& created) {
        return testsupport::CreateThroughDriver(
            *this, sys, session::Kind::Services,
            [&](const session::ComponentContext& run) {
                created =
                    services::CreateCompleteServicesComponent(run, {context, settings, source});
            },
            driverWindow);
    }
};

} // namespace

// The component holds the lines of a services database made from the same units, under its own
// record of kind "S" sealed with the MD5 of its stored file, with its backup copy. The driver's
// window shows the services section: the count of full records, "All" once listed, then
// "Complete." and its mark; a Cancel pressed meanwhile is left for the driver, which waits.
TEST(ServiceComponentCreation, HoldsTheSameLinesAsAServicesDatabaseSealed) {
    ComponentFixture f;
    f.driverWindow.onPump = [&] { f.driverWindow.pressCancel(); };
    size_t full = 0;
    const std::string expected = ListedText(f.source, &full);
    ASSERT_EQ(f.runComponent(), CreationResult::Created);
    EXPECT_FALSE(f.cancel.creationCancelled);
    EXPECT_EQ(f.prompter.texts(), Lines{});

    const std::string component = f.sys + "S";
    EXPECT_EQ(f.databaseText(component), expected);
    const auto record = crypto::FindDatabaseIndexRecord(f.indexText(), component);
    ASSERT_TRUE(record);
    const std::string stored = testsupport::ReadFile(component);
    EXPECT_EQ(record->kind, "S");
    EXPECT_EQ(record->seal, crypto::MD5Hex(crypto::MD5OfBytes(stored.data(), stored.size())));
    EXPECT_TRUE(f.sealHolds(component));
    EXPECT_EQ(testsupport::ReadFile(f.sys + "S~"), testsupport::ReadFile(component));
    EXPECT_FALSE(std::filesystem::exists(component + ".094313510m"));

    namespace ids = ui::progress_ids;
    for (const int field :
         {ids::kServicesComponentName, ids::kServicesComponentFile, ids::kServicesTotal})
        EXPECT_EQ(f.driverWindow.text(field), "Complete.") << field;
    const Lines& names = f.driverWindow.textHistory().at(ids::kServicesComponentName);
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[names.size() - 2], "All");
    const Lines& totals = f.driverWindow.textHistory().at(ids::kServicesTotal);
    ASSERT_GE(totals.size(), 2u);
    EXPECT_EQ(totals[totals.size() - 2], std::to_string(full));
    EXPECT_EQ(f.driverWindow.statusIconAt(ids::kServicesMark), ui::Progress::StatusIcon::Complete);
    EXPECT_GT(f.driverWindow.pumps(), 0);
    EXPECT_EQ(f.driverWindow.waits(), 0);
    EXPECT_FALSE(f.driverWindow.finished());
    f.driverWindow.onPump = nullptr;
    EXPECT_TRUE(f.driverWindow.checkCancel());
}

// A listing that fails, or a disk that fills as the component is stored: the cause is told once,
// the driver is told to stop, and the complete system made so far goes with its records and the
// window closes; the services databases beside it stay.
TEST(ServiceComponentCreation, FailureRemovesTheCompleteSystem) {
    for (const bool listingFails : {true, false}) {
        SCOPED_TRACE(listingFails);
        ComponentFixture f;
        const std::string madeFile = testsupport::ReadFile(f.made);
        std::optional<testsupport::FailingStore> disk;
        if (listingFails)
            f.source.failing = true;
        else
            disk.emplace(f.databaseFolder, 16);
        CreationResult created = CreationResult::Created;
        const testsupport::DriverRun driver = f.runThroughDriver(created);
        EXPECT_EQ(created, CreationResult::Failed);
        EXPECT_EQ(driver.result, CreationResult::Cancelled);
        disk.reset();
        EXPECT_TRUE(driver.componentStopped);
        ASSERT_EQ(f.prompter.texts().size(), 1u);
        EXPECT_NE(f.prompter.texts()[0].find(listingFails ? "refused" : "space"), std::string::npos)
            << f.prompter.texts()[0];
        EXPECT_EQ(f.filesContaining("/full"), Lines{});
        EXPECT_TRUE(database::FindDatabaseParts(f.indexText(), f.sys).records.empty());
        EXPECT_EQ(testsupport::ReadFile(f.made), madeFile);
        EXPECT_TRUE(f.driverWindow.finished());
    }
}
