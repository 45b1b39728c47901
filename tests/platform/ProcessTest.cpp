#include "platform/Process.h"

#include "support/FixtureTree.h"
#include "support/TempDir.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <thread>

using namespace platform;
using namespace std::chrono_literals;
using namespace std::string_literals;

namespace {

ChildCommand Script(const testsupport::TempDir& dir, std::string_view body,
                    std::chrono::milliseconds limit = 60s) {
    const std::string path = dir.file("child.sh");
    testsupport::WriteShellScript(path, body);
    ChildCommand command;
    command.program = path;
    command.timeLimit = limit;
    return command;
}

// True once the process is gone or a zombie: killed, whoever reaps it.
bool HasEnded(const std::string& pid) {
    for (int tries = 0; tries < 200; ++tries) {
        std::ifstream stat("/proc/" + pid + "/stat");
        std::string skipPid, name, state;
        if (!(stat >> skipPid >> name >> state) || state == "Z")
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

} // namespace

TEST(RunChild, ArgumentsAndInputReachTheChildUntouched) {
    testsupport::TempDir dir;
    ChildCommand command =
        Script(dir, "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"" + dir.file("argv") +
                        "\"\ncat > \"" + dir.file("stdin") + "\"");
    // Shell syntax in an argument stays text: there is no shell between us and the child.
    command.arguments = {"-i", "--", "a b;$(touch x)`id`\"'", "", "*"};
    // Several pipe buffers' worth, so the input is fed as the child reads it.
    command.input = testsupport::RandomBytes(3 * 1024 * 1024 + 7, 19);

    const ChildResult result = RunChild(command);
    EXPECT_EQ(result.end, ChildEnd::Exited);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(testsupport::ReadFile(dir.file("argv")), "-i\0--\0a b;$(touch x)`id`\"'\0\0*\0"s);
    EXPECT_EQ(testsupport::ReadFile(dir.file("stdin")), command.input);
}

TEST(RunChild, ReportsHowTheChildEnded) {
    struct Case {
        const char* body;
        ChildEnd end;
        int status;
        const char* output;
    };
    const Case cases[] = {
        {"echo 'first line'; echo oops >&2; exit 3", ChildEnd::Exited, 3, "first line\noops\n"},
        {"kill -TERM $$", ChildEnd::Signalled, SIGTERM, ""},
        // It reads none of a large input and ends well: that is no failure, and no SIGPIPE.
        {"exit 0", ChildEnd::Exited, 0, ""},
        {"head -c 10000 /dev/zero | tr '\\0' x; exit 1", ChildEnd::Exited, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        testsupport::TempDir dir;
        ChildCommand command = Script(dir, c.body);
        command.input = std::string(1024 * 1024, 'i');
        const ChildResult result = RunChild(command);
        EXPECT_EQ(result.end, c.end);
        EXPECT_EQ(result.status, c.status);
        if (c.output)
            EXPECT_EQ(result.output, c.output);
        else
            EXPECT_EQ(result.output, std::string(kChildOutputKept, 'x'));
    }

    ChildCommand missing;
    missing.program = "/nonexistent/program";
    const ChildResult result = RunChild(missing);
    EXPECT_EQ(result.end, ChildEnd::NotStarted);
    EXPECT_EQ(result.error, ENOENT);
}

TEST(RunChild, TimeLimitKillsTheChildAndWhatItStarted) {
    testsupport::TempDir dir;
    // The grandchild holds the output pipe open too; the kill must not wait for it. The limit
    // leaves a loaded machine time to write the pid first.
    const ChildCommand command =
        Script(dir, "sleep 600 & echo $! > \"" + dir.file("pid") + "\"; wait", 2s);
    const ChildResult result = RunChild(command);
    EXPECT_EQ(result.end, ChildEnd::TimedOut);
    const std::string pid = testsupport::ReadFile(dir.file("pid"));
    ASSERT_FALSE(pid.empty());
    EXPECT_TRUE(HasEnded(pid.substr(0, pid.find('\n'))));
}

TEST(RunChild, StopEndsTheChildFromAnotherThread) {
    testsupport::TempDir dir;
    const ChildCommand command = Script(dir, "touch \"" + dir.file("started") + "\"; sleep 600");
    ChildStop stop;
    std::thread stopper([&] {
        for (int tries = 0; tries < 400 && !std::ifstream(dir.file("started")); ++tries)
            std::this_thread::sleep_for(25ms);
        stop.request();
    });
    const ChildResult result = RunChild(command, &stop);
    stopper.join();
    EXPECT_EQ(result.end, ChildEnd::Stopped);

    // A stop stays requested: a later run ends at once.
    EXPECT_EQ(RunChild(command, &stop).end, ChildEnd::Stopped);
}

// A session started with a low soft limit on open files gets the pools' room, within the hard
// limit; a soft limit already higher than wanted is left as it is.
TEST(OpenFileLimit, RaisedToWhatThePoolsWantWithinTheHardLimit) {
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    ASSERT_GE(before.rlim_max, rlim_t(300)) << "this test lowers the soft limit to 256 first";
    const rlim_t hard = before.rlim_max;
    struct Case {
        rlim_t soft;
        uint64_t wanted;
        rlim_t expected;
    };
    for (const Case& c : {Case{256, kOpenFilesWanted, std::min<rlim_t>(kOpenFilesWanted, hard)},
                          Case{256, 280, 280}, Case{300, 280, 300}}) {
        rlimit lowered = before;
        lowered.rlim_cur = c.soft;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
        EXPECT_EQ(RaiseOpenFileLimit(c.wanted), c.expected) << "soft " << c.soft;
        rlimit now{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &now), 0);
        EXPECT_EQ(now.rlim_cur, c.expected) << "soft " << c.soft;
        EXPECT_EQ(now.rlim_max, hard);
    }
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
}
