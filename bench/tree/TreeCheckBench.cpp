// Times the check of every file of a file-contents database built over a tree by the add engine:
// once with the tree unchanged, once after the contents of one file in a hundred changed (each
// change answered with Ignore), through the same engines as the program. Then the same two for
// the continuous scheduled pass (its entry written to the session log, no automatic restore).
//
//   tree_check_bench TREE WORKDIR [DIGITS] [--workers=N|all]
//
// The workers digest the files of the add and of the checks (default "all": as many as the program
// chooses).
// The changed files get their contents back after the second pass (their times stay changed).
// The last two columns are the unchanged check's driving thread (the one that takes the findings
// in order and tells the window): the time it ran and the time it was ready and waited for a
// processor; the rest of its wall time it slept, waiting on the workers.

#include "TreeBench.h"
#include "filecontents/add/AddPrescan.h"
#include "filecontents/add/AddRun.h"
#include "filecontents/check/CheckEngine.h"
#include "filecontents/check/ScheduledFilePasses.h"
#include "platform/Process.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"
#include "schedule/LogMailer.h"
#include "schedule/ScheduledPass.h"
#include "session/ConfigValues.h"
#include "session/RegistrySettings.h"
#include "store/EncryptedDatabaseStore.h"
#include "ui/SoundPlayer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace treebench;

// Ignores every change and shows nothing.
class IgnoringDialogs : public filecontents::CheckDialogs {
public:
    filecontents::ChangeAction showChangedFile(const filecontents::ChangedFileDetails&) override {
        ++changes;
        return filecontents::ChangeAction::Ignore;
    }
    filecontents::ChangedFileAction
    chooseRestoreAction(const filecontents::RestoreChoice& c) override {
        return c.preset;
    }
    void showSummary(const filecontents::CheckSummary&) override {}
    int changes = 0;
};

// Sends nothing: mail is off in these runs.
class NoMail : public schedule::LogMailer {
public:
    void mail(std::string, schedule::MailForm) override {}
};

void WriteSettings(const std::string& backupFolder, const std::string& scheduleFolder,
                   ui::Prompter& prompter) {
    session::WriteConfigValue(session::FolderValueName(session::Folder::BackupFiles),
                              backupFolder + "/", prompter);
    session::WriteConfigValue(session::FolderValueName(session::Folder::CheckingSchedule),
                              scheduleFolder + "/", prompter);
    session::RegistrySettings settings(prompter);
    settings.setNumber(session::Setting::ChangeSound, 3); // no sound
    settings.setText(session::Setting::ChangeSoundFile, "");
}

struct ChangedFile {
    std::string path;
    off_t size;
};

// Appends a byte to every hundredth file that the database lists, read from its plain copy line
// by line.
std::vector<ChangedFile> ChangeOnePercent(const crypto::PlainCopy& entries) {
    std::vector<ChangedFile> changed;
    platform::LineReader reader(entries.rewound(), entries.name());
    std::string line;
    for (int index = 0; reader.next(line); ++index) {
        if (index % 100 != 50)
            continue;
        const std::string path = line.substr(0, line.find('\x7F'));
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW);
        if (fd < 0)
            continue;
        const off_t size = ::lseek(fd, 0, SEEK_END);
        if (size >= 0 && ::write(fd, "x", 1) == 1)
            changed.push_back({path, size});
        ::close(fd);
    }
    return changed;
}

// Puts the changed files' contents back, so the tree is the same for the next run.
void UndoChanges(const std::vector<ChangedFile>& changed) {
    for (const ChangedFile& file : changed) {
        if (::truncate(file.path.c_str(), file.size) != 0)
            std::perror(file.path.c_str());
    }
}

