/*
 * Runs the typed CheckerSuite over the File Contents check through an adapter that turns the
 * suite's item names into files. One fixture is shared by all the calls: record writes the files
 * and lists them in the database, change and makeUnreadable then touch only the disk, so check
 * meets the difference. The expected facts are computed from the same two text functions that
 * wrote the files.
 */
#include "support/CheckerSuite.h"

#include "CheckFixture.h"
#include "crypto/FileDigest.h"

#include <unistd.h>

namespace {

using filecontents::FileContentsChange;

// File Contents in the checkers' suite: items are files of the fixture tree, a change rewrites
// one with other bytes of another length, and an unreadable one is gone.
class FileContentsRow {
public:
    using Change = FileContentsChange;

    void record(const std::vector<std::string>& names) {
        std::vector<std::string> files;
        for (const std::string& name : names) {
            testsupport::WriteFile(itemName(name), recordedText(name));
            files.push_back(itemName(name));
        }
        // The files must already hold their recorded text here, as later checks compare against
        // what this database lists.
        fixture_.makeDatabase(files, kAlgorithm);
    }
    void change(const std::string& name) const {
        testsupport::WriteFile(itemName(name), changedText(name));
    }
    void makeUnreadable(const std::string& name) const { ::unlink(itemName(name).c_str()); }
    std::string itemName(const std::string& name) const { return fixture_.tree + "/" + name; }
    std::string unreadableCause() const { return "FileNotFound."; }

    void check(filecontents::FileContentsObserver& observer) {
        fixture_.checkReportingTo(observer);
        // Everything the check found went to the observer.
        EXPECT_EQ(fixture_.prompter.texts(), std::vector<std::string>{});
        EXPECT_TRUE(fixture_.dialogs.details.empty());
        EXPECT_TRUE(fixture_.dialogs.summaries.empty());
    }

    void expectChangeFacts(const Change& change, const std::string& name) const {
        const std::string recorded = recordedText(name), now = changedText(name);
        EXPECT_EQ(change.path, itemName(name));
        EXPECT_EQ(change.algorithm, kAlgorithm);
        EXPECT_EQ(change.recordedDigest, Digest(recorded));
        EXPECT_EQ(change.recordedSize, static_cast<double>(recorded.size()));
        // An assert, as the next line dereferences the entry and must not run when it is empty.
        ASSERT_TRUE(change.entry);
        EXPECT_EQ(change.entry->path, itemName(name));
        EXPECT_EQ(change.now.hex, Digest(now));
        EXPECT_EQ(change.now.facts.size, now.size());
        EXPECT_FALSE(change.isDatabaseIndex);
    }

private:
    // Shared by makeDatabase and Digest, so that expected and recorded digests are comparable.
    static constexpr crypto::DigestAlgorithm kAlgorithm = crypto::DigestAlgorithm::Sha256;

    static std::string recordedText(const std::string& name) { return "recorded " + name; }
    // Seven bytes longer than the recorded text of the same name, so the size differs too: for
    // "a", 17 against 10.
    static std::string changedText(const std::string& name) { return "changed text of " + name; }
    static std::string Digest(const std::string& text) {
        return crypto::DigestBuffer(kAlgorithm, text.data(), text.size());
    }

    checktest::CheckFixture fixture_;
};

} // namespace

namespace testsupport {
// Stands in the namespace of CheckerSuite because the macro refers to the suite's generated names
// unqualified.
INSTANTIATE_TYPED_TEST_SUITE_P(FileContents, CheckerSuite, FileContentsRow);
}
