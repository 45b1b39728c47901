// Times a complete-system database over one tree taken as the machine's one drive, through the
// program's engines on a throwaway installation whose settings store is STORE (the registry the
// registry component records) and whose services are the unit folders below UNITS: the create
// command's record, the pre-scan, the creation of every component through the kind
// table's slots without backup copies, then the check of every component with the machine
// unchanged.
//
//   complete_system_bench TREE WORKDIR STORE UNITS [--workers=N|all]
//
// Prints "NAME SECONDS PEAK_MB CHANGES CPU_SECONDS" lines: "prescan", "create" and "check" for
// the whole phase (the creation without its pre-scan), and "create:KIND" / "check:KIND" for each
// component (KIND one of files, dirs, perms, registry, services), each component's peak resident
// memory its own; CHANGES is what the check reported, CPU_SECONDS the processor time of every
// thread. A first line gives the entries (files and folders) of the tree and the files and bytes
// the pre-scan counted.

#include "BenchInstallation.h"
#include "CompleteFilesCheck.h"
#include "TreeBench.h"
#include "completesystem/CompleteSystemCheck.h"
#include "completesystem/CompleteSystemCreation.h"
#include "dirstructure/DirectoryComponent.h"
#include "filecontents/add/FilesComponent.h"
#include "permissions/PermissionsCheck.h"
#include "permissions/PermissionsCreation.h"
#include "platform/Process.h"
#include "platform/RecycleBin.h"
#include "platform/Registry.h"
#include "platform/ServiceSource.h"
#include "registry/RegistryCheck.h"
#include "registry/RegistryCreation.h"
#include "services/ServiceComponent.h"
#include "services/ServiceCreation.h"
#include "store/DatabaseAccess.h"
#include "store/EncryptedDatabaseStore.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <time.h>
#include <unistd.h>

namespace {

using namespace treebench;
using session::Kind;
namespace fs = std::filesystem;

// The processor time of the calling thread.
double ThreadCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

const char* NameOf(Kind kind) {
    switch (kind) {
    case Kind::FileContents:
        return "files";
    case Kind::DirectoryStructure:
        return "dirs";
    case Kind::Permissions:
        return "perms";
    case Kind::Registry:
        return "registry";
    default:
        return "services";
    }
}

// No kernel module lists, and the module configuration below the unit tree's root: the services
// are the unit tree's alone, as services_bench reads them.
platform::KernelModulePaths NoModules(const std::string& units) {
    platform::KernelModulePaths paths;
    paths.procModules = units + "/no-such-proc-modules";
    paths.configRoot = units;
    return paths;
}

struct Timing {
    double seconds = 0;
    double peakMb = 0;
    int64_t changes = 0;
    bool ran = false;
    double cpu = 0; // processor seconds, every thread
};

// What the bench machine is made of, and each component's slots timed around the kind's engine.
struct BenchMachine {
    BenchMachine(const std::string& tree, const std::string& work, const std::string& units,
                 BenchInstallation& inst, std::size_t workers)
        : inst(inst), store(inst.store()), mounts(TreeAsDrive(tree)),
          bin(platform::UserAccount{::getuid(), ::getgid(), work + "/home"}, {tree}),
          services(platform::MakeServiceSource(units, NoModules(units))),
          storage(store, inst.backupFolder), workers(workers) {}

    BenchInstallation& inst;
    const session::StoreContext store;
    const platform::MountTable mounts;
    const platform::RecycleBin bin;
    const platform::Registry registry;
    std::unique_ptr<platform::ServiceSource> services;
    store::EncryptedDatabaseStore storage;
    std::size_t workers;
    std::map<Kind, Timing> created;
    std::map<Kind, Timing> checked;

    using Step = std::function<void(const session::ComponentContext&)>;
    using CheckStep = std::function<frames::ComponentOutcome(const session::ComponentContext&)>;

    // A component's time leaves out its wait for its place in the order (one run beside the
    // walks); its processor time is the process's, or, beside the walks, its own thread's, and
    // its peak only where it runs alone.
    template <class Step>
    static Timing Timed(Kind kind, const session::ComponentContext& run, const Step& step,
                        int64_t& changes, bool& checked) {
        const bool beside = session::ComponentOf(kind).runsBeside;
        std::function<bool()> turn = run.cancel.turn;
        double waited = 0;
        if (turn)
            run.cancel.turn = [&] {
                const auto start = std::chrono::steady_clock::now();
                const bool taken = turn();
                waited += kindbench::SecondsSince(start);
                return taken;
            };
        if (!beside)
            PeakMbSinceLast();
        const double cpu = beside ? ThreadCpuSeconds() : kindbench::ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        step(changes, checked);
        Timing timing{kindbench::SecondsSince(start) - waited, beside ? 0 : PeakMbSinceLast(),
                      changes, checked,
                      (beside ? ThreadCpuSeconds() : kindbench::ProcessCpuSeconds()) - cpu};
        run.cancel.turn = std::move(turn);
        return timing;
    }

