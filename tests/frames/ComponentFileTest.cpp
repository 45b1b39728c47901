// Finishing a component file of a complete system: its record, its seal, its copy and its lists
// in one commit.
#include "frames/ComponentFile.h"

#include "crypto/DatabaseIndex.h"
#include "crypto/StorePaths.h"
#include "platform/RecordText.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"

#include <gtest/gtest.h>

using session::Kind;
using store::StoredDatabase;
using testsupport::Installation;

namespace {

using Words = std::vector<std::string>;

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

} // namespace
