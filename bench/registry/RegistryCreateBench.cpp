// Times the creation of a registry database over the settings store in STORE, which is made the
// program's own store for the run: the Create command's engine with a window nobody looks at, into
// a fresh installation in WORK (its folders written into the store as the installer writes them).
//
//   registry_create_bench STORE WORK [ROUNDS]
//
// Prints one line per round: keys, values, lines, seconds, keys/s and values/s, and the stored
// size in MB.

#include "../tree/TreeBench.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "crypto/FileKey.h"
#include "crypto/StorePaths.h"
#include "registry/RegistryCreation.h"
#include "session/ConfigValues.h"
#include "session/RegistrySettings.h"
#include "session/StoreContext.h"
#include "ui/Progress.h"
#include "ui/Prompter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Keys and values as the walk meets them.
class CountingSink final : public registry::RegistryWalkSink {
public:
    void keyStarted(const registry::RegistryWalkState&) override { ++keys; }
    void record(const registry::RegistryValueRecord& record,
                const registry::RegistryWalkState&) override {
        if (record.shape == registry::RegistryValueRecord::Shape::Value)
            ++values;
    }
    unsigned long keys = 0;
    unsigned long values = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: registry_create_bench STORE WORK [ROUNDS]\n");
        return 2;
    }
    const std::string storeFolder = std::filesystem::absolute(argv[1]);
    const std::string work = std::filesystem::absolute(argv[2]);
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 1;
    ::setenv("DARIRUDIZI_REGISTRY", storeFolder.c_str(), 1);
    const platform::Registry store;

    // The installer's values: the folders, then every setting at its first value.
    for (const char* folder : {"/backup", "/changed", "/schedule"})
        std::filesystem::create_directories(work + folder);
    const std::pair<session::Folder, std::string> folders[] = {
        {session::Folder::Install, work + "/"},
        {session::Folder::BackupFiles, work + "/backup/"},
        {session::Folder::ChangedFiles, work + "/changed/"},
        {session::Folder::CheckingSchedule, work + "/schedule/"}};
    for (const auto& [folder, path] : folders)
        if (!session::WriteConfigValueQuietly(session::FolderValueName(folder), path))
            return 1;
    for (const session::SettingRule& rule : session::AllSettings())
        if (!session::WriteConfigValueQuietly(rule.name, rule.firstValue))
            return 1;

    // What there is to create, counted by an untimed walk.
    CountingSink counts;
    registry::RegistryWalkState walked;
    for (int root = 0; root < platform::kRegRootCount; ++root) {
        walked.rootIndex = root;
        registry::WalkRegistryRoot(store, walked, counts);
    }

    const crypto::FileKey key = crypto::DeriveFileKey("bench password");
    treebench::CountingPrompter prompter;
    session::RegistrySettings settings{prompter};
    const session::StoreContext context{key, crypto::IndexIv(), prompter, crypto::ScheduleIv()};
    treebench::SilentProgress window;
    const std::string database = work + "/Registry.dat";
    const std::string indexPath = work + "/backup/Database Index";
    std::printf("keys values lines seconds keys/s values/s MB\n");
    for (int round = 0; round < rounds; ++round) {
        // The empty database and its record, as the Create command leaves them.
        std::filesystem::remove(database);
        crypto::EncryptFromMemory(database, "", key, crypto::DatabaseIv(database));
        crypto::EncryptFromMemory(indexPath,
                                  crypto::FormatDatabaseIndexRecord(database, std::nullopt, "R", {},
                                                                    crypto::SealOfFile(database)),
                                  key, crypto::IndexIv());
        const auto start = std::chrono::steady_clock::now();
        const registry::CreationResult result =
            registry::CreateRegistryDatabaseFile(database, {context, settings, store, window});
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (result != registry::CreationResult::Created || prompter.shown != 0) {
            std::fprintf(stderr, "not created: %s\n", prompter.last.c_str());
            return 1;
        }
        std::printf("%lu %lu %llu %.3f %.0f %.0f %.1f\n", counts.keys, counts.values,
                    static_cast<unsigned long long>(walked.entries), seconds, counts.keys / seconds,
                    counts.values / seconds, std::filesystem::file_size(database) / 1e6);
    }
    return 0;
}
