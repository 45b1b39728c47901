/*
 * Runs StoredDatabase against files in a fixture installation: opening by seal, appending,
 * rewriting, committing and re-sealing. Changes gather in a plain copy, which readAll shows; the
 * stored file takes them at the commit, and its index record keeps the old seal until Reseal. The
 * fixture lends the key, the prompter and the index access, so in each test it is built before the
 * databases that use it.
 */
#include "store/StoredDatabase.h"

#include "platform/FileError.h"
#include "support/ChildProcess.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using store::StoredDatabase;
using testsupport::DatabaseContents;
using testsupport::Installation;

namespace {

// The call is given the address of the fixture's prompter, so f has to outlive it.
crypto::StoreCall OpenCall(Installation& f) {
    return crypto::CallFor(crypto::kOpenDatabaseDecrypt, &f.prompter);
}

std::string MakeStock(Installation& f) {
    const std::string db = f.databasePath("stock.dat");
    f.makeDatabase(session::Kind::FileContents, db,
                   DatabaseContents().listing(Installation::Entries(2)));
    return db;
}

TEST(StoredDatabaseTest, AppendsCommitsAndResealsWithItsBackupCopy) {
    Installation f;
    const std::string db = MakeStock(f);
    const std::string before = f.databaseText(db);
    const std::string added = "/data/added.txt|7|x\r\n";

    std::optional<StoredDatabase> stored = f.openSealed(db);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->readAll(), before);
    stored->append(added);
    stored->commit();
    EXPECT_THROW(stored->append(added), platform::FileError); // the plain copy went with the commit

    // Stored but not yet re-sealed: the record still holds the old seal.
    EXPECT_EQ(f.databaseText(db), before + added);
    EXPECT_FALSE(f.sealHolds(db));
    StoredDatabase::Reseal(f.indexAccess(), db, Installation::Copies());
    EXPECT_TRUE(f.sealHolds(db));
    // Compared as raw bytes, not as decrypted text, and after the append, so a copy taken before
    // the commit would not match.
    EXPECT_EQ(testsupport::ReadFile(f.databasePath("stock~.dat")), testsupport::ReadFile(db));

    StoredDatabase reopened(db, f.key, OpenCall(f));
    // Left uncommitted: readAll has to show the rewritten text from the copy alone.
    reopened.rewrite(before);
    EXPECT_EQ(reopened.readAll(), before);
}

TEST(StoredDatabaseTest, AnAppendNeverRunsIntoALastLineWithoutItsLineEnd) {
    Installation f;
    const std::string db = MakeStock(f);
    const std::string added = "/data/b|2|y\r\n";
    const std::string more = "/data/c|3|z\r\n";
    // Each pair is the text before and the text expected after two appends. Only the last case
    // gains a separator: "x" has no line end, so "\r\n" goes in ahead of the added line. A bare
    // "\n" already counts as an end, and an empty text gets no blank first line.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", added + more},
        {"/data/a|1|x\r\n", "/data/a|1|x\r\n" + added + more},
        {"/data/a|1|x\n", "/data/a|1|x\n" + added + more},
        {"/data/a|1|x", "/data/a|1|x\r\n" + added + more},
    };
    for (const auto& [before, after] : cases) {
        SCOPED_TRACE(before);
        {
            StoredDatabase stored(db, f.key, OpenCall(f));
            stored.rewrite(before);
            stored.commit();
        }
        // As decrypted from the stored file, and as rewritten in the copy.
        StoredDatabase reopened(db, f.key, OpenCall(f));
        reopened.append(added);
        // The first line added ends in "\r\n", so a separator put in here as well would show as an
        // empty line.
        reopened.append(more);
        EXPECT_EQ(reopened.readAll(), after);
        // The copy now ends in a whole line; the rewrite may take that end away again, and the
        // next append must go by the new text.
        reopened.rewrite(before);
        reopened.append(added);
        reopened.append(more);
        EXPECT_EQ(reopened.readAll(), after);
    }
}

TEST(StoredDatabaseTest, WritesTheLastCheckedTimeIntoItsOwnRecordOnly) {
    Installation f;
    const std::string db = MakeStock(f);
    const std::string other = f.databasePath("other.dat");
    f.makeDatabase(session::Kind::FileContents, other, DatabaseContents());
    // Read before the write, so the recorded time can be equal to it but not earlier.
    const platform::FileTime before = platform::FileTimeNow();

    StoredDatabase stored(db, f.key, OpenCall(f));
    stored.writeLastChecked(f.indexAccess());

    const auto record = crypto::FindDatabaseIndexRecord(f.indexAccess(), db);
    ASSERT_TRUE(record && record->lastChecked);
    EXPECT_GE(record->lastChecked->value, before.value);
    // The time goes into the index record that also holds the seal, which must still match the
    // file.
    EXPECT_TRUE(f.sealHolds(db));
    EXPECT_FALSE(crypto::FindDatabaseIndexRecord(f.indexAccess(), other)->lastChecked);
}

TEST(StoredDatabaseTest, RefusesAFileThatNoLongerMatchesItsSeal) {
    // An emptied file has to be refused as well, not taken for a database without entries.
    const std::vector<std::pair<const char*, void (*)(const std::string&)>> damages = {
        {"one byte changed", [](const std::string& path) { Installation::Tamper(path); }},
        {"emptied", [](const std::string& path) { testsupport::WriteFile(path, ""); }},
    };
    for (const auto& [name, damage] : damages) {
        SCOPED_TRACE(name);
        Installation f;
        const std::string db = MakeStock(f);
        damage(db);
        EXPECT_FALSE(f.openSealed(db));
    }
}

TEST(StoredDatabaseTest, AFailedAppendLeavesTheLastWholeLine) {
    Installation f;
    const std::string db = MakeStock(f);
    const std::string before = f.databaseText(db);
    // The file-size limit stops the write part-way, as a full disk would.
    const int exitCode = testsupport::RunInChild([&] {
        StoredDatabase stored(db, f.key, OpenCall(f));
        // At most 8 bytes of the 40-byte line fit under the limit, so the write can start but not
        // finish. The limit is set in the child process and ends with it.
        testsupport::LimitFileSize(before.size() + 8);
        try {
            stored.append("/data/too-long-for-the-limit.txt|123|x\r\n");
            return 1;
        } catch (const platform::FileError&) {
        }
        // The commit encrypts whatever the copy's file holds, so no torn bytes may stay past it.
        struct stat facts {};
        if (::fstat(stored.plainCopy().fd(), &facts) != 0 ||
            static_cast<uint64_t>(facts.st_size) != before.size())
            return 2;
        return stored.readAll() == before ? 0 : 3;
    });
    // 1 means that the append did not throw, 2 that the size of the copy's file changed, 3 that
    // its text did.
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(f.databaseText(db), before);
}

} // namespace
