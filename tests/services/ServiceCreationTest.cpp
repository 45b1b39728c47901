#include "ServiceFixture.h"
#include "database/CreateDatabase.h"
#include "database/DeleteDatabase.h"
#include "services/ServiceCreation.h"
#include "store/DatabaseAccess.h"
#include "support/FailingStore.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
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
struct CreationFixture : testsupport::Installation {
    const UnitTree tree;
    TreeSource source{tree};
    const std::string made = databasePath("made");
    const std::string other = databasePath("other");
    testsupport::RecordingProgress window;
    session::StoreContext context = store();

    CreationFixture() {
        setConfig(session::Setting::BackupEachDatabase, "1");
        for (const char* name : {"other", "made"}) {
            const database::NewDatabaseOutcome outcome = database::CreateDatabasePass(
                {databaseFolder, name, session::Kind::Services}, openDatabase(), context, settings);
            EXPECT_TRUE(outcome.created) << name;
        }
    }

    CreationResult run() {
        return services::CreateServicesDatabase(made, {context, settings, source, window});
    }

    // Nothing of "made" is left, and "other" is as it was.
    void expectNothingMade() {
        EXPECT_EQ(filesContaining("/made"), Lines{});
        EXPECT_TRUE(database::FindDatabaseParts(indexText(), made).records.empty());
        EXPECT_FALSE(database::FindDatabaseParts(indexText(), other).records.empty());
        EXPECT_TRUE(std::filesystem::exists(other));
        EXPECT_EQ(window.waits(), 0);
        EXPECT_TRUE(window.finished());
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
    EXPECT_EQ(f.databaseText(f.made), expected);
    EXPECT_NE(expected.find("a.service\x7F"
                            "Alpha daemon\x7F"),
              std::string::npos);
    EXPECT_TRUE(f.sealHolds(f.made));
    const std::optional<std::string> copy =
        store::BackupCopyName(f.made, store::ReadBackupCopySettings(f.settings));
    ASSERT_TRUE(copy);
    EXPECT_EQ(testsupport::ReadFile(*copy), testsupport::ReadFile(f.made));
    EXPECT_FALSE(std::filesystem::exists(f.made + ".094313510m"));

    const services::ServiceCreationFields fields = services::kCreationWindowFields;
    for (const int field : {fields.name, fields.file, fields.total})
        EXPECT_EQ(f.window.text(field), "Complete.") << field;
    EXPECT_EQ(f.window.text(fields.status), "");
    const Lines& totals = f.window.textHistory().at(fields.total);
    ASSERT_GE(totals.size(), 2u);
    EXPECT_EQ(totals[totals.size() - 2], std::to_string(full));
    EXPECT_LT(full, testsupport::Lines(expected).size()); // the fixture has cut records too
    EXPECT_EQ(f.window.statusIcon(), ui::Progress::StatusIcon::Complete);
    EXPECT_FALSE(f.window.cancelEnabled());
    EXPECT_TRUE(f.window.proceedEnabled());
    EXPECT_EQ(f.window.waits(), 1);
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
