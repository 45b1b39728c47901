// Finishing a component file of a complete system, and the clean-up of a creation that does not
// complete.
#include "crypto/DatabaseIndex.h"
#include "crypto/StorePaths.h"
#include "database/DeleteDatabase.h"
#include "frames/ComponentFile.h"
#include "platform/RecordText.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"

#include <filesystem>
#include <gtest/gtest.h>

using session::Kind;
using store::StoredDatabase;
using testsupport::Installation;

namespace {

using Words = std::vector<std::string>;

bool Exists(const std::string& path) {
    return std::filesystem::exists(std::filesystem::symlink_status(path));
}

const session::Component& ComponentOf(std::string_view letter) {
    for (const session::Component& part : session::KindRow(Kind::CompleteSystem).components)
        if (part.letter == letter)
            return part;
    throw std::logic_error("no such component");
}

// The first fields of the index's records, in order.
Words RecordPaths(Installation& f) {
    Words paths;
    for (const std::string& line : testsupport::Lines(f.indexText()))
        paths.push_back(crypto::ParseDatabaseIndexRecord(line)->path);
    return paths;
}

crypto::StoreCall Quiet() {
    crypto::StoreCall call;
    call.missing = crypto::MissingInput::Silent;
    return call;
}

// Each component gets its record after those before it, sealed from its new file, with its
// backup copy; the directory component's lists go under the index vector with their copies.
TEST(ComponentFile, FinishingAppendsASealedRecordAndStoresTheFileWithItsCopy) {
    Installation f;
    const std::string sys = f.databasePath("full");
    f.writeIndex(Installation::Record(sys + "*1", "9"));
    const store::BackupCopySettings copies = Installation::Copies();

    // The directory component: its file and lists were made empty before its walk.
    const Words lists = {"Dd", "a", "Bn"};
    for (const std::string& suffix : Words{"D", "Dd", "a", "Bn"})
        testsupport::WriteFile(sys + suffix, "");
    StoredDatabase directory(sys + "D", f.key, Quiet());
    std::vector<StoredDatabase> companions;
    for (const std::string& suffix : lists)
        companions.emplace_back(sys + suffix, f.indexAccess().iv, f.key, Quiet());
    std::vector<StoredDatabase*> beside;
    for (StoredDatabase& list : companions) {
        list.append("/listed/" + list.path().substr(sys.size()) + "\r\n");
        beside.push_back(&list);
    }
    directory.append("/tree/file\r\n");
    EXPECT_EQ(
        frames::FinishComponentFile(directory, ComponentOf("D"), f.indexAccess(), copies, beside),
        store::CommitState::Stored);

    // The registry component, from an empty plain copy the driver opened.
    StoredDatabase registry(sys + "R", crypto::PlainCopy::Create(sys + "R.w", 0), f.key);
    registry.append("HKEY\r\n");
    EXPECT_EQ(frames::FinishComponentFile(registry, ComponentOf("R"), f.indexAccess(), copies),
              store::CommitState::Stored);

    EXPECT_EQ(RecordPaths(f), (Words{sys, sys + "D", sys + "R"}));
    const std::string index = f.indexText();
    for (const auto& [suffix, text] : std::vector<std::pair<std::string, std::string>>{
             {"D", "/tree/file\r\n"}, {"R", "HKEY\r\n"}}) {
        SCOPED_TRACE(suffix);
        const std::string path = sys + suffix;
        const auto record = crypto::FindDatabaseIndexRecord(index, path);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->kind, suffix);
        EXPECT_EQ(record->seal, crypto::SealOfFile(path));
        // The line as a creation appends it, sealed and ending CR LF.
        const size_t at = index.find(platform::EscapeRecordText(path) + "\x7F");
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(index.substr(at, index.find('\n', at) + 1 - at),
                  crypto::FormatDatabaseIndexRecord(path, std::nullopt, suffix, record->created,
                                                    record->seal));
        EXPECT_EQ(f.databaseText(path), text);
        EXPECT_EQ(testsupport::ReadFile(path + "~"), testsupport::ReadFile(path));
    }
    for (const std::string& suffix : lists) {
        SCOPED_TRACE(suffix);
        const std::string path = sys + suffix;
        EXPECT_EQ(
            crypto::DecryptToMemory(path, f.key, f.indexAccess().iv, crypto::StoreCall{}).text,
            "/listed/" + suffix + "\r\n");
        EXPECT_EQ(testsupport::ReadFile(path + "~"), testsupport::ReadFile(path));
    }
}