// Builds the database of every file below the tree in a child process, so its memory is not
// this process's; the number of files added, or -1 when the child failed.
int64_t AddInChild(const std::string& tree, const Installation& inst, const crypto::FileKey& key,
                   char digit, std::size_t workers, const platform::MountTable& mounts) {
    int channel[2];
    if (::pipe(channel) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        CountingPrompter prompter;
        store::EncryptedDatabaseStore storage({key, crypto::IndexIv(), prompter},
                                              inst.backupFolder);
        SilentProgress window;
        filecontents::PrescanContext context;
        context.databasePath = inst.database;
        context.backupFolder = inst.backupFolder;
        context.mounts = &mounts;
        context.freeSpace = [](const std::string&) { return uint64_t(1) << 62; };
        const filecontents::AddRequest request = filecontents::PrescanAdd(
            {tree, false, false}, filecontents::EveryFile(), context, storage, prompter, window);
        filecontents::AddSettings settings;
        settings.databasePath = inst.database;
        settings.algorithm = *crypto::DigestAlgorithmFromDigit(digit);
        settings.storageText = "P";
        settings.digestWorkers = workers;
        const int64_t added =
            filecontents::RunAdd(
                request, filecontents::AddCommand{}, settings, storage, mounts, prompter,
                [](const std::string&) { return std::make_unique<SilentProgress>(); })
                .filesAdded;
        const bool sent = ::write(channel[1], &added, sizeof added) == sizeof added;
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    int64_t added = -1;
    if (child < 0 || ::read(channel[0], &added, sizeof added) != sizeof added)
        added = -1;
    ::close(channel[0]);
    int status = 0;
    if (child > 0 && (::waitpid(child, &status, 0) != child || status != 0))
        added = -1;
    return added;
}

// One continuous scheduled pass over the database, as the schedule's walk runs it: the check,
// its entry in the session log and the time of the check in the Database Index.
double TimeContinuousPass(const std::string& database, const crypto::FileKey& key,
                          session::Settings& settings, ui::Prompter& prompter,
                          const platform::MountTable& mounts, std::size_t workers) {
    NoMail mail;
    schedule::SchedulingState scheduling;
    ui::SilentSoundPlayer sound;
    const session::StoreContext store{key, crypto::IndexIv(), prompter, crypto::ScheduleIv()};
    filecontents::LoggedFileContentsPass kind(
        {.store = store,
         .settings = settings,
         .sound = sound,
         .fileTypeText = [](const std::string&) { return std::string("File"); },
         .restore = {store, nullptr, &mounts, {}, {}},
         .openProgress = [](const std::string&) { return std::make_unique<SilentProgress>(); },
         .tray = nullptr,
         .sessionEnding = {},
         .pluralTotals = false,
         .digestWorkers = workers});
    const auto start = std::chrono::steady_clock::now();
    schedule::ScheduledPass({.store = store,
                             .logIv = crypto::LogIv(),
                             .settings = settings,
                             .mailer = mail,
                             .scheduling = scheduling,
                             .tray = nullptr})
        .run(database, kind);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

rusage OwnUsage() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage;
}

double Seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// The processor time this process spent between two readings, on every thread: on a machine
// shared with other work it varies less than the time on the clock.
double ProcessorSeconds(const rusage& before, const rusage& after) {
    return Seconds(after.ru_utime) + Seconds(after.ru_stime) - Seconds(before.ru_utime) -
           Seconds(before.ru_stime);
}

} // namespace

