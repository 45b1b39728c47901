// Times the creation of a permissions database over one tree taken as a drive of its own, through
// the same engine as the program (the walk, a line for every folder and file, the encryption, the
// sealed commit and the backup copy), and then reads every stored line back against the tree as
// it is, to show the database is what an unchanged check finds.
//
//   permissions_bench TREE WORKDIR [ROUNDS]
//
// Prints one line per round: entries, creation seconds and entries/s, read-back seconds and
// entries/s, lines that read back differently (0 on an unchanged tree), and the peak resident
// memory so far in kB.

#include "KindBench.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "crypto/StorePaths.h"
#include "permissions/PermissionsCreation.h"
#include "permissions/PermissionsRecord.h"
#include "platform/RecordText.h"
#include "session/ConfigValues.h"
#include "session/RegistrySettings.h"
#include "session/StoreContext.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using kindbench::Clock;
using kindbench::SecondsSince;

// The empty database and its record, as the create command leaves them.
void MakeEmptyDatabase(const std::string& backupFolder, const std::string& database,
                       const crypto::FileKey& key) {
    std::filesystem::remove_all(backupFolder);
    std::filesystem::create_directories(backupFolder);
    std::filesystem::remove(database);
    crypto::EncryptFromMemory(database, "", key, crypto::DatabaseIv(database));
    const std::string record = crypto::FormatDatabaseIndexRecord(database, std::nullopt, "P", {},
                                                                 crypto::SealOfFile(database));
    crypto::EncryptFromMemory(backupFolder + "/Database Index", record, key, crypto::IndexIv());
}

struct ReadBack {
    unsigned long lines = 0;
    unsigned long differing = 0;
};

// Every stored line against the entries its path has now.
ReadBack ReadBackAgainstTree(const std::string& database, const crypto::FileKey& key) {
    const std::string text =
        crypto::DecryptToMemory(database, key, crypto::DatabaseIv(database), crypto::StoreCall{})
            .text;
    platform::AclReader reader{std::string(permissions::kUnnamedAccount)};
    ReadBack read;
    for (const std::string_view line : platform::SplitLines(text)) {
        const permissions::PermissionsRecord record = permissions::SplitPermissionsRecord(line);
        const std::optional<std::string> now = permissions::CurrentPermissionsRecord(
            reader, platform::UnescapeRecordText(record.path));
        ++read.lines;
        if (!now || *now != record.entries)
            ++read.differing;
    }
    return read;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: permissions_bench TREE WORKDIR [ROUNDS]\n");
        return 2;
    }
    const std::string tree = argv[1];
    const std::string work = argv[2];
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 1;
    std::filesystem::create_directories(work);
    const std::string registry = work + "/registry";
    ::setenv("DARIRUDIZI_REGISTRY", registry.c_str(), 1);
    const std::string backupFolder = work + "/backup";
    const std::string database = work + "/Perms.dat";

    treebench::CountingPrompter prompter;
    session::WriteConfigValue(session::FolderValueName(session::Folder::BackupFiles),
                              backupFolder + "/", prompter);
    session::RegistrySettings settings(prompter);
    // The installer's first values: a backup copy of every database, beside it.
    settings.setOn(session::Setting::BackupEachDatabase, true);
    settings.setText(session::Setting::BackupCharacter, "~");
    settings.setNumber(session::Setting::BackupBesideDatabase, 1);
    const crypto::FileKey key = crypto::DeriveFileKey("bench password");
    const session::StoreContext store{key, crypto::IndexIv(), prompter};
    const platform::MountTable mounts = treebench::TreeAsDrive(tree);

    for (int round = 0; round < rounds; ++round) {
        MakeEmptyDatabase(backupFolder, database, key);
        treebench::SilentProgress window;
        const Clock::time_point start = Clock::now();
        const permissions::CreationResult result =
            permissions::CreatePermissionsDatabase(database, {store, settings, mounts}, window);
        const double created = SecondsSince(start);
        if (result != permissions::CreationResult::Created) {
            std::fprintf(stderr, "creation failed: %s\n", prompter.last.c_str());
            return 1;
        }
        const Clock::time_point readStart = Clock::now();
        const ReadBack read = ReadBackAgainstTree(database, key);
        const double readSeconds = SecondsSince(readStart);
        std::printf("entries %lu create_s %.3f create_entries/s %.0f readback_s %.3f "
                    "readback_entries/s %.0f differing %lu peak_kb %ld\n",
                    read.lines, created, static_cast<double>(read.lines) / created, readSeconds,
                    static_cast<double>(read.lines) / readSeconds, read.differing,
                    kindbench::PeakKb());
    }
    if (prompter.shown == 0)
        return 0;
    std::fprintf(stderr, "%d messages, the last: %s\n", prompter.shown, prompter.last.c_str());
    return 1;
}
