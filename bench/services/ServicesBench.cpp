// Times the services kind over the unit folders below ROOT, read through the file source (no
// kernel modules, so that the units alone are set beside `systemctl --root=ROOT list-unit-files`),
// with windows nobody looks at, in a fresh installation in WORK:
//   - the listing and every record built, as every services engine does it;
//   - the Create command's engine into an empty database;
//   - the standalone check as the Check command runs it, over the database as created (it must
//     report nothing), and again after one stored record in a hundred was given another display
//     name and the database re-sealed (what a check finds when 1% of the units changed; the
//     machine's own units are never touched).
//
//   services_bench ROOT WORK [ROUNDS]
//
// Prints a header, then one line per round: units, the seconds of the listing with its records
// and its units/s, of the creation and of the two checks, the changes the second check reported,
// and the peak resident memory so far in kB.

#include "../tree/KindBench.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "crypto/FileKey.h"
#include "crypto/StorePaths.h"
#include "platform/FileServiceSource.h"
#include "platform/RecordText.h"
#include "services/ServiceChecker.h"
#include "services/ServiceCreation.h"
#include "services/ServiceEnumeration.h"
#include "session/RegistrySettings.h"
#include "session/StoreContext.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using kindbench::Clock;
using kindbench::SecondsSince;

// The unit folders below root, without the kernel's modules.
platform::FileServiceSource UnitSource(const std::string& root) {
    platform::KernelModulePaths modules;
    modules.procModules = root + "/no-such-proc-modules";
    modules.configRoot = root;
    return platform::FileServiceSource(root, modules);
}

// The database stored with text and sealed in a fresh Database Index, as its creation leaves it.
void StoreSealed(const std::string& database, const std::string& text, const std::string& indexPath,
                 const crypto::FileKey& key) {
    std::filesystem::remove(database);
    crypto::EncryptFromMemory(database, text, key, crypto::DatabaseIv(database));
    crypto::EncryptFromMemory(indexPath,
                              crypto::FormatDatabaseIndexRecord(database, std::nullopt, "S", {},
                                                                crypto::SealOfFile(database)),
                              key, crypto::IndexIv());
}

// Every hundredth stored record with another display name: the check then finds those units
// changed.
std::string ChangeOnePercent(const std::string& text) {
    std::string changed;
    changed.reserve(text.size() + text.size() / 50);
    size_t lineNumber = 0;
    for (const std::string_view line : platform::SplitLines(text)) {
        std::string record(platform::StripLineEnd(line));
        if (++lineNumber % 100 == 50) {
            const size_t nameEnd = record.find(platform::kFieldSeparator);
            if (nameEnd != std::string::npos)
                record.insert(nameEnd + 1, "Changed ");
        }
        changed += record;
        changed += "\r\n";
    }
    return changed;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: services_bench ROOT WORK [ROUNDS]\n");
        return 2;
    }
    const std::string root = std::filesystem::absolute(argv[1]);
    const std::string work = std::filesystem::absolute(argv[2]);
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 1;
    std::filesystem::remove_all(work);
    const std::string registry = work + "/registry";
    ::setenv("DARIRUDIZI_REGISTRY", registry.c_str(), 1);
    if (!kindbench::WriteInstallerValues(work))
        return 1;

    const crypto::FileKey key = crypto::DeriveFileKey("bench password");
    treebench::CountingPrompter prompter;
    session::RegistrySettings settings{prompter};
    const session::StoreContext context{key, crypto::IndexIv(), prompter, crypto::ScheduleIv()};
    const std::string database = work + "/Services.dat";
    const std::string indexPath = work + "/backup/Database Index";

    // The standalone check; its seconds and the changes reported.
    const auto timedCheck = [&](uint32_t& changes) {
        platform::FileServiceSource source = UnitSource(root);
        services::ServiceChecker checker(source);
        frames::KindComparisonRun<services::ServiceChange> run(checker,
                                                               services::ServiceReportFormat());
        const double seconds = kindbench::TimedStandaloneCheck(session::Kind::Services, context,
                                                               settings, database, run, prompter);
        const frames::ChangeCounts& counts = checker.counts();
        changes = counts.added + counts.removed + counts.changed;
        return seconds;
    };

    std::printf("units list_s units/s create_s check_s check1%%_s changes peak_kb\n");
    for (int round = 0; round < rounds; ++round) {
        // The listing and every record, as each services engine builds them.
        const Clock::time_point listStart = Clock::now();
        platform::FileServiceSource listed = UnitSource(root);
        size_t units = 0;
        size_t bytes = 0;
        for (const services::ServiceEntry& entry : services::EnumerateServices(listed)) {
            bytes += services::BuildServiceRecord(listed, entry).text().size();
            ++units;
        }
        const double listSeconds = SecondsSince(listStart);
        if (bytes == 0 && units != 0)
            return 1;

        // The empty database and its record, as the Create command leaves them.
        kindbench::RemoveEarlierCreation(session::Kind::Services, database, settings);
        StoreSealed(database, "", indexPath, key);
        platform::FileServiceSource source = UnitSource(root);
        treebench::SilentProgress window;
        const Clock::time_point createStart = Clock::now();
        const frames::CreationResult result =
            services::CreateServicesDatabase(database, {context, settings, source, window});
        const double created = SecondsSince(createStart);
        if (result != frames::CreationResult::Created || prompter.shown != 0) {
            std::fprintf(stderr, "not created: %s\n", prompter.last.c_str());
            return 1;
        }

        uint32_t unchangedReported = 0;
        const double unchanged = timedCheck(unchangedReported);
        if (unchangedReported != 0) {
            std::fprintf(stderr, "the unchanged units reported %u changes\n", unchangedReported);
            return 1;
        }
        const std::string stored =
            crypto::DecryptToMemory(database, key, crypto::DatabaseIv(database),
                                    crypto::StoreCall{})
                .text;
        StoreSealed(database, ChangeOnePercent(stored), indexPath, key);
        uint32_t changesReported = 0;
        const double changed = timedCheck(changesReported);
        std::printf("%zu %.4f %.0f %.4f %.4f %.4f %u %ld\n", units, listSeconds,
                    static_cast<double>(units) / listSeconds, created, unchanged, changed,
                    changesReported, kindbench::PeakKb());
    }
    return 0;
}