int main(int argc, char** argv) {
    const CommandLine line = ParseCommandLine(argc, argv);
    if (line.args.size() < 2) {
        std::fprintf(stderr, "usage: %s TREE WORKDIR [DIGITS] [--workers=N|all]\n", argv[0]);
        return 2;
    }
    platform::SetUpProcess();
    const std::string& tree = line.args[0];
    const std::string& work = line.args[1];
    const std::string digits = line.args.size() > 2 ? line.args[2] : "0123";
    const crypto::FileKey key = crypto::DeriveFileKey("bench password");
    const platform::MountTable mounts = MountsForTree(tree);
    const std::string registry = work + ".registry";
    std::filesystem::remove_all(registry);
    ::setenv("DARIRUDIZI_REGISTRY", registry.c_str(), 1);

    std::printf("%-7s %7s %8s %10s %11s %11s %9s %8s %8s %8s %9s %8s %10s %9s %9s\n", "digest",
                "workers", "files", "MB", "unchanged s", "1% chg s", "files/s", "MB/s", "changes",
                "peak MB", "cpu s", "cont s", "cont chg s", "drv cpu s", "drv runq s");
    for (const char digit : digits) {
        const Installation inst = MakeInstallation(work, key, digit);
        CountingPrompter prompter;
        const std::string scheduleFolder = work + "/schedule";
        std::filesystem::create_directories(scheduleFolder);
        WriteSettings(inst.backupFolder, scheduleFolder, prompter);
        session::RegistrySettings storedSettings(prompter);
        const int64_t added = AddInChild(tree, inst, key, digit, line.workers, mounts);
        if (added < 0) {
            std::fprintf(stderr, "the add failed\n");
            return 1;
        }

        IgnoringDialogs dialogs;
        ui::SilentSoundPlayer sound;
        filecontents::CheckEnvironment env{{key, crypto::IndexIv(), prompter},
                                           storedSettings,
                                           dialogs,
                                           sound,
                                           {},
                                           {},
                                           nullptr,
                                           nullptr,
                                           {}};
        env.openProgress = [](const std::string&) { return std::make_unique<SilentProgress>(); };
        env.fileTypeText = [](const std::string&) { return std::string("File"); };
        env.digestWorkers = line.workers;
        filecontents::CheckEngine engine(env);

        const rusage u0 = OwnUsage();
        const ThreadTimes driver0 = ThisThreadTimes();
        const auto t0 = std::chrono::steady_clock::now();
        const filecontents::CheckResult unchanged = engine.run(inst.database, added);
        const auto t1 = std::chrono::steady_clock::now();
        const ThreadTimes driver1 = ThisThreadTimes();
        const rusage u1 = OwnUsage();
        const std::vector<ChangedFile> touched = ChangeOnePercent(crypto::DecryptDatabaseCopy(
            inst.database, key, crypto::CallFor(crypto::kDatabaseWorkDecryptFile, &prompter)));
        const auto t2 = std::chrono::steady_clock::now();
        const filecontents::CheckResult changed = engine.run(inst.database, added);
        const auto t3 = std::chrono::steady_clock::now();
        const double continuousChanged =
            TimeContinuousPass(inst.database, key, storedSettings, prompter, mounts, line.workers);
        UndoChanges(touched);
        const double continuousUnchanged =
            TimeContinuousPass(inst.database, key, storedSettings, prompter, mounts, line.workers);

        const double first = std::chrono::duration<double>(t1 - t0).count();
        const double second = std::chrono::duration<double>(t3 - t2).count();
        const double mb = unchanged.totalSize / 1e6;
        std::printf("%-7s %7s %8lld %10.1f %11.3f %11.3f %9.0f %8.1f %8lld %8.1f %9.3f %8.3f "
                    "%10.3f %9.3f %10.3f\n",
                    AlgorithmName(digit), WorkersShown(line.workers).c_str(),
                    static_cast<long long>(unchanged.listed), mb, first, second,
                    static_cast<double>(unchanged.listed) / first, mb / first,
                    static_cast<long long>(changed.changed),
                    static_cast<double>(u1.ru_maxrss) / 1024, ProcessorSeconds(u0, u1),
                    continuousUnchanged, continuousChanged, driver1.running - driver0.running,
                    driver1.waitingForCpu - driver0.waitingForCpu);
        if (unchanged.end != filecontents::CheckResult::End::Completed || unchanged.changed != 0)
            std::fprintf(stderr, "unchanged check: %s\n", prompter.last.c_str());
        std::fflush(stdout);
    }
    std::filesystem::remove_all(work);
    std::filesystem::remove_all(registry);
    return 0;
}
