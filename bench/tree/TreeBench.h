#pragma once

// What the tree timing drivers share: their command line, the mount table they walk under, a
// progress window and a prompter nobody looks at, and a fresh installation with one empty
// file-contents database.

#include "crypto/BackupStore.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "crypto/FileKey.h"
#include "crypto/StorePaths.h"
#include "dirstructure/DirectoryWalk.h"
#include "filecontents/add/AddPrescan.h"
#include "filecontents/add/AddRun.h"
#include "platform/MountTable.h"
#include "platform/OrderedPipeline.h"
#include "platform/SafeFile.h"
#include "ui/Progress.h"
#include "ui/Prompter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace treebench {

// The positional arguments and the digesting workers: "--workers=N", or "--workers=all" (the
// default, 0 here) for as many as the program chooses as each run starts (one per online CPU, more
// beside busy programs: platform::DigestWorkerCount).
struct CommandLine {
    std::vector<std::string> args;
    std::size_t workers = 0;
};

inline CommandLine ParseCommandLine(int argc, char** argv) {
    static constexpr std::string_view kWorkers = "--workers=";
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.substr(0, kWorkers.size()) != kWorkers) {
            line.args.emplace_back(arg);
            continue;
        }
        const std::string_view count = arg.substr(kWorkers.size());
        if (count == "all") {
            line.workers = 0;
            continue;
        }
        line.workers = std::strtoul(std::string(count).c_str(), nullptr, 10);
        if (line.workers == 0) {
            std::fprintf(stderr, "bad worker count: %s\n", argv[i]);
            std::exit(2);
        }
    }
    return line;
}

// What the kernel accounts to the calling thread so far (/proc/thread-self/schedstat): the time
// it ran and the time it was ready to run and waited for a processor, in seconds. Beside the wall
// time, the rest is the time it slept (waiting on other threads, on a disk): where a thread that
// carries a serial part of the work waits.
struct ThreadTimes {
    double running = 0;
    double waitingForCpu = 0;
};

inline ThreadTimes ThisThreadTimes() {
    ThreadTimes times;
    if (std::FILE* stat = std::fopen("/proc/thread-self/schedstat", "r")) {
        unsigned long long running = 0, waiting = 0;
        if (std::fscanf(stat, "%llu %llu", &running, &waiting) == 2)
            times = {static_cast<double>(running) / 1e9, static_cast<double>(waiting) / 1e9};
        std::fclose(stat);
    }
    return times;
}

// The workers column of a driver's table: the count asked for, or "auto" for the program's own.
inline std::string WorkersShown(std::size_t workers) {
    return workers > 0 ? std::to_string(workers) : "auto";
}

// The machine's mount table, with the mount that holds the tree shown as a local disk when it is
// volatile: the program refuses such locations, but the synthetic trees live on a tmpfs so that a
// million files cost no disk, and what is timed is the digesting, not the location test.
inline platform::MountTable MountsForTree(const std::string& tree) {
    const std::string text = platform::ReadKernelFile("/proc/self/mountinfo");
    const platform::MountTable real = platform::MountTable::Parse(text);
    const platform::MountEntry* holder = real.find(tree);
    if (!holder || !platform::IsPseudoFileSystem(holder->fsType))
        return real;
    std::fprintf(stderr, "%s is on %s: walked as a local disk\n", tree.c_str(),
                 holder->fsType.c_str());
    // id parent major:minor root mountpoint options [optional...] - fstype source superopts
    std::istringstream lines(text);
    std::string shown;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::vector<std::string> parts;
        for (std::string part; fields >> part;)
            parts.push_back(part);
        if (parts.size() > 4 && parts[4] == holder->mountPoint) {
            const size_t type = line.find(" - " + holder->fsType + " ");
            if (type != std::string::npos)
                line.replace(type + 3, holder->fsType.size(), "ext4");
        }
        shown += line + "\n";
    }
    return platform::MountTable::Parse(shown);
}

