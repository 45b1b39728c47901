// The file-contents component of a complete-system check: only a change of contents is reported,
// in the report's two lines, the time of the check goes into the main record only, and a Cancel
// or a database that cannot be read leaves no report.

#include "crypto/DatabaseIndex.h"
#include "filecontents/check/CompleteFilesComponent.h"
#include "filecontents/check/FileChkReport.h"
#include "session/KindReport.h"
#include "support/FixtureMounts.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/RecordingProgress.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace ids = ui::progress_ids;

struct FilesFixture : testsupport::Installation {
    const std::string db = databasePath("whole");
    const std::string same = tree + "/same";
    const std::string changed = tree + "/changed";
    const std::string gone = tree + "/gone";
    const std::string touched = tree + "/touched";
    testsupport::RecordingProgress section;
    session::ComponentCancelState cancel;
    // The files lie on the tree's drive, inside the root's.
    const platform::MountTable drives = testsupport::FixtureMounts({root, tree});

    FilesFixture() {
        for (const std::string& file : {same, changed, gone, touched})
            testsupport::WriteFile(file, "original");
        // The files are written before this, so the database holds the digest of "original" for
        // each of the four. Whatever a test does to them afterwards is a difference from that
        // state.
        makeDatabase(session::Kind::FileContents, db,
                     testsupport::DatabaseContents().digesting({same, changed, gone, touched}));
        // A component's record follows the main one; the component's check leaves it alone.
        appendIndexLine(Record(db + "D", "C"));
    }

    // The progress section and the cancel state are members, so a test can press Cancel before the
    // call and read both after it.
    frames::ComponentOutcome check() {
        const session::StoreContext context = store();
        return filecontents::CheckCompleteFilesComponent(
            {.completeSystemPath = db, .progress = section, .cancel = cancel},
            {.store = context, .settings = settings, .digestWorkers = 2, .drives = drives});
    }
    session::KindReport report() const {
        return session::KindReport::Current(installFolder, session::Kind::FileContents);
    }
    // Finds an index line by its first field. The mark after the path belongs to the match: the
    // main record has "*" there, any other record the 0x7f delimiter. Without it the path ending
    // in "whole" would also match the record ending in "wholeD". No match gives an empty string.
    std::string recordLine(const std::string& field1) {
        for (const std::string& line : testsupport::Lines(indexText()))
            if (line.rfind(field1 + (field1 == db ? "*" : "\x7f"), 0) == 0)
                return line;
        return {};
    }
    // The delimiter is part of the prefix here too, so a path can't match a longer one that begins
    // with it.
    std::string storedLine(const std::string& path) {
        for (const std::string& line : testsupport::Lines(databaseText(db)))
            if (line.rfind(path + "\x7f", 0) == 0)
                return line;
        return {};
    }
};

