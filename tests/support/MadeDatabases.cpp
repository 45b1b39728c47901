/*
 * Makes two databases through the creation pass itself and checks what a later creation over
 * "made" left behind: the finished files, the completed window, or no trace at all. The checks
 * read the files, index and window as they stand, so they belong after the pass under test.
 */
#include "support/MadeDatabases.h"

#include "database/CreateDatabase.h"
#include "database/DeleteDatabase.h"
#include "store/DatabaseAccess.h"
#include "support/FixtureTree.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace testsupport {

MadeDatabases::MadeDatabases(session::Kind kind) {
    // The passes below are handed these settings, so the value has to be stored before the first
    // of them runs.
    setConfig(session::Setting::BackupEachDatabase, "1");
    for (const char* name : {"other", "made"}) {
        const database::NewDatabaseOutcome outcome = database::CreateDatabasePass(
            {databaseFolder, name, kind}, openDatabase(), context, settings);
        EXPECT_TRUE(outcome.created) << name;
    }
}

void MadeDatabases::expectMadeWithItsCopy(const std::string& text) {
    EXPECT_EQ(databaseText(made), text);
    EXPECT_TRUE(sealHolds(made));
    const std::optional<std::string> copy =
        store::BackupCopyName(made, store::ReadBackupCopySettings(settings));
    // Stops here when no copy name is given, since the next line dereferences it.
    ASSERT_TRUE(copy);
    EXPECT_EQ(ReadFile(*copy), ReadFile(made));
    EXPECT_FALSE(std::filesystem::exists(made + ".094313510m"));
}

void MadeDatabases::expectCompleteAndWaiting(std::initializer_list<int> fields, int totalField,
                                             size_t total) {
    for (const int field : fields)
        EXPECT_EQ(window.text(field), "Complete.") << field;
    const std::vector<std::string>& totals = window.textHistory().at(totalField);
    ASSERT_GE(totals.size(), 2u);
    // The last text is the closing one, so the total is the one before it: a history of "1", "2",
    // "Complete." has size 3 and is read at index 1.
    EXPECT_EQ(totals[totals.size() - 2], std::to_string(total));
    EXPECT_EQ(window.statusIcon(), ui::Progress::StatusIcon::Complete);
    EXPECT_FALSE(window.cancelEnabled());
    EXPECT_TRUE(window.proceedEnabled());
    EXPECT_EQ(window.waits(), 1);
}

void MadeDatabases::expectNothingMade() {
    // Comparing with an empty list, not just testing for emptiness, makes a failure print the
    // files found.
    EXPECT_EQ(filesContaining("/made"), std::vector<std::string>{});
    EXPECT_TRUE(database::FindDatabaseParts(indexText(), made).records.empty());
    EXPECT_FALSE(database::FindDatabaseParts(indexText(), other).records.empty());
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_EQ(window.waits(), 0);
    EXPECT_TRUE(window.finished());
}

} // namespace testsupport