struct CleanUpFixture : ::testing::Test {
    // A stored file and its backup copy.
    void makeFile(const std::string& path) {
        testsupport::WriteFile(path, "stored " + path);
        testsupport::WriteFile(path + "~", "copy " + path);
    }
    bool cleanUp(const std::string& path, Kind kind) {
        return database::CleanUpCreation(path, kind, f.store(), f.settings);
    }

    Installation f;
};

// A cancelled directory-structure creation drops exactly its own record and its four lists:
// "tree2" and "tre", whose names begin alike, keep theirs.
TEST_F(CleanUpFixture, ACancelledCreationDropsExactlyItsRecordAndFiles) {
    const std::string db = f.databasePath("tree");
    const std::string others[] = {f.databasePath("tre"), db + "2"};
    for (const std::string& path : {others[0], db, others[1]})
        for (const std::string suffix : {"", "d", "a", "Bn"})
            makeFile(path + suffix);
    const std::string othersIndex =
        Installation::Record(others[0], "D") + Installation::Record(others[1], "D");
    f.writeIndex(Installation::Record(others[0], "D") + Installation::Record(db, "D") +
                 Installation::Record(others[1], "D"));

    EXPECT_TRUE(cleanUp(db, Kind::DirectoryStructure));
    EXPECT_EQ(f.indexText(), othersIndex);
    for (const std::string suffix : {"", "d", "a", "Bn"}) {
        EXPECT_FALSE(Exists(db + suffix)) << suffix;
        EXPECT_FALSE(Exists(db + suffix + "~")) << suffix;
        for (const std::string& other : others)
            EXPECT_TRUE(Exists(other + suffix) && Exists(other + suffix + "~")) << other << suffix;
    }
    EXPECT_TRUE(f.prompter.texts().empty());
}

// A complete-system creation cancelled in a component removes its whole family, the component
// files that have no record yet included, its records and its backup store; "full2" stays whole.
TEST_F(CleanUpFixture, ACancelledComponentCreationRemovesTheCompleteSystemsParts) {
    const std::string sys = f.databasePath("full"), other = sys + "2";
    const Words family = {"", "D", "Dd", "a", "Bn", "P"}; // the permissions component was running
    for (const std::string& suffix : family) {
        makeFile(sys + suffix);
        makeFile(other + suffix);
    }
    for (const std::string number : {"9", "10"}) {
        testsupport::WriteFile(f.backupFolder + "Backup File " + number, "copies");
        testsupport::WriteFile(f.backupFolder + "Backup Index " + number, "");
    }
    const std::string othersIndex =
        Installation::Record(other + "*1", "10") + Installation::Record(other + "D", "D");
    f.writeIndex(Installation::Record(sys + "*1", "9") + Installation::Record(sys + "D", "D") +
                 othersIndex);

    EXPECT_TRUE(cleanUp(sys, Kind::CompleteSystem));
    EXPECT_EQ(f.indexText(), othersIndex);
    for (const std::string& suffix : family) {
        EXPECT_FALSE(Exists(sys + suffix)) << suffix;
        EXPECT_FALSE(Exists(sys + suffix + "~")) << suffix;
        EXPECT_TRUE(Exists(other + suffix) && Exists(other + suffix + "~")) << suffix;
    }
    EXPECT_FALSE(Exists(f.backupFolder + "Backup File 9"));
    EXPECT_FALSE(Exists(f.backupFolder + "Backup Index 9"));
    EXPECT_TRUE(Exists(f.backupFolder + "Backup File 10"));
    EXPECT_TRUE(f.prompter.texts().empty());
}

// A file that can't be removed is named; the rest goes, the record first.
TEST_F(CleanUpFixture, AFileThatCannotBeRemovedIsSaid) {
    const std::string db = f.databasePath("tree");
    makeFile(db);
    // The stream list's name is taken by a folder with something in it.
    testsupport::WriteFile(db + "a/inside", "x");
    f.writeIndex(Installation::Record(db, "D"));

    EXPECT_FALSE(cleanUp(db, Kind::DirectoryStructure));
    const Words texts = f.prompter.texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind(db + " was not deleted completely.", 0), 0u) << texts[0];
    EXPECT_NE(texts[0].find(db + "a\n"), std::string::npos) << texts[0];
    EXPECT_EQ(f.indexText(), "");
    EXPECT_FALSE(Exists(db));
}

} // namespace