TEST(FilesComponentCheck, ReportsAChangeOfContentsInTwoLinesAndStampsTheMainRecordOnly) {
    FilesFixture f;
    const std::string mainBefore = f.recordLine(f.db);
    const std::string componentBefore = f.recordLine(f.db + "D");
    // Two missing records would compare equal at the end of the test, so the component's record
    // has to be there at the start.
    ASSERT_FALSE(componentBefore.empty());
    // "changed!" has 8 bytes, as "original" has, so the size stays the same and only the digest
    // can tell the two apart.
    testsupport::WriteFile(f.changed, "changed!");
    std::filesystem::remove(f.gone);
    // The contents stay as they were; only the time moves, an hour ahead.
    std::filesystem::last_write_time(f.touched, std::filesystem::file_time_type::clock::now() +
                                                    std::chrono::hours(1));
    // A carriage return left at the end of the line is taken off, because the comparison below
    // adds its own "\r\n". The test for empty comes first, as back() needs at least one character.
    std::string stored = f.storedLine(f.changed);
    if (!stored.empty() && stored.back() == '\r')
        stored.pop_back();

    const frames::ComponentOutcome outcome = f.check();
    EXPECT_TRUE(outcome.checked);
    EXPECT_FALSE(f.cancel.completeCheckCancelled);

    const std::string text = f.report().read(f.store()).text;
    // The entry as stored, then the values found: the new digest and the size in 12 columns.
    const std::string found =
        f.changed + "\x7f" + "f5bbe7d860cd99607844b9ab05be13b7\x7f" + "           8\x7f";
    // This has to be an ASSERT: the substr calls below start at offsets that lie inside the text
    // only if the stored line and its break are there.
    ASSERT_EQ(text.substr(0, stored.size() + 2), stored + "\r\n");
    EXPECT_EQ(text.substr(stored.size() + 2, found.size()), found);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    const auto lines = filecontents::ParseFileChkReport(text);
    ASSERT_TRUE(lines);
    // One changed file gives two lines, the stored entry and then the found one. The count is
    // asserted before either is indexed.
    ASSERT_EQ(lines->size(), 2u) << "a deleted file and a change of times only are not reported";
    EXPECT_EQ((*lines)[0].digest, "919c8b643b7133116b02fc0d9bb7df3f"); // "original"
    EXPECT_TRUE((*lines)[1].current);

    EXPECT_EQ(f.section.text(ids::kFilesChanged), "1");
    EXPECT_EQ(f.section.text(ids::kScanFile), "Complete.");
    // The history keeps the successive texts of the control, so counts[1] is the second one it was
    // given.
    const std::vector<std::string>& counts = f.section.textHistory().at(ids::kScanTotal);
    ASSERT_GE(counts.size(), 3u);
    EXPECT_EQ(counts[1], "1") << "the entries taken up are counted as the check goes";
    EXPECT_EQ(f.section.textHistory().at(ids::kScanDrive),
              (std::vector<std::string>{"", f.tree, "Complete."}))
        << "the drive of the files in hand, shown once it is reached";
    EXPECT_EQ(f.section.barPosition(ids::kFilesCheckBar), ui::kProgressUpper);
    EXPECT_EQ(f.section.statusIconAt(ids::kFilesMark), ui::Progress::StatusIcon::Complete);
    EXPECT_NE(f.recordLine(f.db), mainBefore) << "the time of the check is recorded";
    // The whole line is compared, so a change to any field of the component's record would show.
    EXPECT_EQ(f.recordLine(f.db + "D"), componentBefore);
}

TEST(FilesComponentCheck, NoChangeGivesAnEmptyReportStoredAllTheSame) {
    FilesFixture f;
    EXPECT_TRUE(f.check().checked);
    // The report's existence is asserted apart from its text, since an empty text is also what a
    // clean check has to store.
    EXPECT_TRUE(f.report().exists());
    EXPECT_EQ(f.report().read(f.store()).text, "");
    EXPECT_EQ(f.section.text(ids::kFilesChanged), "0");
}

TEST(FilesComponentCheck, CancelOrAnUnreadableDatabaseLeavesNoReportAndNoTime) {
    {
        FilesFixture f;
        // Taken after the fixture has written its records, so equality later means that neither
        // the main record nor the component's was touched.
        const std::string index = f.indexText();
        // Cancel is already pressed when the check starts, so the outcome doesn't depend on
        // timing.
        f.section.pressCancel();
        EXPECT_FALSE(f.check().checked);
        EXPECT_TRUE(f.cancel.completeCheckCancelled);
        EXPECT_FALSE(f.report().exists());
        EXPECT_EQ(f.indexText(), index);
    }
    {
        FilesFixture f;
        const std::string index = f.indexText();
        // Only the database file goes; its record stays in the index. This failure must not look
        // like a Cancel, hence the opposite expectation for the cancel flag.
        std::filesystem::remove(f.db);
        EXPECT_FALSE(f.check().checked);
        EXPECT_FALSE(f.cancel.completeCheckCancelled) << "the other components still run";
        EXPECT_FALSE(f.report().exists());
        EXPECT_EQ(f.indexText(), index);
        ASSERT_EQ(f.prompter.texts().size(), 1u);
        EXPECT_NE(f.prompter.texts()[0].find(f.db), std::string::npos);
        EXPECT_NE(f.prompter.texts()[0].find("FileNotFound"), std::string::npos);
    }
}

} // namespace
