#include "ServiceFixture.h"
#include "database/CreateDatabase.h"
#include "database/DeleteDatabase.h"
#include "services/ServiceCreation.h"
#include "store/DatabaseAccess.h"
#include "support/FailingStore.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/MadeDatabases.h"
#include "support/RecordingProgress.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;
using database::CreationResult;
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