    void registerKind(session::KindEntryPointTable& kinds, Kind kind, Step create,
                      CheckStep check) {
        // Every entry is there before the components run, those beside the walks on a thread of
        // their own: each then writes only its own.
        created[kind];
        checked[kind];
        kinds.registerKind(
            kind, {.componentCreate =
                       [this, kind, create](const session::ComponentContext& run) {
                           int64_t changes = 0;
                           bool ran = true;
                           created.at(kind) =
                               Timed(kind, run, [&](int64_t&, bool&) { create(run); }, changes,
                                     ran);
                       },
                   .componentCheck =
                       [this, kind, check](const session::ComponentContext& run) {
                           int64_t changes = 0;
                           bool ran = false;
                           checked.at(kind) = Timed(
                               kind, run,
                               [&](int64_t& changed, bool& done) {
                                   const frames::ComponentOutcome outcome = check(run);
                                   changed = outcome.totals.changed;
                                   done = outcome.checked;
                               },
                               changes, ran);
                       }});
    }

    session::KindEntryPointTable kinds() {
        session::KindEntryPointTable table;
        registerKind(
            table, Kind::FileContents,
            [this](const session::ComponentContext& run) {
                filecontents::CreateCompleteFilesComponent(
                    run, {session::ComponentStore(store, run), inst.settings, storage, mounts,
                          crypto::DigestAlgorithm::Sha256});
            },
            [this](const session::ComponentContext& run) {
                return CheckFilesComponent(run, session::ComponentStore(store, run), inst.settings,
                                           mounts, workers);
            });
        registerKind(
            table, Kind::DirectoryStructure,
            [this](const session::ComponentContext& run) {
                dirstructure::CreateCompleteDirectoryComponent(run,
                                                               {store, inst.settings, mounts, bin});
            },
            [this](const session::ComponentContext& run) {
                return dirstructure::CheckCompleteDirectoryComponent(
                    run, {session::ComponentStore(store, run), inst.settings, mounts, bin});
            });
        registerKind(
            table, Kind::Permissions,
            [this](const session::ComponentContext& run) {
                permissions::CreatePermissionsComponent(run, {session::ComponentStore(store, run), inst.settings, mounts});
            },
            [this](const session::ComponentContext& run) {
                return permissions::CheckCompletePermissionsComponent(
                    run, {session::ComponentStore(store, run), inst.settings, mounts});
            });
        registerKind(
            table, Kind::Registry,
            [this](const session::ComponentContext& run) {
                registry::CreateRegistryDatabase(
                    frames::CreationTarget::Component(run, Kind::Registry),
                    {session::ComponentStore(store, run), inst.settings, registry, run.progress});
            },
            [this](const session::ComponentContext& run) {
                return registry::CheckCompleteRegistryComponent(
                    run, {.store = session::ComponentStore(store, run),
                          .settings = inst.settings,
                          .registry = registry});
            });
        registerKind(
            table, Kind::Services,
            [this](const session::ComponentContext& run) {
                services::CreateCompleteServicesComponent(run, {session::ComponentStore(store, run), inst.settings, *services});
            },
            [this](const session::ComponentContext& run) {
                return services::CheckCompleteServicesComponent(
                    run, {.store = session::ComponentStore(store, run),
                          .settings = inst.settings,
                          .source = *services});
            });
        return table;
    }
};

// The check's choice, self-check, selection and window, with nobody looking.
class BenchCompleteCheckWindows : public completesystem::CompleteCheckWindows {
public:
    BenchCompleteCheckWindows(BenchInstallation& inst, std::string path,
                              completesystem::ComponentChoice chosen)
        : single_(inst, std::move(path)), chosen_(chosen) {}

    std::optional<std::string> choose() override { return single_.choose(); }
    database::SelfCheckResult selfCheck(const std::string& path) override {
        return single_.selfCheck(path);
    }
    std::optional<completesystem::ComponentChoice> selectComponents() override { return chosen_; }
    std::unique_ptr<ui::Progress> openWindow(const std::string&,
                                             const completesystem::ComponentChoice&) override {
        return std::make_unique<SilentProgress>();
    }
    void showReports(std::optional<Kind>) override {}

private:
    BenchCheckWindows single_;
    completesystem::ComponentChoice chosen_;
};

void PrintTiming(const std::string& name, const Timing& timing) {
    std::printf("%s %.3f %.1f %lld %.3f\n", name.c_str(), timing.seconds, timing.peakMb,
                static_cast<long long>(timing.changes), timing.cpu);
}

// The sum of the components' times and the highest of their peaks.
Timing Whole(const std::map<Kind, Timing>& parts, double seconds) {
    Timing whole{seconds, 0, 0, true};
    for (const auto& [kind, part] : parts) {
        whole.peakMb = std::max(whole.peakMb, part.peakMb);
        whole.changes += part.changes;
        whole.cpu += part.cpu;
    }
    return whole;
}

} // namespace

