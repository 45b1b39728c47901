// The one-time bring-up of an earlier build's files: each store an earlier build left unsealed is
// sealed where it proves as it stands, and named, unsealed, where it does not; the password proof
// and the mark are written; and no later start proves a store the old way again.
#include "store/BringUpEarlierFiles.h"

#include "crypto/BackupStore.h"
#include "crypto/BroughtUp.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "crypto/KeyedSeal.h"
#include "crypto/PasswordChange.h"
#include "crypto/PasswordProof.h"
#include "platform/FileFacts.h"
#include "session/PasswordChangeKinds.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "ui/DamagedFile.h"
#include "ui/FailureText.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using testsupport::DatabaseContents;
using testsupport::Installation;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// An installation holding one database whose store an earlier build wrote: copies of four files,
// and no seal.
struct EarlierInstallation {
    Installation installation;
    crypto::InstallationPaths folders{installation.backupFolder, installation.scheduleFolder,
                                      installation.installFolder};
    crypto::BackupStore store;
    int64_t number = 0;
    std::vector<std::string> files;

    EarlierInstallation() {
        for (const size_t size : {40, 1000, 45, 17}) {
            files.push_back(installation.tree + "/f" + std::to_string(size));
            WriteFile(files.back(), testsupport::RandomBytes(size, size));
        }
        number = installation.makeDatabase(
            session::Kind::FileContents, installation.databasePath("earlier"),
            DatabaseContents().digesting(files).withBackupStore(crypto::kCopyEncrypted));
        store = installation.backupAccess(number).store;
        std::filesystem::remove(store.sealPath);
    }
    std::string indexText() {
        return crypto::DecryptToMemory(store.indexPath, installation.key, store.iv, {}).text;
    }
    void writeIndex(const std::string& text) {
        crypto::EncryptFromMemory(store.indexPath, text, installation.key, store.iv);
    }
    // The index's lines, each with its line end.
    std::vector<std::string> indexLines() {
        const std::string text = indexText();
        std::vector<std::string> lines;
        for (size_t start = 0; start < text.size();) {
            const size_t end = text.find('\n', start) + 1;
            lines.push_back(text.substr(start, end - start));
            start = end;
        }
        return lines;
    }
    void bringUpOnce() {
        store::BringUpEarlierFilesOnce(folders, installation.key, installation.prompter);
    }
};

} // namespace