// The mount table's own escape for blanks and backslashes in a mount point.
inline std::string MountInfoPath(const std::string& path) {
    std::string escaped;
    for (const char c : path) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
            char code[5];
            std::snprintf(code, sizeof code, "\\%03o", static_cast<unsigned char>(c));
            escaped += code;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// A mount table of one local drive: the tree.
inline platform::MountTable TreeAsDrive(const std::string& tree) {
    return platform::MountTable::Parse("1 0 0:0 / " + MountInfoPath(tree) +
                                       " rw - ext4 bench rw\n");
}

// Counts what a directory-structure walk hands on.
class CountingWalkSink final : public dirstructure::DirectoryWalkSink {
public:
    void driveStarted(const std::string&) override {}
    void file(const std::string&) override { ++files; }
    void folder(const std::string&) override { ++folders; }
    void stream(const std::string&, const std::string&) override { ++streams; }
    void streamsUnreadable(const platform::FileError&) override { ++unreadable; }

    int64_t files = 0;
    int64_t folders = 0;
    int64_t streams = 0;
    int64_t unreadable = 0;
};

// A window nobody looks at: it never cancels and always proceeds.
class SilentProgress : public ui::Progress {
public:
    void setText(int, const std::string&) override {}
    void setFileIcon(const std::string&) override {}
    void setStatusIcon(StatusIcon) override {}
    void setRange(int64_t, int64_t) override {}
    void setStep(int64_t) override {}
    void setPosition(int64_t) override {}
    void offsetPosition(int64_t) override {}
    void stepIt() override {}
    void setSecondaryPosition(int64_t) override {}
    void offsetSecondaryPosition(int64_t) override {}
    void disableSecondaryBar() override {}
    void pump() override {}
    bool checkCancel() override { return false; }
    bool checkProceed() override { return true; }
    void enableOk(bool) override {}
    void enableProceed(bool) override {}
    bool waitForAnswer() override { return true; }
    void finish() override {}
};

class CountingPrompter : public ui::Prompter {
public:
    ui::Answer ask(const ui::Message& message) override {
        ++shown;
        last = message.text;
        return message.defaultAnswer;
    }
    int shown = 0;
    std::string last;
};

struct Installation {
    std::string backupFolder;
    std::string database;
};

inline Installation MakeInstallation(const std::string& dir, const crypto::FileKey& key,
                                     char digit) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/backup");
    Installation inst{dir + "/backup", dir + "/Bench.dat"};
    crypto::EncryptFromMemory(inst.database, "", key, crypto::DatabaseIv(inst.database));
    const int64_t number =
        crypto::CreateBackupStore(inst.backupFolder, 1, key, crypto::SealOfFile(inst.database));
    const std::string record = crypto::FormatDatabaseIndexRecord(
        inst.database, digit, std::to_string(number), {}, crypto::SealOfFile(inst.database));
    crypto::EncryptFromMemory(inst.backupFolder + "/Database Index", record, key,
                              crypto::IndexIv());
    return inst;
}

// The pre-scan's context in the bench installation: the tree's file system has room for anything.
inline filecontents::PrescanContext
PrescanContextFor(const Installation& inst, const platform::MountTable& mounts, bool backupFiles) {
    filecontents::PrescanContext context;
    context.databasePath = inst.database;
    context.backupFolder = inst.backupFolder;
    context.backupFiles = backupFiles;
    context.mounts = &mounts;
    context.freeSpace = [](const std::string&) { return uint64_t(1) << 62; };
    return context;
}

// The add's settings: mode is "none" (no backup copies) or the copies' storage letter.
inline filecontents::AddSettings AddSettingsFor(const Installation& inst, char digit,
                                                const std::string& mode, std::size_t workers) {
    filecontents::AddSettings settings;
    settings.databasePath = inst.database;
    settings.algorithm = *crypto::DigestAlgorithmFromDigit(digit);
    settings.backupFiles = mode != "none";
    settings.storageText = mode == "none" ? "P" : mode;
    settings.digestWorkers = workers;
    return settings;
}

inline const char* AlgorithmName(char digit) {
    switch (digit) {
    case '0':
        return "md5";
    case '1':
        return "sha1";
    case '2':
        return "sha256";
    default:
        return "sha512";
    }
}

} // namespace treebench