int main(int argc, char** argv) {
    const CommandLine line = ParseCommandLine(argc, argv);
    if (line.args.size() != 4) {
        std::fprintf(stderr, "usage: %s TREE WORKDIR STORE UNITS [--workers=N|all]\n", argv[0]);
        return 2;
    }
    platform::SetUpProcess();
    const auto absolute = [](const std::string& path) {
        return fs::absolute(path).lexically_normal().string();
    };
    const std::string tree = absolute(line.args[0]);
    const std::string work = absolute(line.args[1]);
    const std::string units = absolute(line.args[3]);
    ::setenv("DARIRUDIZI_REGISTRY", absolute(line.args[2]).c_str(), 1);

    BenchInstallation inst(work);
    BenchMachine machine(tree, work, units, inst, line.workers);
    const session::KindEntryPointTable kinds = machine.kinds();
    const std::optional<std::string> made =
        CreateEmptyDatabase(inst, "System", Kind::CompleteSystem, '2');
    if (!made) {
        std::fprintf(stderr, "the create command refused: %s\n", inst.prompter.last.c_str());
        return 1;
    }
    const std::string& path = *made;

    // The choices: no copies, and the pre-scan as the creation runs it.
    Timing prescan;
    filecontents::AddRequest counted;
    const auto choose = [&]() -> std::optional<completesystem::CreationChoices> {
        filecontents::PrescanContext context;
        context.databasePath = path;
        context.backupFolder = inst.backupFolder;
        context.mounts = &machine.mounts;
        PeakMbSinceLast();
        const auto start = std::chrono::steady_clock::now();
        counted = filecontents::PrescanCompleteSystem(
            [](const filecontents::AddCriteria& shown) { return shown; }, context,
            store::ReadBackupCopySettings(inst.settings), machine.storage, inst.prompter,
            [] { return std::make_unique<SilentProgress>(); });
        prescan = {kindbench::SecondsSince(start), PeakMbSinceLast(), 0, true};
        if (counted.cancelled)
            return std::nullopt;
        return completesystem::CreationChoices{.backupChoice = 0,
                                               .preScanFiles = counted.filesToAdd,
                                               .preScanBytes = counted.bytesToAdd,
                                               .preScanRecord = counted.record};
    };
    SilentProgress window;
    auto start = std::chrono::steady_clock::now();
    const frames::CreationResult created =
        completesystem::CreateCompleteSystemDatabase(path, {.store = machine.store,
                                                            .settings = inst.settings,
                                                            .kinds = kinds,
                                                            .progress = window,
                                                            .choose = choose,
                                                            .showWindow = [] {}});
    const double creation = kindbench::SecondsSince(start) - prescan.seconds;
    if (created != frames::CreationResult::Created || inst.prompter.shown != 0) {
        std::fprintf(stderr, "the creation did not complete: %s\n", inst.prompter.last.c_str());
        return 1;
    }

    completesystem::ComponentChoice chosen;
    chosen.fill(true);
    BenchCompleteCheckWindows windows(inst, path, chosen);
    start = std::chrono::steady_clock::now();
    const completesystem::CompleteCheckEnd end =
        completesystem::CheckCompleteSystemDatabase({.store = machine.store,
                                                     .settings = inst.settings,
                                                     .windows = windows,
                                                     .entryPoints = kinds});
    const double check = kindbench::SecondsSince(start);
    if (end != completesystem::CompleteCheckEnd::ReportShown || inst.prompter.shown != 0) {
        std::fprintf(stderr, "the check did not run to its end: %s\n", inst.prompter.last.c_str());
        return 1;
    }

    CountingWalkSink walked;
    dirstructure::WalkDirectoryStructure(machine.mounts, {}, walked);
    std::printf("entries %lld files %lld bytes %llu\n",
                static_cast<long long>(walked.files + walked.folders),
                static_cast<long long>(counted.filesToAdd),
                static_cast<unsigned long long>(counted.bytesToAdd));
    PrintTiming("prescan", prescan);
    PrintTiming("create", Whole(machine.created, creation));
    for (const auto& [kind, timing] : machine.created)
        if (timing.ran)
            PrintTiming(std::string("create:") + NameOf(kind), timing);
    PrintTiming("check", Whole(machine.checked, check));
    for (const auto& [kind, timing] : machine.checked)
        if (timing.ran)
            PrintTiming(std::string("check:") + NameOf(kind), timing);
    fs::remove_all(work);
    return 0;
}
