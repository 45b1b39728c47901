// Times the pre-scan of an Add command by a criterion over a tree, on an empty database, through
// the same engine as the program; or, with "add-contents", the whole add by contents with
// encrypted backup copies.
//
//   tree_criteria_bench TREE WORKDIR PASS [WORD] [--workers=N|all]
//   tree_criteria_bench --names
//
// PASS is "size" ("Larger than" 100), "contents" ("Search all files." with match case),
// "contents-nocase" (the same without), "communication" (abilities: network communication) or
// "add-contents". "--names" prints the names the communication test looks for, one a line, for
// the peer that greps for them. Prints one line: the pass, files, MB, seconds, files/s and MB/s.

#include "TreeBench.h"
#include "filecontents/add/AddPrescan.h"
#include "filecontents/add/AddRun.h"
#include "filecontents/add/CriteriaCommands.h"
#include "filecontents/select/AbilityTests.h"
#include "filecontents/select/TextSearch.h"
#include "platform/Process.h"
#include "store/EncryptedDatabaseStore.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace {

using namespace treebench;
using filecontents::AddCriteria;
using filecontents::Criterion;

// The criterion of a pass, made as its command makes it; empty for an unknown pass.
std::optional<Criterion> CriterionOf(const std::string& pass, const std::string& word) {
    AddCriteria criteria;
    Criterion criterion;
    if (pass == "size") {
        criteria.sizeTest = filecontents::SizeTest::LargerThan;
        criteria.sizeFirst = 100;
        return filecontents::SizeCommand().criterion(criteria);
    }
    if (pass == "contents" || pass == "contents-nocase" || pass == "add-contents") {
        criteria.text = word;
        criteria.matchCase = pass != "contents-nocase";
        criteria.textOnly = false;
        criterion.require(filecontents::ContentsTestOf(criteria), filecontents::TestCost::Contents);
        return criterion;
    }
    if (pass == "communication") {
        criteria.communicate = true;
        criterion.require(filecontents::AbilitiesTestOf(criteria),
                          filecontents::TestCost::Contents);
        return criterion;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    const CommandLine line = ParseCommandLine(argc, argv);
    if (line.args.size() == 1 && line.args[0] == "--names") {
        for (const std::string_view name : filecontents::kCommunicationNames)
            std::printf("%.*s\n", static_cast<int>(name.size()), name.data());
        return 0;
    }
    const std::string pass = line.args.size() > 2 ? line.args[2] : "";
    const std::string word = line.args.size() > 3 ? line.args[3] : "Darirudizi";
    const std::optional<Criterion> criterion = CriterionOf(pass, word);
    if (line.args.size() < 3 || !criterion) {
        std::fprintf(stderr,
                     "usage: %s TREE WORKDIR size|contents|contents-nocase|communication|"
                     "add-contents [WORD] [--workers=N|all]\n       %s --names\n",
                     argv[0], argv[0]);
        return 2;
    }
    platform::SetUpProcess();
    const std::string& tree = line.args[0];
    const std::string& work = line.args[1];
    const bool add = pass == "add-contents";
    const crypto::FileKey key = crypto::DeriveFileKey("bench password");
    const platform::MountTable mounts = MountsForTree(tree);
    const Installation inst = MakeInstallation(work, key, '0');
    CountingPrompter prompter;
    store::EncryptedDatabaseStore storage({key, crypto::IndexIv(), prompter}, inst.backupFolder);
    SilentProgress window;

    const filecontents::PrescanContext context = PrescanContextFor(inst, mounts, add);

    const auto start = std::chrono::steady_clock::now();
    const filecontents::AddRequest request = filecontents::PrescanAdd(
        {tree, false, false}, *criterion, context, storage, prompter, window);
    int64_t files = request.filesToAdd;
    if (add) {
        filecontents::AddCommand command;
        command.criterion = *criterion;
        const filecontents::AddOutcome outcome = filecontents::RunAdd(
            request, command, AddSettingsFor(inst, '0', "N", line.workers), storage, mounts,
            prompter, [](const std::string&) { return std::make_unique<SilentProgress>(); });
        if (outcome.end != filecontents::AddEnd::Finished)
            std::fprintf(stderr, "run did not finish: %s\n", prompter.last.c_str());
        files = outcome.filesAdded;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double mb = static_cast<double>(request.bytesToAdd) / 1e6;
    std::printf("%-16s %9s %10s %9s %10s %8s\n", "pass", "files", "MB", "seconds", "files/s",
                "MB/s");
    std::printf("%-16s %9lld %10.1f %9.3f %10.0f %8.1f\n", pass.c_str(),
                static_cast<long long>(files), mb, seconds, static_cast<double>(files) / seconds,
                mb / seconds);
    std::filesystem::remove_all(work);
    return 0;
}