// Each store as an earlier build may have left it: only one that proves as it stands is sealed;
// the others are named (the index, where its lines do not place the copies the Backup File holds:
// an index cut at a line end, to nothing included, is never taken for an append cut short or an
// empty store) and left unsealed, byte for byte. Either way the bring-up is done once.
TEST(BringUpEarlierFiles, SealsEachStoreThatProvesAndNamesEveryOther) {
    struct Case {
        const char* name;
        std::function<void(EarlierInstallation&)> damage;
        bool sealed;
        bool indexNamed;
    };
    const std::vector<Case> cases = {
        {"intact", [](EarlierInstallation&) {}, true, false},
        {"index cut at a line end",
         [](EarlierInstallation& e) {
             const std::vector<std::string> lines = e.indexLines();
             e.writeIndex(lines[0] + lines[1]);
         },
         false, true},
        {"index cut to nothing", [](EarlierInstallation& e) { e.writeIndex(""); }, false, true},
        {"index of 0 bytes", [](EarlierInstallation& e) { WriteFile(e.store.indexPath, ""); },
         false, true},
        {"a length moved between neighbours",
         [](EarlierInstallation& e) {
             const std::vector<std::string> lines = e.indexLines();
             e.writeIndex(
                 crypto::FormatBackupIndexEntry({e.files[0], crypto::kCopyEncrypted, 64, 50}) +
                 crypto::FormatBackupIndexEntry({e.files[1], crypto::kCopyEncrypted, 992, 990}) +
                 lines[2] + lines[3]);
         },
         false, true},
        {"Backup File gone (its repair seals it)",
         [](EarlierInstallation& e) { std::filesystem::remove(e.store.filePath); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EarlierInstallation earlier;
        c.damage(earlier);
        const std::string index = testsupport::ReadFile(earlier.store.indexPath);
        ASSERT_EQ(crypto::BroughtUp(earlier.folders).state, crypto::BringUpState::NotYet);

        earlier.bringUpOnce();

        EXPECT_EQ(crypto::BroughtUp(earlier.folders).state, crypto::BringUpState::Done);
        EXPECT_TRUE(crypto::PasswordProofOpens(
            crypto::PasswordProofPath(earlier.installation.indexPath), earlier.installation.key));
        EXPECT_EQ(platform::TryStat(earlier.store.sealPath).has_value(), c.sealed);
        EXPECT_TRUE(testsupport::ReadFile(earlier.store.indexPath) == index);
        std::vector<std::string> said;
        if (c.indexNamed)
            said.push_back(ui::DamagedFileText(earlier.store.indexPath) + "\n" +
                           store::kLeftUnsealedText);
        EXPECT_EQ(earlier.installation.prompter.texts(), said);
        if (c.sealed) {
            EXPECT_NO_THROW(
                crypto::ProveBackupStore(earlier.installation.backupAccess(earlier.number)));
        }
    }
}

// After the bring-up a store that loses its seal is damage, whatever else is lost with it: the
// next start brings nothing up again, and with one mark deleted it names that mark and still
// proves no store by the fit of its copies.
TEST(BringUpEarlierFiles, NoLaterStartProvesAStoreTheOldWay) {
    for (const bool markDeleted : {false, true}) {
        SCOPED_TRACE(markDeleted ? "a mark deleted" : "both marks there");
        EarlierInstallation earlier;
        earlier.bringUpOnce();
        ASSERT_TRUE(platform::TryStat(earlier.store.sealPath));
        const std::vector<std::string> lines = earlier.indexLines();
        earlier.writeIndex(lines[0] + lines[1]);
        std::filesystem::remove(earlier.store.sealPath);
        const std::string mark = crypto::BroughtUpMarkPath(earlier.folders.installFolder);
        if (markDeleted)
            std::filesystem::remove(mark);
        earlier.installation.prompter.clear();

        earlier.bringUpOnce();

        EXPECT_EQ(earlier.installation.prompter.texts(),
                  markDeleted ? std::vector<std::string>{store::BringUpWitnessLostText(mark)}
                              : std::vector<std::string>{});
        EXPECT_FALSE(platform::TryStat(earlier.store.sealPath));
        try {
            crypto::ProveBackupStore(earlier.installation.backupAccess(earlier.number));
            ADD_FAILURE() << "proved";
        } catch (const ui::DamagedFile& damaged) {
            EXPECT_EQ(damaged.path(), earlier.store.sealPath);
        }
    }
}

// A store that an earlier build sealed (the index, the length and the last bytes of the Backup
// File in one seal, not tied to its database's commit) is sealed anew in this build's form where
// that seal holds. Bytes behind the copies its index places are named: no earlier build said where
// an add was appending, so they may as well be the copies of later commits beside an index and
// seal put back.
TEST(BringUpEarlierFiles, AStoreAnEarlierBuildSealedIsSealedAnewOrNamed) {
    for (const bool bytesBehind : {false, true}) {
        SCOPED_TRACE(bytesBehind ? "bytes behind its copies" : "as sealed");
        EarlierInstallation earlier;
        const std::string file = ReadFile(earlier.store.filePath);
        crypto::SealFile sealed;
        sealed.seal =
            crypto::KeyedSeal(earlier.installation.key, "backup store",
                              {earlier.store.indexPath, earlier.indexText(),
                               std::to_string(file.size()), file.substr(file.size() - 32)});
        crypto::WriteSealFile(earlier.store.sealPath, sealed);
        if (bytesBehind)
            WriteFile(earlier.store.filePath, file + testsupport::RandomBytes(48, 3));
        const std::string seal = ReadFile(earlier.store.sealPath);
        const std::string stored = ReadFile(earlier.store.filePath);

        earlier.bringUpOnce();

        if (bytesBehind) {
            EXPECT_EQ(earlier.installation.prompter.texts(),
                      std::vector<std::string>{crypto::BytesBehindCopiesText(earlier.store) + "\n" +
                                               store::kLeftUnsealedText});
            EXPECT_EQ(ReadFile(earlier.store.sealPath), seal);
            EXPECT_EQ(ReadFile(earlier.store.filePath), stored);
        } else {
            EXPECT_EQ(earlier.installation.prompter.texts(), std::vector<std::string>{});
            EXPECT_TRUE(ReadFile(earlier.store.sealPath).starts_with(crypto::kBackupSealFormLine));
            EXPECT_NO_THROW(
                crypto::ProveBackupStore(earlier.installation.backupAccess(earlier.number)));
        }
    }
}

// The lists an earlier build kept beside a database without their seal are sealed as they stand,
// tied to the database's record, so that the open step takes them after the bring-up; a database
// whose lists are not all there gets no seal, and the open step names it missing.
TEST(BringUpEarlierFiles, SealsTheListsOfEachDatabaseThatHasThemAll) {
    crypto::PasswordChangeSetup kinds;
    session::FillPasswordChangeKinds(kinds);
    const auto sealed = std::find_if(kinds.companions.begin(), kinds.companions.end(),
                                     [](const auto& files) { return !files.sealSuffix.empty(); });
    ASSERT_NE(sealed, kinds.companions.end());
    for (const bool allThere : {true, false}) {
        SCOPED_TRACE(allThere ? "every list there" : "a list missing");
        EarlierInstallation earlier;
        Installation& installation = earlier.installation;
        const std::string database = installation.databasePath("tree");
        installation.writeDatabase(database, "");
        installation.appendIndexLine(Installation::Record(database, sealed->indexLetter));
        std::vector<std::string> lists;
        for (const std::string& suffix : sealed->suffixes) {
            lists.push_back(database + suffix);
            WriteFile(lists.back(), "list " + suffix);
        }
        if (!allThere)
            std::filesystem::remove(lists.back());
        const auto record = crypto::FindDatabaseIndexRecord(installation.indexAccess(), database);
        ASSERT_TRUE(record);

        earlier.bringUpOnce();

        const std::string sealPath = database + sealed->sealSuffix;
        EXPECT_EQ(platform::TryStat(sealPath).has_value(), allThere);
        if (allThere) {
            const auto seals = crypto::SealedListSeals(
                *crypto::ReadSealFile(sealPath), installation.key, record->seal, lists.size());
            ASSERT_TRUE(seals);
            for (size_t i = 0; i < lists.size(); ++i)
                EXPECT_EQ((*seals)[i], crypto::SealOfFile(lists[i]));
        }
    }
}
